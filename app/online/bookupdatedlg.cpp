// The book updater window: its table of chosen items, the source choice and
// the mapping button. The run itself is in bookupdatedlg-run.cpp.

#include "online/bookupdatedlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QWebPage>

#include "browse/celltext.h"
#include "browse/columnorder.h"
#include "browse/datagrid.h"
#include "browse/icondelegate.h"
#include "widgets/mytablewidgetitem.h"
#include "collection/datafile.h"
#include "dialogs/parsersettings.h"
#include "lookup/parsermapping.h"
#include "lookup/schemefiltermanager.h"
#include "lookup/script.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/serviceaddresses.h"
#include "settings/translate.h"

namespace {
// The window's fixed size in pixels; initStyle gives it to this widget and to its frame.
const int kWidth = 580;
const int kHeight = 400;
const int kDialogsId = 5;
const int kRowHeight = 21;
// Height in pixels of the strip at the top where a press starts dragging the window.
const int kDragStrip = 27;
const QString kChoiceSeparator = QStringLiteral("[#]");
// The collection property that keeps the updater's own choice, apart from "parsersName".
const QString kUpdaterChoiceKey = QStringLiteral("parsersUpdaterName");
const QString kAmazonParser = QStringLiteral("Amazon");
} // namespace

// The order of the steps matters: the columns exist before the rows are filled, the runner before
// the boxes ask it for their entries, and every styled widget before initStyle runs.
CBookUpdateDlg::CBookUpdateDlg(CDataFile *collection, CAppSettings *settings,
                               const QList<int> &positions, CStorage *store, QWidget *parent)
    : CParserTools(parent), m_store(store), m_settings(settings),
      m_translate(settings ? settings->translate : nullptr), m_positions(positions)
{
    dataFile = collection;

    m_progress = new QProgressBar(this);
    m_progress->setValue(0);
    if (settings && settings->style)
        m_progress->setStyleSheet(settings->style->progressBarSheet);

    m_table = new CDataGrid(this);
    m_table->verticalHeader()->hide();
    m_table->setRowCount(0);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate, so the destructor deletes this one.
    m_iconDelegate = new iconDelegate(collection, m_table, store);
    m_table->setItemDelegateForColumn(1, m_iconDelegate);
    UpdateList();

    m_script = new Script(collection);
    m_script->setSiteAddress(
        CServiceAddresses::address(settings, QLatin1String(CServiceAddresses::kBookLookUpSite)));

    m_btnSettings = new QToolButton(this);
    m_btnSettings->setIcon(QIcon((settings ? settings->imagesFolder : QString()) + "manager.png"));
    m_btnSettings->setToolTip(CTranslate::t("Settings"));
    connect(m_btnSettings, &QToolButton::clicked, this, &CBookUpdateDlg::slotOpenParserSet);

    // Rows in the order of the main list; an entry that names no item ends them.
    m_table->setSortingEnabled(false);
    for (const int position : qAsConst(m_positions)) {
        if (!collection || position < 0 || position >= collection->doc.items.size()
            || !collection->doc.items.at(position))
            break;
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setRowHeight(row, kRowHeight);
        UpdateListRow(row, position);
    }
    // Sorting comes on only when all cells are set. With it on, setting a cell of the sort column
    // could move the row, and the next cells of UpdateListRow would land in another one.
    m_table->setSortingEnabled(true);

    m_sourceLabel = new QLabel(CTranslate::t("Source"), this);
    m_langLabel = new QLabel(CTranslate::t("Localization"), this);
    m_parserBox = new QComboBox(this);
    m_langBox = new QComboBox(this);
    m_autoSource = new QCheckBox(CTranslate::t("Auto source"), this);
    m_autoSource->setChecked(false);

    m_bundle = Script::loadParsers(CParserMapping::bundleFolderPath());
    bundle = m_bundle;
    m_script->setScript(m_bundle);

    // Connected before any box is filled: the first choice shown is stored.
    connect(m_langBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CBookUpdateDlg::slotParserSave);
    // Only what a run can serve is offered.
    const QStringList parsers = m_bundle.sections.isEmpty()
                                    ? QStringList()
                                    : runnableSources(m_bundle, m_script->getParserList());
    // Decides whether a run is possible at all: setChoicesEnabled keeps the source controls off
    // without it, and OnOk refuses to start.
    m_hasSource = !parsers.isEmpty();
    m_parserBox->addItems(parsers);

    int parserIndex = 0;
    QString wantedLocalization;
    if (dataFile) {
        QMap<QString, QString> &properties = dataFile->doc.properties;
        // A collection without an updater choice takes over the one in "parsersName"; from then on
        // the two are kept separately.
        if (properties.value(kUpdaterChoiceKey).isEmpty())
            properties.insert(kUpdaterChoiceKey, properties.value(QStringLiteral("parsersName")));
        const QString saved = properties.value(kUpdaterChoiceKey);
        if (!saved.isEmpty()) {
            const QStringList parts = saved.split(kChoiceSeparator, Qt::KeepEmptyParts);
            // A stored text with any other number of parts is ignored, which leaves the first
            // parser and no wanted localization.
            if (parts.size() == 2) {
                parserIndex = parsers.indexOf(parts.at(0));
                wantedLocalization = parts.at(1);
            }
        }
    }
    // The parser box is not connected yet, so slotParserSel does not run here and the saved
    // localization is not replaced by the first one. That is why the runner is told the parser by
    // hand below.
    m_parserBox->setCurrentIndex(parserIndex);
    m_script->setTypeOperation(m_parserBox->currentText());
    parserSel(wantedLocalization);

    // slotParserSel tells the runner the new parser as well.
    connect(m_parserBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CBookUpdateDlg::slotParserSel);

    m_title = CTranslate::t("Book Updater");
    if (QWidget *frame = parentWidget())
        frame->setWindowTitle(m_title);

    m_btnStart = new QPushButton(CTranslate::t("Start"), this);
    m_btnClose = new QPushButton(CTranslate::t("Close"), this);
    connect(m_btnStart, &QPushButton::clicked, this, &CBookUpdateDlg::OnOk);
    connect(m_btnClose, &QPushButton::clicked, this, &CBookUpdateDlg::OnExit);

    // Made without a parent, like the runner, so the destructor has to delete it.
    m_page = new QWebPage;
    readOnlyPage(m_page);

    m_statusLine = new QLabel(this);
    m_statusLine->setTextFormat(Qt::RichText);
    if (m_hasSource) {
        showLegend();
    } else {
        // Nothing to run: Start says nothing by itself, so the line says why.
        m_statusLine->setText(
            CTranslate::t("The installed parser bundle has no source for updating.").toHtmlEscaped());
        m_btnStart->setEnabled(false);
        m_autoSource->setEnabled(false);
    }
    setChoicesEnabled(true);

    // Must come before the buttons are placed, since it sets the size they are computed from: with
    // 580 by 400, Start lands at 300, 370 and Close at 200, 370.
    initStyle();
    m_btnStart->setGeometry(width() / 2 + 10, height() - 30, 80, 20);
    m_btnClose->setGeometry(width() / 2 - 90, height() - 30, 80, 20);

    // The first picture channel answers this dialog (pictureArrived), not
    // the host's own count.
    m_pictureChannel = new CSchemeFilterManager(CSchemeFilterManager::webSchemes(), this);
    setPictureChannels(m_pictureChannel, nullptr);

    // CustomizeWindowHint drops the default title bar buttons, leaving the title and the close
    // button. Changing the flags hides a window that is already visible, so this belongs before
    // the frame is shown.
    if (QWidget *frame = parentWidget())
        frame->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                              | Qt::WindowCloseButtonHint);
    m_btnSettings->setGeometry(width() - 45, height() - 35, 30, 25);
}

