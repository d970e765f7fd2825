#ifndef SCRIPTDLG_H
#define SCRIPTDLG_H

#include <QPoint>
#include <QVector>
#include <QWidget>

#include "collection/datafile.h"
#include "dialogs/formulalists.h"

class CAppSettings;
class CInterfaceScriptDB;
class CSDLItem;
class CTranslate;
class QLabel;
class QMouseEvent;
class QPaintEvent;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;

// Content of the script editor: edits the script of one statistic chip. A
// Formula chip (kind 13) gets the short "Edit Formula" layout; a Script chip
// (kind 14) also gets the script host's functions, "Run" and a console with
// the outcome of each trial run. OK writes the text into the chip; every
// other way out leaves the chip alone.
//
// Scripts are stored inside separator-joined settings: a text holding
// "[NAM]", "[|]" or "[,]" is refused on OK (m_refuseSeparators, on unless the
// opener keeps the text elsewhere). A trial run keeps "Run" disabled, and
// closing the window stops it.
class CScriptDlg : public QWidget
{
    Q_OBJECT
public:
    CScriptDlg(CDataFile *file, CAppSettings *settings, CSDLItem *item, QWidget *parent);
    ~CScriptDlg() override;

    CDataFile *m_file;          // not owned
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    CSDLItem *m_item;           // not owned; outlives the window
    QString m_title;
    bool m_dragging;
    QPoint m_pressPos;
    bool m_refuseSeparators;
    int m_budgetMs;             // time budget of a trial run
    QLabel *m_instructionLabel;
    QPlainTextEdit *m_scriptEdit;
    QPushButton *m_runButton;   // kind 14 only, else null
    QPushButton *m_clearButton;
    QLabel *m_consoleLabel;     // kind 14 only, else null
    QPlainTextEdit *m_console;  // kind 14 only, else null
    SFormulaLists m_lists;
    QPushButton *m_cancelButton;
    QPushButton *m_okButton;

    void updateFieldsList(const QVector<CDataFile::sdtype> &fields);
    void initStyle();
    bool isScript() const;
    bool isRunning() const { return m_host != nullptr; }
    // Stops a running trial run.
    void abortRun();

public slots:
    void OnOk();
    void OnExit();
    void OnClear();
    void slotRunScript();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void closeWindow();
    CInterfaceScriptDB *m_host; // the host of the running trial run
};

#endif // SCRIPTDLG_H
