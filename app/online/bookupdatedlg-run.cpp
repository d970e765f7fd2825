// The book updater's run: each listed item is looked up again at its source
// and what the source reports is written into it.

#include "online/bookupdatedlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>

#include <functional>

#include "browse/datagrid.h"
#include "widgets/mytablewidgetitem.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "lookup/lookuplimits.h"
#include "lookup/parsermapping.h"
#include "lookup/script.h"
#include "settings/translate.h"

namespace {
const QString kBlankPage = QStringLiteral("about:blank");
// A blank page is local; waiting for it keeps its late signal out of the next step.
const int kBlankPageMs = 2000;

bool isTextField(const CDataFile *data, int field)
{
    const int type = data->doc.fields.at(field).type;
    return type == CDataFile::DT_STRING || type == CDataFile::DT_TEXT;
}

// The text of a String or Text value; empty for any other value.
QString textValue(const CDataFile *data, const CDataFile::slinedata *item, int field)
{
    if (field < 0 || field >= item->values.size() || !isTextField(data, field))
        return QString();
    const QString *text = item->values.at(field).text();
    return text ? *text : QString();
}

// Runs a nested event loop until finish is called or ms pass. arm connects
// whatever calls finish; begin starts the awaited work. current names the
// loop while it runs, so that Stop can end the wait at once. False on
// time-out or Stop.
bool waitStep(int ms, const std::function<QMetaObject::Connection(std::function<void()>)> &arm,
              const std::function<void()> &begin, QPointer<QEventLoop> &current)
{
    QEventLoop loop;
    const QPointer<QEventLoop> outer = current;
    current = &loop;
    bool done = false;
    const std::function<void()> finish = [&done, &loop]() {
        done = true;
        loop.quit();
    };
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QMetaObject::Connection connection = arm(finish);
    timer.start(ms);
    if (begin)
        begin();
    if (!done)
        loop.exec();
    QObject::disconnect(connection);
    current = outer;
    return done;
}
} // namespace

QColor CBookUpdateDlg::outcomeColour(int outcome)
{
    switch (outcome) {
    case Answered:
        return QColor(183, 255, 183);
    case NotFound:
        return QColor(255, 183, 183);
    case NoId:
        return QColor(255, 184, 149);
    case TimedOut:
        return QColor(255, 149, 232);
    default:
        return QColor();
    }
}

QString CBookUpdateDlg::outcomeText(int outcome)
{
    switch (outcome) {
    case Answered:
        return CTranslate::t("Updated");
    case NotFound:
        return CTranslate::t("Not found at the source");
    case NoId:
        return CTranslate::t("No ISBN / ID");
    case TimedOut:
        return CTranslate::t("No answer in time");
    default:
        return QString();
    }
}

void CBookUpdateDlg::showLegend()
{
    QString legend;
    for (int outcome : {int(Answered), int(NotFound), int(NoId), int(TimedOut)}) {
        legend += QStringLiteral("<span style=\"background-color:%1\">&nbsp;&nbsp;&nbsp;&nbsp;</span>"
                                 "&nbsp;%2&nbsp;&nbsp;&nbsp;")
                      .arg(outcomeColour(outcome).name(), outcomeText(outcome).toHtmlEscaped());
    }
    m_statusLine->setText(legend);
}

void CBookUpdateDlg::setChoicesEnabled(bool on)
{
    // Without a source there is nothing to choose or run.
    m_table->setEnabled(on);
    m_btnClose->setEnabled(on);
    m_autoSource->setEnabled(on && m_hasSource);
    m_parserBox->setEnabled(on && m_hasSource);
    m_langBox->setEnabled(on && m_hasSource);
}

void CBookUpdateDlg::startParse()
{
    setChoicesEnabled(false);
    // Rows are walked by position: none may move while one is refreshed.
    m_table->setSortingEnabled(false);
    m_running = true;
    m_progress->setValue(0);
    m_btnStart->setText(CTranslate::t("Stop"));
}

void CBookUpdateDlg::stopParse()
{
    setChoicesEnabled(true);
    m_running = false;
    m_table->clearSelection();
    m_btnStart->setText(CTranslate::t("Start"));
    m_btnStart->setEnabled(!m_unwinding && m_hasSource);
}

