/*
 * Looks up books and other items online and turns a chosen hit, or the typed words alone, into a
 * new record for the collection. A poll timer watches the two input boxes and starts a search once
 * their text has settled. Searches and detail look-ups take one of two roads, chosen by the
 * parser's name: the runner inside m_script, or a web page whose elements are walked by a script
 * from the bundle. A detail look-up ends in buildItem or failLookup. The flags m_fetching,
 * m_detailRoad and m_closed decide whether a late answer still counts, so they are changed before
 * anything that lets events through.
 */
#include "online/adddlg.h"

#include <QComboBox>
#include <QLabel>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/parsersettings.h"
#include "lookup/lookuplimits.h"
#include "lookup/lookuppage.h"
#include "lookup/parsermapping.h"
#include "lookup/schemefiltermanager.h"
#include "lookup/script.h"
#include "pictures/camscanwidget.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/serviceaddresses.h"
#include "settings/translate.h"

namespace {
const int kWidth = 930;
const int kHeight = 410;
// Period of the input poll. timerEvent wants four unchanged ticks, so a search starts about 800 ms
// after the last change was noticed.
const int kPollMs = 200;
const int kDialogsId = 5;
// Joins parser and language both in the section names of the bundle and in the saved "parsersName"
// property. Changing it would break the match with either.
const QString kChoiceSeparator = QStringLiteral("[#]");

// The parent passed in owns the button, so callers keep a plain pointer and delete nothing.
QToolButton *newToolButton(const QString &text, const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

} // namespace

// Builds the widgets and wires them before the scripts are loaded and the poll starts, because
// both of these use the widgets. The parent widget is treated as the window frame: it gets the
// title, the fixed size and the position, and closing the dialog means closing it.
CAddDlg::CAddDlg(CDataFile *collection, CAppSettings *settings, QWidget *parent)
    : CParserTools(parent), m_settings(settings)
{
    dataFile = collection;
    m_script = new Script(collection);
    m_script->setSiteAddress(
        CServiceAddresses::address(settings, QLatin1String(CServiceAddresses::kBookLookUpSite)));
    setMouseTracking(true);

    auto *titleCaption = new QLabel(CTranslate::t("Title") + ", " + CTranslate::t("Author"), this);
    titleCaption->setGeometry(10, 5, 200, 24);
    auto *codeCaption = new QLabel(CTranslate::t("ISBN / Barcode"), this);
    codeCaption->setGeometry(530, 5, 200, 24);
    m_titleEdit = new QLineEdit(this);
    m_titleEdit->setGeometry(10, 30, 500, 24);
    m_codeEdit = new QLineEdit(this);
    m_codeEdit->setGeometry(520, 30, 200, 24);
    m_titleClear = new QPushButton(QStringLiteral("X"), this);
    // Placed over the right end of the edit box, which spans x from 10 to 510. timerEvent shows it
    // while there is text to clear.
    m_titleClear->setGeometry(488, 32, 20, 20);
    m_titleClear->hide();
    m_codeClear = new QPushButton(QStringLiteral("X"), this);
    m_codeClear->setGeometry(698, 32, 20, 20);
    m_codeClear->hide();
    connect(m_titleClear, &QPushButton::clicked, m_titleEdit, &QLineEdit::clear);
    connect(m_codeClear, &QPushButton::clicked, m_codeEdit, &QLineEdit::clear);

    m_hitList = new QListWidget(this);
    m_hitList->setGeometry(10, 60, 500, 250);
    m_hitList->setIconSize(QSize(64, 64));
    m_hitList->setMovement(QListView::Static);
    m_hitList->setSpacing(1);
    m_hitList->setWordWrap(true);
    m_hitList->setMinimumHeight(64);
    connect(m_hitList, &QListWidget::itemDoubleClicked, this, &CAddDlg::OnItemDoubleClicked);

    m_camScan = new CCamScanWidget(settings, this);
    m_camScan->setGeometry(520, 60, 400, 300);
    connect(m_camScan, &CCamScanWidget::codeReady, this, &CAddDlg::OnCodeReady);

    const QString images = settings ? settings->imagesFolder : QString();
    m_btnAdd = newToolButton(CTranslate::t("Auto-Add"), images + "badd.png", this);
    m_btnAdd->setGeometry(10, kHeight - 60, 120, 44);
    m_btnManual = newToolButton(CTranslate::t("Manual"), images + "badd.png", this);
    m_btnManual->setGeometry(140, kHeight - 60, 120, 44);
    connect(m_btnAdd, &QToolButton::clicked, this, &CAddDlg::OnAdd);
    connect(m_btnManual, &QToolButton::clicked, this, &CAddDlg::OnManual);

    auto *parserCaption = new QLabel(CTranslate::t("Get info from:"), this);
    parserCaption->setGeometry(340, kHeight - 65, 120, 24);
    auto *langCaption = new QLabel(CTranslate::t("Localization"), this);
    langCaption->setGeometry(525, kHeight - 65, 120, 24);
    m_parserBox = new QComboBox(this);
    m_parserBox->setGeometry(340, kHeight - 41, 170, 25);
    m_langBox = new QComboBox(this);
    m_langBox->setGeometry(525, kHeight - 41, 170, 25);
    m_btnSettings = new QToolButton(this);
    m_btnSettings->setIcon(QIcon(images + "manager.png"));
    m_btnSettings->setToolTip(CTranslate::t("Settings"));
    m_btnSettings->setGeometry(710, kHeight - 41, 30, 25);
    connect(m_btnSettings, &QToolButton::clicked, this, &CAddDlg::slotOpenParserSet);

    m_searchPage = new CLookupPage;
    readOnlyPage(m_searchPage);
    connect(m_searchPage, &QWebPage::loadFinished, this, &CAddDlg::pageFinished);

    // Both timers are single shots that are started anew for each request: this one limits a
    // detail look-up, the next one a search.
    m_detailTimer = new QTimer(this);
    m_detailTimer->setSingleShot(true);
    connect(m_detailTimer, &QTimer::timeout, this, &CAddDlg::detailFailed);
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    connect(m_searchTimer, &QTimer::timeout, this, &CAddDlg::searchTimedOut);
    // The detail script's last picture ends a review-site look-up.
    connect(this, &CParserTools::loadedImage, this, &CAddDlg::detailDone);

    if (settings && settings->style) {
        CAppStyle *style = settings->style;
        style->setWidgetStyle(this, kDialogsId, 0);
        for (QWidget *w : {static_cast<QWidget *>(m_btnAdd), static_cast<QWidget *>(m_btnManual),
                           static_cast<QWidget *>(m_btnSettings)})
            style->setWidgetStyle(w, kDialogsId, 1);
        style->setWidgetStyle(m_titleEdit, kDialogsId, 10);
        style->setWidgetStyle(m_codeEdit, kDialogsId, 10);
        for (QWidget *w : {titleCaption, codeCaption, parserCaption, langCaption})
            style->setWidgetStyle(w, kDialogsId, 9);
        style->setWidgetStyle(m_parserBox, kDialogsId, 14);
        style->setWidgetStyle(m_langBox, kDialogsId, 14);
        style->setWidgetStyle(m_hitList, kDialogsId, 4);
    }
    // Typed text stops short of the clear buttons inside the boxes.
    const QString padding = QStringLiteral(" QWidget { padding: 0px 22px 0px 0px; }");
    // The padding is appended to the sheet the edit box has by now, so this has to follow the
    // styling above.
    m_titleEdit->setStyleSheet(m_titleEdit->styleSheet() + padding);
    m_codeEdit->setStyleSheet(m_codeEdit->styleSheet() + padding);

    // Hits come in from inside the search script. Listing them waits for
    // their pictures; done there, it would hold the script engine, and a
    // hit's detail asked for meanwhile (Auto-Add while pictures come) could
    // not run its own script. So the list is filled after the script ended;
    // the status message is queued with it to keep the order.
    connect(m_script, &Script::searchResult, this, &CAddDlg::searchResult, Qt::QueuedConnection);
    connect(m_script, &Script::statusMes, this, &CAddDlg::statusMes, Qt::QueuedConnection);
    connect(m_script, &Script::blockInterface, this, &CAddDlg::finish);
    // Takes failures of the runner's detail look-ups alone. The page road learns of its failures
    // from loadFinished and the detail timer, and a failed search must not end in failLookup.
    connect(m_script, &Script::lookupFailed, this, [this](const QString &message) {
        if (m_fetching && !m_detailRoad && !m_closed)
            failLookup(message);
    });

    auto *first = new CSchemeFilterManager(CSchemeFilterManager::webSchemes(), this);
    auto *second = new CSchemeFilterManager(CSchemeFilterManager::webSchemes(), this);
    setPictureChannels(first, second);

    if (QWidget *frame = parentWidget()) {
        frame->setWindowTitle(CTranslate::t("Add"));
        frame->setFixedSize(kWidth, kHeight);
        QWidget *main = frame->parentWidget();
        const QRect area = main ? main->geometry() : QGuiApplication::primaryScreen()->availableGeometry();
        // Centres the frame over the main window or the screen. qMax keeps the corner on
        // non-negative coordinates: over a main window 800 wide at x = 0 the sum gives -65, so 0
        // is used.
        frame->move(qMax(0, area.x() + (area.width() - kWidth) / 2),
                    qMax(0, area.y() + (area.height() - kHeight) / 2));
        // Changing the flags of a window hides it in Qt, so the frame has to be shown after this
        // point.
        frame->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                              | Qt::WindowCloseButtonHint);
    }
    resize(kWidth, kHeight);