// The body runs before Qt destroys the child widgets, so the table still exists while its delegate
// goes.
CBookUpdateDlg::~CBookUpdateDlg()
{
    m_running = false;
    delete m_page;
    delete m_script;
    delete m_iconDelegate;
}

// Places the widgets by fixed pixel positions, which fit only the size set at the end. It styles
// the buttons too, so they must have been created before the call.
void CBookUpdateDlg::initStyle()
{
    m_table->setGeometry(10, 10, 560, 280);
    m_sourceLabel->setGeometry(10, 295, 140, 24);
    m_langLabel->setGeometry(155, 295, 140, 24);
    m_parserBox->setGeometry(10, 320, 140, 25);
    m_langBox->setGeometry(155, 320, 140, 25);
    m_autoSource->setGeometry(310, 320, 160, 20);
    m_progress->setGeometry(410, 320, 160, 25);
    m_statusLine->setGeometry(10, 347, 520, 18);
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, kDialogsId, 0);
        style->setWidgetStyle(m_sourceLabel, kDialogsId, 9);
        style->setWidgetStyle(m_langLabel, kDialogsId, 9);
        style->setWidgetStyle(m_statusLine, kDialogsId, 9);
        style->setWidgetStyle(m_parserBox, kDialogsId, 14);
        style->setWidgetStyle(m_langBox, kDialogsId, 14);
        style->setWidgetStyle(m_autoSource, kDialogsId, 18);
        style->setWidgetStyle(m_btnClose, kDialogsId, 24);
        style->setWidgetStyle(m_btnStart, kDialogsId, 23);
        style->setWidgetStyle(m_btnSettings, 0, 1);
    }
    resize(kWidth, kHeight);
    if (QWidget *frame = parentWidget())
        frame->setFixedSize(kWidth, kHeight);
}

