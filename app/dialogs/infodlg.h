#ifndef INFODLG_H
#define INFODLG_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class CAppSettings;
class CTranslate;
class QLabel;
class QLineEdit;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// The content of every common box (CInfoDlgWin). The static box functions of
// CInfoDlgWin, and commands that build a box of their own, add their widgets
// to it and read m_result after the run.
class CInfoDlg : public QWidget
{
    Q_OBJECT
public:
    // scale 0 takes the settings' text scale; width is the unscaled box width.
    CInfoDlg(CAppSettings *settings, QWidget *parent, double scale, int width);

    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    QLineEdit *m_folderEdit;    // the backup-folder box's line edit, else null
    QLabel *m_label;            // the message, plain text ("\r\n" breaks lines)
    int m_result;               // -1 until a button sets it
    double m_scale;
    int m_width;                // unscaled

    // Asked before an accepting click takes effect; false keeps the box open
    // (the check tells the user why). Used by boxes that validate their fields.
    std::function<bool()> m_acceptCheck;

    // A line of a box that names values: a name set apart (bold, in a
    // column of its own), then lead and the values, each kept whole on its
    // line; without values, a line of its own across the box; without a
    // name, the values in their column.
    struct sNamedValues
    {
        QString name;
        QString lead;
        QStringList values;
    };
    // Shows head (left-aligned) above rows, sizing the box to them (as
    // far as the screen allows) and centring it again.
    void setNamedValues(const QString &head, const QList<sNamedValues> &rows);

    void initStyle();
    // Grows the box to its message: wide enough for the longest word (as far
    // as the screen allows), tall enough for the wrapped lines; the controls
    // below the message move down with it. Then centres the box again.
    void fitToText();

    // The scaled label font as a sheet: "font-size: 18px;".
    static QString fontSizeSheet(double scale);
    // 12 * scale in the shortest form with up to six significant digits.
    static QString fontSizeText(double scale);

    // Address of the maker's change-log page ("What's New?"); empty = not configured.
    static QString changeLogAddress();
    static void setChangeLogAddress(const QString &address);

public slots:
    void OnOk();
    void OnCancel();
    void OnMidle();
    void OnDownload();
    void OnWhatNes();
    void OnBrowseBackUp();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closeWindow();
    // Centres the box's window over its opener's window, or on the screen.
    void centreWindow();
};

#endif // INFODLG_H