    // The scripts come first: a tick of the poll reads the parser box, which loadScripts fills and
    // enables or disables.
    loadScripts();
    startPoll();
}

// The two pages are created without a parent, so they are deleted by hand. newItem is deleted as
// well: whoever takes the item over must set the pointer to null, or the item is destroyed along
// with the dialog.
CAddDlg::~CAddDlg()
{
    stopPoll();
    m_camScan->OnStopCam();
    delete m_searchPage;
    delete m_detailPage;
    delete m_script;
    // An item nobody took over.
    delete newItem;
    newItem = nullptr;
}

// Reduces the typed code to its digits and accepts just the lengths 10 and 13. "978-0-306-40615-7"
// gives thirteen digits and is used; a code with 11 or 12 digits gives an empty string, which the
// poll treats as no code.
QString CAddDlg::searchableCode(const QString &typed)
{
    QString digits;
    for (const QChar c : typed) {
        if (c.isDigit())
            digits.append(c);
    }
    return digits.size() == 10 || digits.size() == 13 ? digits : QString();
}

// Encodes each word by itself and then joins them, so the plus signs stay separators. The words
// "war" and "c&a" append "war+c%26a" to the template.
QString CAddDlg::templateAddress(const QString &addressTemplate, const QStringList &words)
{
    QStringList encoded;
    for (const QString &word : words)
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(word)));
    return addressTemplate + encoded.join(QLatin1Char('+'));
}

