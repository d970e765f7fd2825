#ifndef PARSERSETTINGS_H
#define PARSERSETTINGS_H

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>

#include "lookup/datatype.h"

class CDataFile;
class QComboBox;
class QFrame;
class QGridLayout;
class QPushButton;
class QScrollArea;

// The parser settings window: one row per label that the parser reports,
// each with the collection fields that may receive it. The mapping itself
// is CParserMapping; this window only shows it, and writes the choices back
// when it goes, however it was closed.
class CParserSettings : public QDialog
{
    Q_OBJECT
public:
    struct boxName
    {
        QString label;
        QComboBox *box = nullptr;
        int type = -1;
    };

    CParserSettings(CDataFile *collection, const QString &parserText, QWidget *parent, bool updater);
    ~CParserSettings() override;

    // The window size for shownRows rows on a screen availableHeight high;
    // scrolls tells whether the rows need the scroll bar.
    static QSize windowSize(int shownRows, int availableHeight, bool *scrolls = nullptr);

    QList<dataType> rows;
    QList<boxName> boxes;
    QFrame *frame = nullptr;
    QScrollArea *scrollArea = nullptr;
    QPushButton *doneButton = nullptr;

private:
    void buildRows();

    CDataFile *m_file;
    bool m_updater;
    QGridLayout *m_grid = nullptr;
};

#endif // PARSERSETTINGS_H