// ---- The table ----

void CBookUpdateDlg::UpdateList()
{
    const QVector<CDataFile::snames> columns =
        dataFile ? dataFile->local.listColumns : QVector<CDataFile::snames>();
    m_table->clear();
    // Dropping all columns first also drops the widths and hidden flags of an earlier set-up.
    m_table->setColumnCount(0);
    m_table->setColumnCount(columns.size());
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int c = 0; c < columns.size(); ++c) {
        const CDataFile::snames &column = columns.at(c);
        m_table->setColumnWidth(c, column.listWidth);
        auto *header = new QTableWidgetItem(CTranslate::t(column.title));
        header->setData(Qt::UserRole, column.fieldIndex);
        m_table->setHorizontalHeaderItem(c, header);
        // A hidden column still takes its place in the table, so table column c stays the same as
        // listColumns.at(c), which UpdateListRow and SetItemData rely on.
        m_table->setColumnHidden(c, column.listPos == 0);
    }
    m_table->clearSelection();
    CColumnOrder::arrangeHeader(m_table->horizontalHeader(), columns);
    // Switching sorting on sorts at once by the header's current section; going through off makes
    // sure that this happens even if it was on already.
    m_table->setSortingEnabled(false);
    m_table->setSortingEnabled(true);
    m_table->setIconSize(QSize(62, 62));
}

// Fills every column of a row, hidden ones included, both for a new row and after a run has
// changed the item. The item at the position must not be null, because SetItemData reads its line
// number; the callers check that.
void CBookUpdateDlg::UpdateListRow(int row, int itemIndex)
{
    if (!dataFile || itemIndex < 0 || itemIndex >= dataFile->doc.items.size())
        return;
    const QVector<CDataFile::snames> &columns = dataFile->local.listColumns;
    const CDataFile::slinedata *item = dataFile->doc.items.at(itemIndex);
    const bool reverse =
        dataFile->doc.properties.value(QStringLiteral("rew_author_name")) == QLatin1String("true");
    QString text;
    QVariant sortValue;
    for (int c = 0; c < columns.size(); ++c) {
        CCellText::cellContent(*dataFile, item, columns.at(c), reverse, text, sortValue);
        SetItemData(row, c, itemIndex, text, sortValue);
    }
}