// Must be off while the boxes are filled by code. Otherwise clearing or refilling them would run
// the slots and overwrite the saved choice with a passing one. The unique connections keep a
// second call with true from making a slot run twice.
void CAddDlg::connectChoice(bool on)
{
    if (on) {
        connect(m_parserBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                QOverload<int>::of(&CAddDlg::slotParserSel), Qt::UniqueConnection);
        connect(m_parserBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &CAddDlg::slotParserSave, Qt::UniqueConnection);
        connect(m_langBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &CAddDlg::slotParserSave, Qt::UniqueConnection);
    } else {
        disconnect(m_parserBox, nullptr, this, nullptr);
        disconnect(m_langBox, nullptr, this, nullptr);
    }
}

// Reloads the bundle and restores the parser and language saved in the collection. Without
// sections the inputs are disabled and the choice slots stay disconnected; the poll then does
// nothing, as it checks whether the parser box is enabled.
void CAddDlg::loadScripts()
{
    connectChoice(false);
    m_parserBox->clear();
    bundle = Script::loadParsers(CParserMapping::bundleFolderPath());
    m_script->setScript(bundle);
    if (bundle.sections.isEmpty()) {
        disableUI();
        return;
    }
    enableUI();
    m_parserBox->addItems(m_script->getParserList());

    QString savedLang;
    const QString saved = dataFile ? dataFile->doc.properties.value(QStringLiteral("parsersName"))
                                   : QString();
    if (!saved.isEmpty()) {
        // A value such as "Worldcat[#]English" splits into parser and language. If the separator
        // is missing, the language is empty and fillLocalizations falls back to the program's own.
        const QStringList parts = saved.split(kChoiceSeparator);
        savedLang = parts.value(1);
        m_parserBox->setCurrentIndex(m_parserBox->findText(parts.value(0), Qt::MatchExactly));
    } else {
        m_parserBox->setCurrentIndex(0);
    }
    m_script->setTypeOperation(m_parserBox->currentText());
    fillLocalizations(savedLang);
    connectChoice(true);
}

// Fills the language box for the current parser; both callers hand that parser to m_script with
// setTypeOperation first. An empty wish means the program's language, or English without one. A
// language that is not in the list selects the first entry.
void CAddDlg::fillLocalizations(const QString &wanted)
{
    m_langBox->clear();
    m_langBox->addItems(m_script->getParserLang());
    // Without a choice of the user's, the program's own language.
    const QString language = m_settings && !m_settings->language.isEmpty() ? m_settings->language
                                                                           : QStringLiteral("English");
    const int found = m_langBox->findText(wanted.isEmpty() ? language : wanted, Qt::MatchExactly);
    m_langBox->setCurrentIndex(found >= 0 ? found : 0);
    m_script->setLang(m_langBox->currentText());
}

// Refills the languages with the connections off, so the language box cannot trigger a save
// meanwhile. That is why slotParserSave is called directly at the end.
void CAddDlg::slotParserSel(int)
{
    connectChoice(false);
    m_script->setTypeOperation(m_parserBox->currentText());
    fillLocalizations(QString());
    connectChoice(true);
    slotParserSave(0);
}

// Forgetting the searched texts makes the next ticks of the poll take the unchanged input for new,
// so it is searched again with the new parser or language. Empty boxes equal the cleared texts and
// start nothing.
void CAddDlg::slotParserSave(int)
{
    m_searchedTitle.clear();
    m_searchedCode.clear();
    m_script->setLang(m_langBox->currentText());
    if (dataFile)
        dataFile->doc.properties.insert(QStringLiteral("parsersName"),
                                        m_parserBox->currentText() + kChoiceSeparator
                                            + m_langBox->currentText());
}

