#ifndef REPORTDLG_H
#define REPORTDLG_H

#include <QRect>
#include <QSet>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QPaintEvent;
class QResizeEvent;
class QToolButton;

// The report hub: six large buttons, one per output, in two rows. It runs
// nothing itself; the opener reads m_result after the modal run (-1 when
// the window was closed without a choice, else the code of the output).
// Content of CReportDlgWin.
class CReportDlg : public QWidget
{
    Q_OBJECT
public:
    // The output codes.
    enum {
        PdfTable = 1, HtmlSite = 2, ReportManager = 3, ItemPages = 4, ChecklistWizard = 5,
        CardsWizard = 6
    };

    // Outputs not in available are offered disabled.
    CReportDlg(CDataFile *file, CAppSettings *settings, QWidget *parent,
               const QSet<int> &available);

    QToolButton *m_btnAdvanced;
    QToolButton *m_btnChecklist;
    QToolButton *m_btnCards;
    QToolButton *m_btnPdf;
    QToolButton *m_btnFull;
    QToolButton *m_btnHtml;
    CAppSettings *m_settings; // not owned
    CTranslate *m_translate;  // not owned
    CDataFile *m_dataFile;    // not owned
    int m_result;
    double m_scale; // the text scale the hub is shown at

    void initStyle();
    // Where the caption above the first (0) or second (1) row of buttons is
    // drawn.
    QRect captionRect(int row) const;
    // The button of an output code; null for another number.
    QToolButton *button(int code) const;

public slots:
    void OnAdvReport();
    void OnContentList();
    void OnCards();
    void OnPDF();
    void OnFullReport();
    void OnHTML();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *addButton(const QString &caption, const char *icon, void (CReportDlg::*slot)());
    // Ends the run with code; the three outputs that may change the
    // collection's report files mark it modified.
    void choose(int code, bool marksModified);
};

#endif // REPORTDLG_H