void CBookUpdateDlg::OnOk()
{
    if (m_running) {
        // The step under way ends at once; until the run has unwound no new
        // run may begin.
        m_unwinding = true;
        stopParse();
        abortStep();
        return;
    }
    if (m_unwinding || !m_hasSource)
        return;
    startParse();
    m_result = 1;
    const int rows = m_table->rowCount();
    const double step = rows > 0 ? 100.0 / rows : 100.0;
    double done = 0.0;
    bool stopped = false;
    QPointer<CBookUpdateDlg> self(this);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (!m_running) {
            stopped = true;
            break;
        }
        const RowEnd end = runRow(row);
        if (!self)
            return;
        if (end == EndRun) {
            stopped = true;
            break;
        }
        if (end == LastRow)
            break;
        done += step;
        m_progress->setValue(int(done));
    }
    if (!stopped)
        m_progress->setValue(100);
    // Picture replies still on their way belong to no row any more.
    pictureTag = ++m_rowGeneration;
    m_awaitingPicture = false;
    m_unwinding = false;
    stopParse();
    m_table->setSortingEnabled(true);
}

void CBookUpdateDlg::abortStep()
{
    // Picture replies still on their way belong to no row any more.
    pictureTag = ++m_rowGeneration;
    m_awaitingPicture = false;
    // The page load under way is cut; the runner's request is no longer
    // awaited (the next look-up drops it).
    m_page->triggerAction(QWebPage::Stop);
    if (m_stepLoop)
        m_stepLoop->quit();
}

void CBookUpdateDlg::slotTimeOut()
{
    m_rowOutcome = TimedOut;
}

CBookUpdateDlg::RowEnd CBookUpdateDlg::runRow(int row)
{
    pictures.clear();
    values.clear();
    m_rowOutcome = Answered;
    pictureTag = ++m_rowGeneration;
    m_awaitingPicture = false;
    m_table->selectRow(row);

    const QTableWidgetItem *cell = m_table->item(row, 0);
    bool ok = false;
    const int lineNo = cell ? cell->data(MyTableWidgetItem::kLineRole).toInt(&ok) : 0;
    const int index = ok && dataFile ? dataFile->getIndex(lineNo) : -1;
    if (index < 0 || index >= dataFile->doc.items.size() || !dataFile->doc.items.at(index))
        return LastRow;
    m_currentItem = index;

    QString parser;
    QString localization;
    const bool sourceRead = chooseSource(index, parser, localization);
    if (sourceRead && runnableSources(m_bundle, {parser}).isEmpty()) {
        // Only "Auto source" can name such a source; the row keeps its colour.
        explainRow(row, CTranslate::t("Skipped: the installed parser bundle cannot update from %1.")
                            .arg(parser));
        return NextRow;
    }

    const int idField = dataFile->indexByFieldID(QStringLiteral("id"));
    if (idField < 0) {
        stopParse();
        return EndRun;
    }
    const QString id = textValue(dataFile, dataFile->doc.items.at(index), idField);
    const QString title = textValue(dataFile, dataFile->doc.items.at(index),
                                    dataFile->indexByFieldID(QStringLiteral("title")));
    // The ID goes into an address: as data, never as part of its syntax.
    const QString encodedId = QString::fromLatin1(QUrl::toPercentEncoding(id));
    QPointer<CBookUpdateDlg> self(this);
    if (!sourceRead) {
        m_rowOutcome = NotFound;
    } else if (id.isEmpty()) {
        m_rowOutcome = NoId;
    } else if (parser == reviewSiteParser()) {
        const RowEnd end = reviewSiteRoute(title, encodedId);
        if (end != NextRow || !self)
            return EndRun;
    } else {
        amazonRoute(parser, localization, title, encodedId);
        if (!self || !m_running)
            return EndRun;
    }
    if (m_rowOutcome == Answered)
        UpdateListRow(row, index);
    colourRow(row, m_rowOutcome);
    return NextRow;
}