void CAddDlg::slotOpenParserSet()
{
    const QString parserText = m_script->getParserSel(m_parserBox->currentText());
    CParserSettings *dialog = new CParserSettings(dataFile, parserText, this, false);
    dialog->exec();
    delete dialog;
}

// Chooses the road for the search and for the detail alike, so both must ask here. The test is a
// case-sensitive search inside the name: a parser called "Amazon.de" would go to the runner.
bool CAddDlg::isRunnerParser() const
{
    const QString parser = m_parserBox->currentText();
    return parser.contains(QStringLiteral("Amazon")) || parser.contains(QStringLiteral("Worldcat"));
}

void CAddDlg::enableUI()
{
    setInputsEnabled(true);
}

void CAddDlg::disableUI()
{
    setInputsEnabled(false);
}

// The enabled state of m_parserBox also serves as a flag: timerEvent and checkOnCurenParser do
// nothing while it is disabled. The settings button and the camera are left out and keep working.
void CAddDlg::setInputsEnabled(bool on)
{
    const QList<QWidget *> inputs = {m_titleEdit, m_codeEdit,  m_btnAdd,     m_btnManual, m_hitList,
                                     m_parserBox, m_langBox,   m_titleClear, m_codeClear};
    for (QWidget *w : inputs)
        w->setEnabled(on);
}

// A negative m_pollTimer means that no poll is running. The check makes repeated calls harmless;
// without it a second timer would start and the id of the first would be lost.
void CAddDlg::startPoll()
{
    if (m_pollTimer < 0)
        m_pollTimer = startTimer(kPollMs);
}

void CAddDlg::stopPoll()
{
    if (m_pollTimer >= 0) {
        killTimer(m_pollTimer);
        m_pollTimer = -1;
    }
}

// Messages share the list with the hits. startFilling recognises the searching message by its
// text, so both places must use the same wording.
void CAddDlg::showSingle(const QString &text)
{
    m_hitList->clear();
    m_hitList->addItem(text);
}

// Waits for the input to settle before searching, so typing does not send a request per key. Ticks
// of other timers belong to the base class and are passed on.
void CAddDlg::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_pollTimer) {
        CParserTools::timerEvent(event);
        return;
    }
    if (!m_parserBox->isEnabled())
        return;
    const QString title = m_titleEdit->text();
    const QString typed = m_codeEdit->text();
    m_titleClear->setVisible(!title.isEmpty());
    m_codeClear->setVisible(!typed.isEmpty());
    if (title.isEmpty() && typed.isEmpty() && !m_filling)
        m_hitList->clear();

    // The reduced code is compared, not the typed text. Going from five digits to six leaves it
    // empty both times and does not count as a change.
    const QString code = searchableCode(typed);
    if (title == m_seenTitle && code == m_seenCode) {
        // The counter stops at 1000, so an idle window cannot make it overflow.
        if (m_stableTicks <= 999)
            ++m_stableTicks;
    } else {
        m_stableTicks = 0;
        m_seenTitle = title;
        m_seenCode = code;
    }
    // The tick that notices a change sets the counter to 0 and the fourth equal tick after it gets
    // past this test. The second half keeps a text that was already handled from being searched
    // again on each tick.
    if (m_stableTicks < 4 || (title == m_searchedTitle && code == m_searchedCode))
        return;
    m_searchedTitle = title;
    m_searchedCode = code;
    // Tells a startFilling that is still running further up the stack to give up its list.
    m_newSearch = true;
    // A single letter is not searched. The code is either empty or 10 or 13 digits long here, so
    // its test just asks whether there is one.
    if (title.size() > 1 || code.size() >= 2) {
        if (!m_filling)
            showSingle(CTranslate::t("Searching online ..."));
        checkOnCurenParser(title, code);
    }
}

