#pragma once

#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QLineEdit;
class QPushButton;
class QToolButton;

// The quick-search box: a settings button, the search edit and its "X"
// clear button. It searches nothing itself: the edit's textEdited(QString)
// reports what the user typed, and the emptied text after "X".
class CFastSearch : public QWidget
{
    Q_OBJECT

public:
    CFastSearch(CDataFile *collection, QWidget *parent);

    QToolButton *settingsButton;   // placed (and then owned) by the main window
    QLineEdit *searchEdit;
    QPushButton *clearButton;      // a child of the edit, drawn over it
    CDataFile *collection;
    CAppSettings *settings;
    CTranslate *translate;

    // The right padding that keeps the text clear of "X".
    static QString paddingRule();

signals:
    void update(QString str);

public slots:
    void OnTextEdited(const QString &text);
    void OnClear();

protected:
    void resizeEvent(QResizeEvent *event) override;
};