bool CBookUpdateDlg::chooseSource(int itemIndex, QString &parser, QString &localization)
{
    m_sourcePrefix.clear();
    parser = m_parserBox->currentText();
    localization = m_langBox->currentText();
    const int linksField = dataFile->indexByFieldID(QStringLiteral("links"));
    if (linksField < 0 || !m_autoSource->isChecked())
        return true;
    // Only a text can name a source.
    if (!isTextField(dataFile, linksField))
        return false;
    m_sourcePrefix = textValue(dataFile, dataFile->doc.items.at(itemIndex), linksField)
                         .section(QLatin1Char(':'), 0, 0);
    QString choice = m_sourcePrefix;
    choice.replace(QLatin1Char('('), QStringLiteral("[#]"));
    choice.remove(QLatin1Char(')'));
    const QStringList parts = choice.split(QStringLiteral("[#]"), Qt::KeepEmptyParts);
    if (parts.size() == 2 && !parts.at(0).isEmpty() && !parts.at(1).isEmpty()) {
        parser = parts.at(0);
        localization = parts.at(1);
    }
    return true;
}

void CBookUpdateDlg::amazonRoute(const QString &parser, const QString &localization,
                                 const QString &title, const QString &id)
{
    m_script->setTypeOperation(parser);
    m_script->setLang(localization);
    // A request script may build its query from the search terms as well.
    m_script->setSearchTerms(title, id);
    const bool answered = waitStep(
        CLookupLimits::current().updaterStepMs,
        [this](std::function<void()> finish) { return connect(m_script, &Script::fieldsClose, this, finish); },
        [this, &id]() { m_script->editVeruz(id); }, m_stepLoop);
    // Stopped: the row keeps its values and its colour.
    if (!m_running)
        return;
    if (!answered) {
        // What the runner holds then may be another item's: it is not taken.
        slotTimeOut();
        return;
    }
    const presData found = m_script->getPres();
    if (found.values.isEmpty())
        return;
    pictures = found.images;
    values = found.values;
    getFieldsUpdate();
}

CBookUpdateDlg::RowEnd CBookUpdateDlg::reviewSiteRoute(const QString &title, const QString &id)
{
    int section = 0;
    getNameIdParse(section);
    m_sectionIndex = section;
    const QStringList scripts = m_bundle.sections.value(section).scripts;
    // Search address, result walk and detail walk: without all three there
    // is nothing to look up.
    if (scripts.size() < 3) {
        m_rowOutcome = NotFound;
        return NextRow;
    }
    QPointer<CBookUpdateDlg> self(this);
    const QString address = reviewSearchAddress(scripts.at(0), title, id);
    if (!self)
        return EndRun;
    if (address.isEmpty()) {
        m_rowOutcome = NotFound;
        return NextRow;
    }
    loadAndWait(QUrl(address, QUrl::TolerantMode));
    if (!self)
        return EndRun;
    if (!m_running) {
        stopParse();
        return EndRun;
    }
    if (m_rowOutcome == Answered)
        pageFinished();
    if (!self)
        return EndRun;
    loadAndWait(QUrl(kBlankPage));
    if (!self)
        return EndRun;
    if (!m_running) {
        stopParse();
        return EndRun;
    }
    return NextRow;
}

QString CBookUpdateDlg::reviewSearchAddress(const QString &script, const QString &title,
                                            const QString &code)
{
    if (!script.contains(QLatin1Char('\n')))
        return script + code;
    // The terms reach the address encoded, as in the add window.
    setRecord(QString::fromLatin1(QUrl::toPercentEncoding(title)), code);
    pageAddress.clear();
    runScript(script);
    return pageAddress.replace(QLatin1Char(' '), QLatin1Char('+'));
}

void CBookUpdateDlg::loadAndWait(const QUrl &address)
{
    QWebFrame *frame = m_page->mainFrame();
    const bool blank = address.toString() == kBlankPage;
    const bool loaded = waitStep(
        blank ? kBlankPageMs : CLookupLimits::current().updaterStepMs,
        [this, frame, address](std::function<void()> finish) {
            // A late signal of an earlier load does not end this wait.
            return connect(m_page, &QWebPage::loadFinished, this, [frame, address, finish](bool) {
                if (frame->requestedUrl() == address)
                    finish();
            });
        },
        [frame, address]() { frame->load(address); }, m_stepLoop);
    if (!loaded && !blank && m_running)
        slotTimeOut();
}