// Starts one search on the road of the current parser. Raising m_searchCount makes a list still
// being filled for an earlier search outdated. The runner answers through searchResult or
// statusMes, the page road through pageFinished, and each of these stops the search timer.
void CAddDlg::checkOnCurenParser(const QString &title, const QString &code)
{
    ++m_searchCount;
    setInputTitle(title);
    setInputCode(code);
    m_searchTimer->start(CLookupLimits::current().reviewMs);
    if (isRunnerParser()) {
        m_script->setNameAndCode(title, code, m_parserBox->currentText(), QStringLiteral("Veruz"),
                                 m_langBox->currentText());
        return;
    }
    if (!m_parserBox->isEnabled())
        return;
    QString query = (title + QLatin1Char(' ') + code).simplified();
    // Commas become spaces and the spaces are then merged: "Verne, Jules" gives the two words
    // "Verne" and "Jules".
    query = query.replace(QLatin1Char(','), QLatin1Char(' ')).simplified();
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    clearResults();

    const QString name = m_parserBox->currentText() + kChoiceSeparator + m_langBox->currentText();
    // Section 0 is used when no section carries the name of the chosen parser and language.
    int section = 0;
    for (int i = 0; i < bundle.sections.size(); ++i) {
        if (bundle.sections.at(i).name == name) {
            section = i;
            break;
        }
    }
    const QString script = bundle.sections.value(section).scripts.value(0);
    QString address;
    // The first script of a section comes in two kinds, told apart by a line break: a single line
    // is an address template, several lines are a script that leaves the address in pageAddress.
    if (!script.contains(QLatin1Char('\n'))) {
        if (!script.isEmpty())
            address = templateAddress(script, words);
    } else {
        // The address script reads the terms; they reach the address encoded.
        setRecord(QString::fromLatin1(QUrl::toPercentEncoding(title)),
                  QString::fromLatin1(QUrl::toPercentEncoding(code)));
        runScript(script);
        pageAddress.replace(QLatin1Char(' '), QLatin1Char('+'));
        address = pageAddress;
    }
    // Without an address nothing is loaded, so the timer is stopped and no message about a silent
    // site appears.
    if (!address.isEmpty())
        m_searchPage->mainFrame()->load(QUrl(address, QUrl::TolerantMode));
    else
        m_searchTimer->stop();
}

// Stops both roads without asking which one was in use. pageFinished ignores a load that did not
// succeed, so stopping the page does not replace the message shown here.
void CAddDlg::searchTimedOut()
{
    if (m_fetching || m_closed)
        return;
    m_searchPage->triggerAction(QWebPage::Stop);
    m_script->stopLookup();
    m_filling = false;
    showSingle(CTranslate::t("The site did not answer."));
}

// Starts no search itself: the next ticks of the poll see the new text and search for it. The
// title is cleared so that the code alone is looked up.
void CAddDlg::OnCodeReady(QString code)
{
    m_codeEdit->setText(code);
    m_titleEdit->clear();
}

// The signal carries no search number, so the hits are counted as those of the search current at
// delivery.
void CAddDlg::searchResult(QStringList images, QStringList names, QStringList ids)
{
    m_searchTimer->stop();
    startFilling(images, names, ids, m_searchCount);
}

// Fills the list row by row, fetching each picture in between. The fetch lets events through, so a
// new search, a double click, closing or even a second call of this method can happen inside the
// loop; the checks on each turn deal with these. ids decides the number of rows, and the three
// lists belong together by index.
void CAddDlg::startFilling(const QStringList &images, const QStringList &names,
                           const QStringList &ids, int search)
{
    if (m_fetching)
        return;
    m_newSearch = false;
    clearResults();
    resultLinks = ids;
    resultTexts = names;
    thumbnailAddresses = images;
    m_hitList->clear();
    m_filling = true;
    m_doubleClick = false;

    // Becomes null when the dialog is destroyed during a download, which makes it possible to
    // return without touching a member.
    QPointer<CAddDlg> self(this);
    for (int i = 0; i < resultLinks.size(); ++i) {
        // The flag alone is not enough, since a nested call of this method sets it back to false.
        // The search number still tells the outer call that its hits are outdated.
        if (m_newSearch || search != m_searchCount) {
            if (!(m_hitList->count() == 1
                  && m_hitList->item(0)->text() == CTranslate::t("Searching online ..."))) {
                m_hitList->clear();
                clearResults();
                if (m_titleEdit->text().size() > 1 || m_codeEdit->text().size() > 1)
                    showSingle(CTranslate::t("Searching online ..."));
            }
            break;
        }
        // A double click during filling just sets this flag. Leaving the loop first keeps the
        // look-up from running inside it; OnAdd follows below.
        if (m_doubleClick)
            break;
        // Lists of unequal length: a hit without a name or picture shows none.
        QString name = resultTexts.value(i);
        name.remove(QLatin1Char('\\'));
        // value() above tolerates a short list, but writing by index does not, so the cleaned name
        // is stored just where an entry exists.
        if (i < resultTexts.size())
            resultTexts[i] = name;
        auto *entry = new QListWidgetItem(name);
        entry->setSizeHint(QSize(480, 68));
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_hitList->addItem(entry);
        const QString address = thumbnailAddresses.value(i);
        if (!address.isEmpty()) {
            const QPixmap picture = m_script->getImagePixmap(address);
            // The download let events through: the window may be gone.
            if (!self)
                return;
            if (!picture.isNull())
                entry->setIcon(QIcon(picture));
        }
        // Closed by its close button while pictures came in: stop filling.
        if (m_closed)
            break;
    }
    m_filling = false;
    if (m_doubleClick) {
        m_doubleClick = false;
        // The row is checked again, because the list may have been cleared between the double
        // click and this point.
        const int row = m_hitList->currentRow();
        if (row >= 0 && row < resultLinks.size())
            OnAdd();
    }
}