void CBookUpdateDlg::SetItemData(int row, int column, int itemIndex, const QString &text,
                                 const QVariant &sortValue)
{
    if (!dataFile || row < 0 || row >= m_table->rowCount() || column < 0
        || column >= m_table->columnCount() || itemIndex < 0 || itemIndex >= dataFile->doc.items.size())
        return;
    const int lineNo = dataFile->doc.items.at(itemIndex)->lineNo;
    const QString fieldId = column < dataFile->local.listColumns.size()
                                ? dataFile->local.listColumns.at(column).fieldId
                                : QString();
    QTableWidgetItem *cell = m_table->item(row, column);
    const bool fresh = !cell;
    // An existing cell is reused, so its colour and tooltip survive a refresh. A new one gets its
    // data before setItem hands it to the table, which then owns it.
    if (fresh) {
        cell = new MyTableWidgetItem;
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    cell->setData(Qt::DisplayRole, text);
    cell->setData(MyTableWidgetItem::kSortRole, sortValue);
    cell->setData(MyTableWidgetItem::kFieldIdRole, fieldId);
    // Once the user has sorted the table, a row number no longer tells the item's position; runRow
    // finds the item again by this line number, which it reads from the first column only.
    if (column == 0)
        cell->setData(MyTableWidgetItem::kLineRole, lineNo);
    if (fresh)
        m_table->setItem(row, column, cell);
}

// ---- Source choice ----

QStringList CBookUpdateDlg::runnableSources(const scriptStruct &bundle, const QStringList &parserList)
{
    // Script numbers count from 0, so number 2 needs a section with at least three scripts. A
    // blank script counts as absent, and if several sections share the name, one that has the
    // script is enough.
    const auto hasScript = [&bundle](const QString &section, int number) {
        for (const scrLangLevel &s : bundle.sections) {
            if (s.name == section && number < s.scripts.size() && !s.scripts.at(number).trimmed().isEmpty())
                return true;
        }
        return false;
    };
    QStringList runnable;
    for (const QString &parser : parserList) {
        const bool amazon = parser == kAmazonParser && hasScript(parser, 2)
                            && hasScript(QStringLiteral("ParserXml"), 1);
        // These are the three scripts reviewSiteRoute works with: search address, result walk and
        // detail walk.
        const bool review = parser == reviewSiteParser() && hasScript(reviewSiteKey(), 0)
                            && hasScript(reviewSiteKey(), 1) && hasScript(reviewSiteKey(), 2);
        if ((amazon || review) && !runnable.contains(parser))
            runnable.append(parser);
    }
    return runnable;
}

void CBookUpdateDlg::parserSel(const QString &wantedLocalization)
{
    m_langBox->clear();
    if (m_parserBox->currentText() == QLatin1String("Amazon"))
        m_langBox->addItems(m_script->getParserLang());
    else
        m_langBox->addItem(reviewSiteLocalization());
    // Filling the empty box has already selected its first entry and so stored it through
    // slotParserSave. The wanted localization is looked up afterwards and, if found, stored over
    // it; otherwise the first entry stays.
    const int found = m_langBox->findText(wantedLocalization, Qt::MatchExactly);
    m_langBox->setCurrentIndex(found >= 0 ? found : 0);
}

void CBookUpdateDlg::slotParserSel(int)
{
    // The runner hears of the new parser before it is asked for the localizations.
    m_script->setTypeOperation(m_parserBox->currentText());
    // Clearing the box emits a change too, so slotParserSave runs once with an empty localization;
    // the refill below replaces what it stored.
    m_langBox->clear();
    if (m_parserBox->currentText() == reviewSiteParser())
        m_langBox->addItem(reviewSiteLocalization());
    else
        m_langBox->addItems(m_script->getParserLang());
    m_langBox->setCurrentIndex(0);
}

// Reads the texts of both boxes rather than the index, so a change of parser is stored through the
// refill of the localization box. Amazon with a localization US, say, becomes "Amazon[#]US", which
// the constructor splits again.
void CBookUpdateDlg::slotParserSave(int)
{
    m_script->setLang(m_langBox->currentText());
    if (dataFile)
        dataFile->doc.properties.insert(kUpdaterChoiceKey, m_parserBox->currentText() + kChoiceSeparator
                                                               + m_langBox->currentText());
}

// Gives the choice in the form "Amazon(US)", which pageFinished writes before the link and
// chooseSource takes apart again. Without the review-site section the text is empty and
// sectionIndex keeps its value, so callers must set it beforehand.
QString CBookUpdateDlg::getNameIdParse(int &sectionIndex) const
{
    for (int i = 0; i < m_bundle.sections.size(); ++i) {
        if (m_bundle.sections.at(i).name == reviewSiteKey()) {
            sectionIndex = i;
            return m_parserBox->currentText() + QLatin1Char('(') + m_langBox->currentText()
                   + QLatin1Char(')');
        }
    }
    return QString();
}

// The settings dialog and getFieldsUpdate both take their text from here, so the mapping the user
// edits is the one a run applies.
QString CBookUpdateDlg::mappingParserText()
{
    int section = 0;
    getNameIdParse(section);
    if (m_parserBox->currentText() == QLatin1String("Amazon"))
        return m_script->getParserSel(m_parserBox->currentText());
    // A bundle without that section, or a short one, has no text to offer.
    return m_bundle.sections.value(section).scripts.value(2);
}

void CBookUpdateDlg::slotOpenParserSet()
{
    CParserSettings dialog(dataFile, mappingParserText(), this, true);
    dialog.exec();
}

// Closes the surrounding window, not just this widget inside it.
void CBookUpdateDlg::OnExit()
{
    if (QWidget *frame = parentWidget())
        frame->close();
}

// ---- Window behaviour ----

void CBookUpdateDlg::mousePressEvent(QMouseEvent *event)
{
    m_pressX = event->pos().x();
    m_pressY = event->pos().y();
    m_dragging = m_pressY <= kDragStrip;
    // With the mouse grabbed, moves and the release arrive here even when the pointer leaves the
    // window; mouseReleaseEvent must give it back.
    grabMouse();
    CParserTools::mousePressEvent(event);
}

void CBookUpdateDlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    releaseMouse();
    CParserTools::mouseReleaseEvent(event);
}

void CBookUpdateDlg::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *frame = parentWidget();
    const QPoint press(m_pressX, m_pressY);
    // Positions are relative to this widget, which moves along with the frame, so the press point
    // stays fixed during the drag. Pressed at 100, 10 and moved to 105, 12, the frame shifts by 5,
    // 2 and the pointer is at 100, 10 again.
    if (m_dragging && frame && event->pos() != press)
        frame->move(frame->pos() + (event->pos() - press));
    CParserTools::mouseMoveEvent(event);
}

void CBookUpdateDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a style nothing is painted over the plain widget background.
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 1, false);
}

void CBookUpdateDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    CParserTools::resizeEvent(event);
}
