/*
 * Builds and runs the editor for one item's script text, with a second, taller layout when the
 * item is a script. The constructor creates the widgets, fills the field list, lets initStyle()
 * set the size and then places everything from that size. The edited text lives only in the edit
 * box: a trial run reads it from there, and OnOk() alone copies it into the item. OK and Cancel
 * both end in closeWindow(), which stops a running trial before it closes the parent window. The
 * title bar is part of the content here, so the mouse handlers move the parent window themselves.
 */
#include "statistics/scriptdlg.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>

#include "dialogs/dialogwindow.h"
#include "dialogs/infodlgwin.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"
#include "stats/interfacescriptdb.h"
#include "statistics/sdlitem.h"
#include "stats/statssettings.h"

namespace {
const int kWidth = 500;
const int kScriptHeight = 580;
const int kShortHeight = 380;
}

// The pointers set to null here matter: the run button, console and its label are created only for
// scripts, and later code tests them for null; m_host must be null for isRunning() to be false.
CScriptDlg::CScriptDlg(CDataFile *file, CAppSettings *settings, CSDLItem *item, QWidget *parent)
    : QWidget(parent),
      m_file(file),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_item(item),
      m_dragging(false),
      m_refuseSeparators(true),
      m_budgetMs(CInterfaceScriptDB::defaultBudgetMs),
      m_runButton(nullptr),
      m_consoleLabel(nullptr),
      m_console(nullptr),
      m_host(nullptr)
{
    // Move events now arrive with no button pressed too; m_dragging keeps them from moving the
    // window.
    setMouseTracking(true);
    const bool script = isScript();
    m_instructionLabel = new QLabel(
        CTranslate::t("Type formula (double click on lists to insert fields/functions):"), this);
    m_scriptEdit = new QPlainTextEdit(this);
    m_scriptEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    if (m_item)
        m_scriptEdit->setPlainText(m_item->m_script);

    if (script) {
        m_runButton = newDialogButton(QStringLiteral("Run"), this);
        connect(m_runButton, &QPushButton::clicked, this, &CScriptDlg::slotRunScript);
        m_consoleLabel = new QLabel(QStringLiteral("Console out"), this);
        m_console = new QPlainTextEdit(this);
        m_console->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    }
    m_clearButton = newDialogButton(CTranslate::t("Clear"), this);
    connect(m_clearButton, &QPushButton::clicked, this, &CScriptDlg::OnClear);

    // Needs m_scriptEdit to exist already, and must itself come before updateFieldsList(), which
    // fills m_lists.fieldsList.
    m_lists.create(this, m_scriptEdit, script);

    m_cancelButton = newDialogButton(CTranslate::t("Cancel"), this);
    connect(m_cancelButton, &QPushButton::clicked, this, &CScriptDlg::OnExit);
    m_okButton = newDialogButton(CTranslate::t("Ok"), this);
    connect(m_okButton, &QPushButton::clicked, this, &CScriptDlg::OnOk);

    // Without a file the list still gets its fixed rows, such as "Total".
    updateFieldsList(m_file ? m_file->doc.fields : QVector<CDataFile::sdtype>());
    initStyle();

    // Read after initStyle(), which does the resize. At 500 by 580 the edit box is 480 wide and
    // the bottom buttons sit at y 550, Cancel at x 160 and Ok at x 260; at height 380 they sit at
    // y 350.
    const int w = width();
    const int h = height();
    m_instructionLabel->setGeometry(10, 5, 480, 20);
    const int listTop = script ? 360 : 165;
    m_scriptEdit->setGeometry(10, 25, w - 20, script ? 200 : 80);
    if (script) {
        m_runButton->setGeometry(10, 250, 50, 25);
        m_clearButton->setGeometry(10, 285, 50, 25);
        m_consoleLabel->move(240, 230);
        m_console->setGeometry(70, 250, w - 80, 90);
    } else {
        m_clearButton->setGeometry(10, 110, 100, 25);
    }
    m_lists.place(listTop - 20, 150);
    m_cancelButton->setGeometry(w / 2 - 90, h - 30, 80, 20);
    m_okButton->setGeometry(w / 2 + 10, h - 30, 80, 20);
}

CScriptDlg::~CScriptDlg()
{
    abortRun();
}

bool CScriptDlg::isScript() const
{
    // A null item counts as no script, which gives the short layout without a console.
    return m_item && m_item->m_kind == CStatsSettings::Script;
}

void CScriptDlg::initStyle()
{
    const bool script = isScript();
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 1, 0);
        // The console label, like the run button below, is null outside the script layout, hence
        // the test inside the loop.
        for (QLabel *label : {m_instructionLabel, m_consoleLabel}) {
            if (label)
                style->setWidgetStyle(label, 1, 9);
        }
        for (QPushButton *button : {m_clearButton, m_runButton}) {
            if (button)
                style->setWidgetStyle(button, 1, 1);
        }
        m_lists.applyStyle(style);
        style->setWidgetStyle(m_cancelButton, 1, 24);
        style->setWidgetStyle(m_okButton, 1, 23);
    }
    const bool formula = m_item && m_item->m_kind == CStatsSettings::Formula;
    m_title = formula ? CTranslate::t("Edit Formula") : CTranslate::t("Edit Script");
    const int h = script ? kScriptHeight : kShortHeight;
    // Done before the parent is looked up, so that the content has its size even when it has no
    // parent window.
    resize(kWidth, h);
    QWidget *window = parentWidget();
    if (!window)
        return;
    fixDialogWindow(window, m_title, kWidth, h);
    centreDialogWindow(window, kWidth, h);
}