// While a detail is fetched the list shows the download message, so a status from the runner is
// dropped then.
void CAddDlg::statusMes(QString message)
{
    if (message.isEmpty() || m_fetching)
        return;
    m_searchTimer->stop();
    showSingle(CTranslate::t(message));
}

// Returns script n of the section for walking pages: pageFinished reads the hits with the default
// one, ppageFinished the detail with number 2. A missing section or script yields an empty or
// default value instead of an error.
QString CAddDlg::walkScript(int n) const
{
    int section = 0;
    for (int i = 0; i < bundle.sections.size(); ++i) {
        if (bundle.sections.at(i).name == pageWalkSectionKey()) {
            section = i;
            break;
        }
    }
    return bundle.sections.value(section).scripts.value(n);
}

// Gives the parser and language in the form "Name(English)", or an empty string when the bundle
// has no section for walking pages.
QString CAddDlg::getNameIdParse() const
{
    for (const scrLangLevel &section : bundle.sections) {
        if (section.name == pageWalkSectionKey())
            return m_parserBox->currentText() + QLatin1Char('(') + m_langBox->currentText() + QLatin1Char(')');
    }
    return QString();
}

// Cuts the link at its last question mark: "/item?id=5" becomes "/item" and "a?b?c" becomes "a?b".
// A link that starts with a question mark is kept whole.
QString CAddDlg::detailAddress(const QString &link)
{
    if (link.indexOf(QLatin1Char('?')) > 0)
        return link.left(link.lastIndexOf(QLatin1Char('?')));
    return link;
}

void CAddDlg::reCreateWebPPage()
{
    // A fresh page per look-up: nothing of an earlier one can still report.
    if (m_detailPage) {
        m_detailPage->disconnect(this);
        m_detailPage->triggerAction(QWebPage::Stop);
        // deleteLater lets a page that is still on the call stack finish before it goes.
        m_detailPage->deleteLater();
    }
    m_detailPage = new CLookupPage;
    readOnlyPage(m_detailPage);
    connect(m_detailPage, &QWebPage::loadFinished, this, &CAddDlg::ppageFinished);
}

// Runs the detail script over the loaded page. The look-up ends here if no pictures are pending,
// otherwise with the loadedImage signal or the detail timer.
void CAddDlg::ppageFinished(bool ok)
{
    clearCheckLists();
    if (!m_fetching || !m_detailRoad || m_closed)
        return;
    if (!ok) {
        failLookup(CTranslate::t("The item's page could not be read."));
        return;
    }
    forgetPictures();
    examineChildElements(m_detailPage->mainFrame()->documentElement(), walkScript(2));
    // The walk handed out the address of a loop variable that no longer exists, so the pointer is
    // reset at once.
    setCurrentElement(nullptr);
    // A detail without pictures is complete as soon as its page is read.
    if (m_fetching && pendingPictures() == 0)
        detailDone();
}

// Can be reached from ppageFinished and from the loadedImage signal. The first successful call
// clears the flags, so a second one returns at the check. They are cleared before buildItem
// because its message box lets events through.
void CAddDlg::detailDone()
{
    if (!m_fetching || !m_detailRoad || m_closed)
        return;
    if (!readSomething()) {
        failLookup(CTranslate::t("The item's page could not be read."));
        return;
    }
    m_fetching = false;
    m_detailRoad = false;
    m_detailTimer->stop();
    // The mapping the Settings button edits is the one used.
    buildItem(m_script->getParserSel(m_parserBox->currentText()), 0);
}

// "Links" does not count as something read, because OnAdd stores it before the page is even
// loaded. Values of blanks alone do not count either.
bool CAddDlg::readSomething() const
{
    if (!pictures.isEmpty())
        return true;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (it.key() != QLatin1String("Links") && !it.value().trimmed().isEmpty())
            return true;
    }
    return false;
}

// Common end of successful look-ups on both roads: pictures and values must be filled by now.
// Losses are told to the user in one message before the window closes.
void CAddDlg::buildItem(const QString &parserText, int missedPictures)
{
    m_result = 1;
    // The base version is named on purpose: the override in this class closes the window, which
    // would come before the notes below are shown.
    CParserTools::getFields(parserText);
    QStringList notes;
    if (missedPictures > 0)
        notes << CTranslate::t("The cover could not be fetched: the item is added without it.");
    for (auto it = leftOut.constBegin(); it != leftOut.constEnd(); ++it)
        notes << CTranslate::t("Not in the list of the field \"%1\", so left out: %2")
                     .arg(it.key(), it.value().join(QStringLiteral(", ")));
    if (!notes.isEmpty())
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("Add"), notes.join(QStringLiteral("\n\n")),
                                        m_settings, this);
    closeWindow();
}