void CBookUpdateDlg::pageFinished()
{
    clearCheckLists();
    clearResults();
    const QWebElement document = m_page->mainFrame()->documentElement();
    if (document.isNull()) {
        m_rowOutcome = NotFound;
        return;
    }
    examineChildElements(document, 1);
    if (resultLinks.isEmpty()) {
        m_rowOutcome = NotFound;
        return;
    }
    const QString detail = resultLinks.first();
    int section = m_sectionIndex;
    const QString chosen = getNameIdParse(section);
    values.insert(QStringLiteral("Links"),
                  (m_sourcePrefix.isEmpty() ? chosen : m_sourcePrefix) + QStringLiteral(": ") + detail);

    QPointer<CBookUpdateDlg> self(this);
    loadAndWait(m_page->mainFrame()->baseUrl().resolved(QUrl(detail, QUrl::TolerantMode)));
    if (!self)
        return;
    if (!m_running) {
        stopParse();
        return;
    }
    if (m_rowOutcome != Answered)
        return;
    const int asked = pendingPictures();
    m_awaitingPicture = true;
    const bool written = waitStep(
        CLookupLimits::current().updaterStepMs,
        [this](std::function<void()> finish) {
            return connect(this, &CBookUpdateDlg::signalFieldUpdated, this, finish);
        },
        [this, asked]() {
            examineChildElements(m_page->mainFrame()->documentElement(), 2);
            // A detail without a picture has all its values now.
            if (m_awaitingPicture && pendingPictures() == asked) {
                m_awaitingPicture = false;
                getFieldsUpdate();
            }
        },
        m_stepLoop);
    if (!self)
        return;
    m_awaitingPicture = false;
    if (!written && m_running)
        slotTimeOut();
    loadAndWait(QUrl(kBlankPage));
    if (self && !m_running)
        stopParse();
}

void CBookUpdateDlg::examineChildElements(const QWebElement &parent, int scriptNumber)
{
    const QString script = m_bundle.sections.value(m_sectionIndex).scripts.value(scriptNumber);
    QPointer<CBookUpdateDlg> self(this);
    std::function<void(const QWebElement &)> walk = [&](const QWebElement &element) {
        for (QWebElement child = element.firstChild(); !child.isNull() && self; child = child.nextSibling()) {
            setCurrentElement(&child);
            runScript(script);
            if (!self)
                return;
            walk(child);
        }
    };
    walk(parent);
    if (self)
        setCurrentElement(nullptr);
}

void CBookUpdateDlg::pictureArrived(int tag, const QByteArray &body, bool ok)
{
    // Only the picture the current row's detail asked for is taken.
    if (!m_awaitingPicture || tag != m_rowGeneration)
        return;
    m_awaitingPicture = false;
    if (ok) {
        const QImage picture = CStorage::readPicture(body);
        if (!picture.isNull())
            pictures.append(picture);
    }
    getFieldsUpdate();
}

void CBookUpdateDlg::getFieldsUpdate()
{
    if (!dataFile || m_currentItem < 0 || m_currentItem >= dataFile->doc.items.size())
        return;
    CDataFile::slinedata *item = dataFile->doc.items.at(m_currentItem);
    if (!item)
        return;
    // The same mapping the Settings button shows, so the user's choices hold.
    const QList<dataType> rows = CParserMapping::load(dataFile, mappingParserText(), true);
    writeMappedValues(item, rows, true);
    CParserMapping::store(dataFile, rows, true);
    dataFile->local.modified = true;
    emit itemUpdated(m_currentItem);
    emit signalFieldUpdated();
}

void CBookUpdateDlg::colourRow(int row, int outcome)
{
    const QColor colour = outcomeColour(outcome);
    for (int c = 0; c < m_table->columnCount(); ++c) {
        if (QTableWidgetItem *cell = m_table->item(row, c))
            cell->setBackground(colour);
    }
    explainRow(row, outcomeText(outcome));
}

void CBookUpdateDlg::explainRow(int row, const QString &reason)
{
    for (int c = 0; c < m_table->columnCount(); ++c) {
        if (QTableWidgetItem *cell = m_table->item(row, c))
            cell->setToolTip(reason);
    }
}

QColor CBookUpdateDlg::rowColour(int row) const
{
    const QTableWidgetItem *cell = m_table->item(row, 0);
    if (!cell || cell->background().style() == Qt::NoBrush)
        return QColor();
    return cell->background().color();
}