void CScriptDlg::updateFieldsList(const QVector<CDataFile::sdtype> &fields)
{
    // Rebuilds the whole list. The visible row shows the field's title, while Qt::UserRole holds
    // the identifier for formulas: "f_" followed by the field id.
    const bool script = isScript();
    m_lists.fieldsList->clear();
    for (const CDataFile::sdtype &field : fields) {
        switch (field.type) {
        case CDataFile::DT_NUMBER:
        case CDataFile::DT_INTEGER:
        case CDataFile::DT_DATE:
        case CDataFile::DT_STRING:
        case CDataFile::DT_CATEGORY:
        case CDataFile::DT_RATING:
            break;
        // Offered to scripts only: break leaves the switch and adds the row, continue skips to the
        // next field. Types not named above are skipped for both kinds.
        case CDataFile::DT_FIXEDCATEGORY:
            if (script)
                break;
            continue;
        default:
            continue;
        }
        QListWidgetItem *row = new QListWidgetItem(field.title, m_lists.fieldsList);
        row->setData(Qt::UserRole, QStringLiteral("f_") + field.fieldId);
    }
    // A blank row without an identifier separates the fields from the fixed entries.
    new QListWidgetItem(QString(), m_lists.fieldsList);
    QListWidgetItem *total = new QListWidgetItem(QStringLiteral("Total"), m_lists.fieldsList);
    total->setData(Qt::UserRole, QStringLiteral("db_total"));
    if (m_item && m_item->m_kind == CStatsSettings::Formula) {
        QListWidgetItem *itemId = new QListWidgetItem(QStringLiteral("Item ID"), m_lists.fieldsList);
        itemId->setData(Qt::UserRole, QStringLiteral("item_id"));
    }
}

void CScriptDlg::OnClear()
{
    m_scriptEdit->clear();
}

void CScriptDlg::slotRunScript()
{
    // A second run is refused while one is active, as m_host can point to one host only; without a
    // console there is nowhere to report to.
    if (m_host || !m_console)
        return;
    // One host per run: globals of an earlier run are gone.
    CInterfaceScriptDB host(m_file);
    host.setBudgetMs(m_budgetMs);
    // The host is a local object, so this pointer is valid only during the run and is cleared as
    // soon as runScript() returns. Until then abortRun() can reach the host through it.
    m_host = &host;
    m_runButton->setEnabled(false);
    bool error = false;
    // Runs the text as it stands in the editor, so a trial needs no OK and leaves the item
    // unchanged.
    const double value = host.runScript(m_scriptEdit->toPlainText(), error);
    m_host = nullptr;
    m_runButton->setEnabled(true);
    QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    if (error)
        line += QStringLiteral(" -> ") + host.result.toString();
    else
        line += QStringLiteral(" -> out value: ") + QString::number(value, 'g', 11);
    m_console->appendPlainText(line);
}

void CScriptDlg::abortRun()
{
    // Does nothing when no trial is running, so closeWindow() and the destructor can both call it
    // without checking.
    if (m_host)
        m_host->abort();
}

void CScriptDlg::OnOk()
{
    const QString text = m_scriptEdit->toPlainText();
    // Checked before anything is stored: a refused text leaves the item unchanged and the window
    // open, with the text still there to correct.
    if (m_refuseSeparators && CStatsSettings::containsSeparator(text)) {
        CInfoDlgWin::showInfoMessageBox(
            m_title,
            CTranslate::t("The script may not contain \"[NAM]\", \"[|]\" or \"[,]\"."),
            m_settings, this);
        return;
    }
    if (m_item)
        m_item->m_script = text;
    closeWindow();
}

void CScriptDlg::OnExit()
{
    closeWindow();
}

void CScriptDlg::closeWindow()
{
    abortRun();
    if (QWidget *window = parentWidget())
        window->close();
}

void CScriptDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 1, false);
}

void CScriptDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}

void CScriptDlg::mousePressEvent(QMouseEvent *event)
{
    // Kept in the widget's own coordinates and not updated during the drag. The mouse is grabbed
    // so that moves keep arriving when the pointer leaves the widget.
    m_pressPos = event->pos();
    m_dragging = true;
    grabMouse();
}

void CScriptDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || event->pos() == m_pressPos)
        return;
    // The content travels with its window, so each move brings the pointer back to m_pressPos.
    // Pressed at (50, 10) and moved to (53, 14), the window shifts by (3, 4), and the next event
    // is measured from (50, 10) again.
    if (QWidget *window = parentWidget())
        window->move(window->pos() + (event->pos() - m_pressPos));
}

void CScriptDlg::mouseReleaseEvent(QMouseEvent *)
{
    // Ends the drag and gives back the grab taken on press; without that, other widgets would get
    // no mouse events.
    m_dragging = false;
    releaseMouse();
}