// After a failed load the search timer keeps running, so searchTimedOut reports the failure later.
// During a detail look-up the result page no longer matters.
void CAddDlg::pageFinished(bool ok)
{
    clearCheckLists();
    if (!ok || m_fetching)
        return;
    m_searchTimer->stop();
    clearResults();
    examineChildElements(m_searchPage->mainFrame()->documentElement(), walkScript());
    setCurrentElement(nullptr);
    m_hitList->clear();
    for (int i = 0; i < resultTexts.size(); ++i) {
        // A hit gets a row if it has a thumbnail at the same index: five texts with three
        // thumbnails give three rows.
        if (i >= thumbnails.size())
            break;
        auto *entry = new QListWidgetItem(QIcon(thumbnails.at(i)), resultTexts.at(i));
        entry->setSizeHint(QSize(480, 68));
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_hitList->addItem(entry);
    }
    if (resultTexts.isEmpty())
        showSingle(CTranslate::t("Not found"));
}

// Visits the descendants in document order, each element before its children, and runs the script
// once for each; parent itself is not visited. The current element points to the loop variable, so
// callers reset it after the walk.
void CAddDlg::examineChildElements(const QWebElement &parent, const QString &script)
{
    for (QWebElement e = parent.firstChild(); !e.isNull(); e = e.nextSibling()) {
        setCurrentElement(&e);
        runScript(script);
        examineChildElements(e, script);
    }
}

void CAddDlg::OnItemDoubleClicked(QListWidgetItem *)
{
    if (m_filling) {
        m_doubleClick = true;
        return;
    }
    const int row = m_hitList->currentRow();
    if (row >= 0 && row < resultLinks.size())
        OnAdd();
}

// Starts the detail look-up for the selected hit, or goes on to OnManual when no hit is selected.
// The poll is stopped so that no new search can replace resultLinks meanwhile. The row is read
// before showSingle, which clears the list and its selection.
void CAddDlg::OnAdd()
{
    disableUI();
    stopPoll();
    const int row = m_hitList->currentRow();
    if (row < 0 || row >= resultLinks.size()) {
        OnManual();
        return;
    }
    // Set before the request goes out, because finish and the failure handler ignore answers
    // without it.
    m_fetching = true;
    if (!isRunnerParser()) {
        // The hit's own page, read by the detail script. Hits may name it
        // relative to the result page; only web addresses are loaded.
        const QString address = detailAddress(resultLinks.at(row));
        // A relative link is completed from the result page: with a base path of "/search/list"
        // the link "item/7" becomes "/search/item/7".
        const QUrl url = m_searchPage->mainFrame()->baseUrl().resolved(QUrl(address, QUrl::StrictMode));
        m_detailRoad = true;
        forgetPictures();
        values.clear();
        reCreateWebPPage();
        // Has to follow the clearing of the values. The entry reads like "Name(English): address".
        values.insert(QStringLiteral("Links"), getNameIdParse() + QStringLiteral(": ") + address);
        showSingle(CTranslate::t("Downloading item info ..."));
        m_detailTimer->start(CLookupLimits::current().reviewMs);
        m_detailPage->mainFrame()->load(url);
        return;
    }
    m_detailRoad = false;
    m_script->addWebId(resultLinks.at(row));
    // The runner may have answered at once.
    if (!m_fetching)
        return;
    showSingle(CTranslate::t("Downloading item info ..."));
    m_detailTimer->start(CLookupLimits::current().reviewMs);
}

// Takes the runner's signal that it is no longer busy. Outside a detail look-up, as after a
// search, the signal is ignored.
void CAddDlg::finish(bool busy)
{
    if (busy || !m_fetching || m_detailRoad || m_closed)
        return;
    const presData fetched = m_script->getPres();
    // Copied into the same members the page road fills, so readSomething and buildItem serve both
    // roads.
    pictures = fetched.images;
    values = fetched.values;
    if (!readSomething()) {
        failLookup(CTranslate::t("The item's page could not be read."));
        return;
    }
    m_fetching = false;
    m_detailTimer->stop();
    buildItem(m_script->getParserSel(m_parserBox->currentText()), m_script->missedPictures());
}

void CAddDlg::getFields()
{
    getFields(QString());
}

// Unlike buildItem this closes the window without telling what was left out.
void CAddDlg::getFields(const QString &parserText)
{
    m_result = 1;
    CParserTools::getFields(parserText);
    closeWindow();
}

