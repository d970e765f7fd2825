#ifndef TEXTDLG_H
#define TEXTDLG_H

#include <QFont>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QComboBox;
class QFontComboBox;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QTextEdit;
class QToolButton;

// The text-style dialog (content of CTextDlgWin): family, point size, bold,
// italic and underline of one font, with a sample text. The opener calls
// SetFont and SetText, runs the window and, when m_result is 0, takes
// GetFont().
class CTextDlg : public QWidget
{
    Q_OBJECT
public:
    CTextDlg(CDataFile *file, CAppSettings *settings, QWidget *parent);

    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    CDataFile *m_file;          // kept, not used
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    QFontComboBox *m_familyBox;
    QComboBox *m_sizeBox;
    QTextEdit *m_sample;
    QString m_text;
    QFont m_font;
    int m_result;               // -1 until Ok; -1 again after Cancel
    QToolButton *m_boldButton;
    QToolButton *m_italicButton;
    QToolButton *m_underlineButton;

    void SetText(QString text);
    void SetFont(QFont font);
    // The edited font, without a style name: stored font texts keep the
    // ten-field form.
    QFont GetFont();

public slots:
    void OnOk();
    void OnCancel();
    void OnTextFamily(const QString &family);
    void OnTextSize(const QString &size);
    void OnTextBold();
    void OnTextItalic();
    void OnTextUnderline();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initStyle();
    // Ok and Cancel centred near the bottom edge.
    void placeButtons();
    // Applies a character format change to the whole sample.
    void applyToSample(const QFont &font);
    void closeWindow();
};

#endif // TEXTDLG_H