// Runs when the detail timer expires. If just the pictures are late, the record is saved without
// them; otherwise the look-up fails.
void CAddDlg::detailFailed()
{
    // The record is read and only its pictures are late: it is kept, and
    // the runner ends the look-up without them.
    if (m_fetching && !m_detailRoad && m_script->readingPictures()) {
        m_script->skipPictures();
        return;
    }
    // The same on the page road: the page was read, pictures are awaited.
    if (m_fetching && m_detailRoad && pendingPictures() > 0) {
        // Count and pictures are taken before forgetPictures, which drops both. The pictures that
        // did arrive are then put back.
        const int missed = pendingPictures();
        const QList<QImage> arrived = pictures;
        forgetPictures(); // late answers are dropped
        pictures = arrived;
        if (readSomething()) {
            m_fetching = false;
            m_detailRoad = false;
            m_detailTimer->stop();
            m_detailPage->disconnect(this);
            m_detailPage->triggerAction(QWebPage::Stop);
            buildItem(m_script->getParserSel(m_parserBox->currentText()), missed);
            return;
        }
    }
    failLookup(CTranslate::t("Unable to connect and get data!"));
}

// Ends a look-up on either road and returns the dialog to searching. Flags, timer and page are
// dealt with before the message box, whose event loop could otherwise deliver late answers. The
// poll and the inputs come back after the user has closed it.
void CAddDlg::failLookup(const QString &message)
{
    m_fetching = false;
    m_detailTimer->stop();
    if (m_detailRoad) {
        // The page stops loading and its late answers, pictures included, count no more.
        m_detailRoad = false;
        if (m_detailPage) {
            m_detailPage->disconnect(this);
            m_detailPage->triggerAction(QWebPage::Stop);
        }
        forgetPictures();
        values.clear();
    }
    // A newer request replaces the one that failed, so its late reply is dropped.
    m_script->setTypeOperation(m_parserBox->currentText());
    pictures.clear();
    values.clear();
    CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), message, m_settings, this);
    m_hitList->clear();
    // With these cleared the poll searches for the same text again and refills the emptied list.
    m_searchedTitle.clear();
    m_searchedCode.clear();
    startPoll();
    enableUI();
}

// Builds an item from the collection's default line and the typed words, without any look-up.
// OnAdd also ends here when no hit is selected. m_result becomes 0, where a look-up sets 1.
void CAddDlg::OnManual()
{
    stopPoll();
    m_fetching = false;
    m_detailTimer->stop();
    if (dataFile) {
        auto *item = new CDataFile::slinedata;
        dataFile->construcDataLine(item);
        if (dataFile->doc.defaultLine)
            dataFile->copyDataLine(dataFile->doc.defaultLine, item);
        // The dialog holds one item at a time, so an earlier one is released before the pointer is
        // replaced.
        delete newItem;
        newItem = item;
        const QString title = m_titleEdit->text();
        const QString code = m_codeEdit->text();
        // Fields and values belong together by index; the loop stops at the end of the shorter
        // list.
        for (int field = 0; field < dataFile->doc.fields.size() && field < item->values.size();
             ++field) {
            const QString &id = dataFile->doc.fields.at(field).fieldId;
            // Only text fields take the typed words; others keep their default.
            QString *stored = item->values[field].text();
            if (!stored)
                continue;
            if (id == QLatin1String("title") && !title.isEmpty())
                *stored = title;
            else if (id == QLatin1String("id") && !code.isEmpty())
                *stored = code;
        }
    }
    m_result = 0;
    closeWindow();
}

// Closing the frame hides this dialog too, and hideEvent then stops whatever is still running.
// Without a parent nothing happens.
void CAddDlg::closeWindow()
{
    if (QWidget *frame = parentWidget())
        frame->close();
}

// Nothing here sets m_closed back, so after being hidden once the dialog ignores the answers to
// its look-ups.
void CAddDlg::hideEvent(QHideEvent *event)
{
    // The window is closing: what is still under way no longer counts.
    m_closed = true;
    m_fetching = false;
    m_detailRoad = false;
    m_detailTimer->stop();
    m_searchTimer->stop();
    if (m_detailPage) {
        m_detailPage->disconnect(this);
        m_detailPage->triggerAction(QWebPage::Stop);
    }
    stopPoll();
    m_camScan->OnStopCam();
    CParserTools::hideEvent(event);
}

// Begins moving the frame by its surface. Grabbing the mouse keeps the events coming when the
// pointer leaves the dialog; mouseReleaseEvent must give it back.
void CAddDlg::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->pos();
    m_dragging = true;
    grabMouse();
}

void CAddDlg::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *frame = parentWidget();
    if (!m_dragging || !frame || event->pos() == m_pressPos)
        return;
    // Positions are relative to the dialog, which moves along with its frame, so m_pressPos stays
    // fixed. Pressed at (50, 20) and now at (58, 23), the frame moves by (8, 3) and the pointer is
    // over (50, 20) again.
    frame->move(frame->pos() + (event->pos() - m_pressPos));
}

void CAddDlg::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    releaseMouse();
}

// The style draws the background; without settings or a style nothing is painted here.
void CAddDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 2, false);
}
