/*
 * Edits the program's preferences and the web service addresses, plus the two delete questions
 * kept in the open collection. The constructor builds the controls at scale 1, fills them from the
 * settings and the file, and lets initStyle() scale, title and place the window. Nothing is stored
 * until OnOk(), which first checks the folder and the addresses, then writes and saves the
 * settings and updates the file's properties; OnCancel() merely closes. Combo box positions and
 * stored values are converted by pairs of functions over shared tables. Settings and file may both
 * be null.
 */
#include "dialogs/settingsdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/serviceaddresses.h"
#include "collection/datafile.h"
#include "net/webaddress.h"
#include "sync/cloudsettings.h"
#include "dialogs/dialogwindow.h"
#include "platform/diskutils.h"
#include "dialogs/infodlgwin.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
// The settings column on the left; the "Web services" group beside it.
const int kColumnWidth = 333;
const int kServicesWidth = 380;
const int kWidth = kColumnWidth + kServicesWidth;
const int kHeight = 560;

// The combo box entries in order. The zero at the end is the OFF entry, which the constructor adds
// with its own text, so its loop stops one short; autoSaveMinutes() relies on the count of eight.
const int kAutoSaveMinutes[] = {1, 3, 5, 15, 30, 60, 120, 0};
// The same scheme: six counts, then a zero for OFF.
const int kBackupCounts[] = {10, 7, 5, 3, 2, 1, 0};
// Daily, weekly, monthly and no check, in the order in which the constructor adds the entries.
const int kUpdateCodes[] = {1, 2, 3, 0};

const char *const kAskDeleteItems = "askDeleteItemDB";
const char *const kAskDeleteImage = "askDeleteImage";
const char *const kSkipAsk = "skip_ask";

// Captions painted above the controls: y, text.
struct sCaption
{
    int y;
    const char *text;
};
// Each y is 20 above the control it names, and the text is drawn in a box 20 high. Moving a
// control means changing its y here too: the backup count at 82 has its caption at 62.
const sCaption kCaptions[] = {
    {16, "Auto Save Timeout"},  {62, "Backup's count"},   {108, "Backup folder"},
    {154, "Check for Updates"}, {200, "Save Window Geometry"}, {246, "Language"},
    {325, "Scale Text"},        {371, "Copy files inside DB"},
};

// Position and size are for scale 1; initStyle() scales them later.
QComboBox *newCombo(QWidget *parent, int x, int y, int w)
{
    QComboBox *combo = new QComboBox(parent);
    combo->setGeometry(x, y, w, 22);
    return combo;
}

QCheckBox *newCheck(QWidget *parent, const QString &text, int x, int y, int w)
{
    QCheckBox *check = new QCheckBox(text, parent);
    check->setGeometry(x, y, w, 22);
    return check;
}
}

CSettingsDlg::CSettingsDlg(CAppSettings *settings, CDataFile *file, QWidget *parent)
    : QWidget(parent),
      m_file(file),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_scale(dialogTextScale(settings))
{
    m_okButton = new QPushButton(CTranslate::t("Ok"), this);
    m_okButton->resize(80, 20);
    m_cancelButton = new QPushButton(CTranslate::t("Cancel"), this);
    m_cancelButton->resize(80, 20);
    connect(m_okButton, &QPushButton::clicked, this, &CSettingsDlg::OnOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &CSettingsDlg::OnCancel);

    m_autoSaveCombo = newCombo(this, 16, 36, 300);
    const QString minutes = CTranslate::t("min");
    for (int i = 0; i < 7; ++i)
        m_autoSaveCombo->addItem(QString::number(kAutoSaveMinutes[i]) + QStringLiteral(" ")
                                 + minutes);
    m_autoSaveCombo->addItem(CTranslate::t("AutoSave OFF"));

    m_backupCountCombo = newCombo(this, 16, 82, 300);
    for (int i = 0; i < 6; ++i)
        m_backupCountCombo->addItem(QString::number(kBackupCounts[i]));
    m_backupCountCombo->addItem(CTranslate::t("Backup OFF"));

    m_backupFolderEdit = new QLineEdit(this);
    m_backupFolderEdit->setGeometry(16, 128, 250, 22);

    m_savePositionCheck = newCheck(this, CTranslate::t("Save Position"), 16, 220, 300);

    m_updateCheckCombo = newCombo(this, 16, 174, 300);
    m_updateCheckCombo->addItem(CTranslate::t("Everyday"));
    m_updateCheckCombo->addItem(CTranslate::t("Once a week"));
    m_updateCheckCombo->addItem(CTranslate::t("Once a month"));
    m_updateCheckCombo->addItem(CTranslate::t("Don't check"));

    m_languageCombo = newCombo(this, 16, 266, 300);
    if (settings)
        m_languageCombo->addItems(settings->languageNames);

    m_browseButton = new QPushButton(QStringLiteral("..."), this);
    m_browseButton->setGeometry(276, 128, 40, 20);
    connect(m_browseButton, &QPushButton::clicked, this, &CSettingsDlg::OnBrowse);

    m_hidePathCheck = newCheck(this, CTranslate::t("Hide database path"), 16, 297, 200);

    m_textScaleCombo = newCombo(this, 16, 345, 300);
    // The factor travels as item data, so OnOk() does not depend on the order of these entries.
    m_textScaleCombo->addItem(CTranslate::t("Normal"), QVariant(1));
    m_textScaleCombo->addItem(CTranslate::t("Large"), QVariant(1.5));
    m_textScaleCombo->addItem(CTranslate::t("Big"), QVariant(2));

    // The position itself is the stored mode, so the order of these entries must not change.
    m_userFilesCombo = newCombo(this, 16, 391, 300);
    m_userFilesCombo->addItem(CTranslate::t("Ask customer"));
    m_userFilesCombo->addItem(CTranslate::t("Copy"));
    m_userFilesCombo->addItem(CTranslate::t("Shortcut"));

    m_askDeleteItemsCheck =
        newCheck(this, CTranslate::t("Ask before deleting items"), 16, 424, 200);
    m_askDeleteImageCheck =
        newCheck(this, CTranslate::t("Ask before deleting image"), 16, 450, 200);

    // A stored value without an entry of its own is shown as a listed one, and Ok then stores that
    // one: 10 minutes appears as 15 and is saved as 15.
    if (settings) {
        m_autoSaveCombo->setCurrentIndex(autoSaveIndex(settings->autoSaveMinutes));
        m_backupCountCombo->setCurrentIndex(backupIndex(settings->backupsKept));
        m_backupFolderEdit->setText(settings->backupFolder);
        m_savePositionCheck->setChecked(settings->savePosition);
        m_hidePathCheck->setChecked(settings->hideDatabasePath);
        m_updateCheckCombo->setCurrentIndex(updateIndex(settings->updateInterval));
        const int language = settings->languageNames.indexOf(settings->language);
        // A language that is not in the list shows as the first one.
        m_languageCombo->setCurrentIndex(language >= 0 ? language : 0);
        m_textScaleCombo->setCurrentIndex(0);
        for (int i = 0; i < m_textScaleCombo->count(); ++i) {
            // Exact comparison works because 1, 1.5 and 2 have exact binary values; a factor such
            // as 1.25 matches nothing and stays at Normal.
            if (m_textScaleCombo->itemData(i).toDouble() == settings->textScale) {
                m_textScaleCombo->setCurrentIndex(i);
                break;
            }
        }
        // A negative mode wraps to a large number (-1 to 255), which selects no entry; OnOk()
        // turns that into 0.
        m_userFilesCombo->setCurrentIndex(quint8(settings->dropFileMode));
    }
    buildServicesGroup();

    if (file) {
        // A missing key is added empty: the question is asked.
        m_askDeleteItemsCheck->setChecked(file->doc.properties[QLatin1String(kAskDeleteItems)]
                                          != QLatin1String(kSkipAsk));
        m_askDeleteImageCheck->setChecked(file->doc.properties[QLatin1String(kAskDeleteImage)]
                                          != QLatin1String(kSkipAsk));
    }

    // Laid out at scale 1; initStyle scales the whole window.
    m_okButton->move(kWidth / 2 + 10, kHeight - 30);
    // With a width of 713, Ok starts at 366 and Cancel at 266, which leaves 20 between them; both
    // sit at 530.
    m_cancelButton->move(kWidth / 2 - 90, kHeight - 30);
    // Comes last, as scaling and placing need the finished layout.
    initStyle();
}

// Maps stored minutes to the entry shown, by ranges and not by exact match: 10 and 19 both give
// index 3 (15 minutes), 20 gives index 4 (30), and 90 or more gives index 6 (120).
int CSettingsDlg::autoSaveIndex(int minutes)
{
    // Tested first, or 0 would fall under the next limit and turn auto save on at one minute.
    if (minutes == 0)
        return 7;
    if (minutes <= 2)
        return 0;
    if (minutes <= 4)
        return 1;
    if (minutes <= 9)
        return 2;
    if (minutes <= 19)
        return 3;
    if (minutes <= 44)
        return 4;
    if (minutes <= 89)
        return 5;
    return 6;
}

// The reverse of autoSaveIndex(). An index outside the table, such as -1 from a combo box without
// a selection, gives 5 minutes.
int CSettingsDlg::autoSaveMinutes(int index)
{
    return index >= 0 && index < 8 ? kAutoSaveMinutes[index] : 5;
}

// Counts between the entries go to a neighbour: 4 shows as 5, 6 and 8 as 7, and 9 or more as 10.
// Zero is tested first, since it means OFF and is not a small count.
int CSettingsDlg::backupIndex(int count)
{
    if (count == 0)
        return 6;
    if (count == 1)
        return 5;
    if (count == 2)
        return 4;
    if (count == 3)
        return 3;
    if (count <= 5)
        return 2;
    if (count <= 8)
        return 1;
    return 0;
}

// The reverse of backupIndex(); an index outside the table gives 3.
int CSettingsDlg::backupCount(int index)
{
    return index >= 0 && index < 7 ? kBackupCounts[index] : 3;
}

int CSettingsDlg::updateIndex(int code)
{
    switch (code) {
    case 1:
        return 0;
    case 0:
        return 3;
    case 2:
        return 1;
    // Code 3 ends here, and so does a code that the table lacks, which Ok then stores as 3.
    default:
        return 2;
    }
}

// The reverse of updateIndex(): index 2 gives code 3. An index outside the table gives 1, the
// daily check.
int CSettingsDlg::updateCode(int index)
{
    return index >= 0 && index < 4 ? kUpdateCodes[index] : 1;
}

// Builds a label and an edit for each known service, in a scroll area so that their number need
// not fit the window. The edits collect in m_serviceEdits, which OnOk() walks twice, first to
// check and then to store.
void CSettingsDlg::buildServicesGroup()
{
    m_servicesGroup = new QGroupBox(CTranslate::t("Web services"), this);
    // The group runs from 10 down to 510, so 20 stay free above the buttons at 530.
    m_servicesGroup->setGeometry(kColumnWidth, 10, kServicesWidth - 16, kHeight - 60);
    // The title sits in the top margin, above the frame, like the captions
    // of the settings column.
    m_servicesGroup->setStyleSheet(
        QStringLiteral("QGroupBox { margin-top: %1px; border: 1px solid #a8a8a8; border-radius: 4px; font-size: %2px; }"
                       " QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 2px;"
                       " padding: 0 2px; }")
            .arg(CAppStyle::scaledNumber(22, m_scale), CAppStyle::scaledNumber(15, m_scale)));
    QVBoxLayout *outer = new QVBoxLayout(m_servicesGroup);
    QScrollArea *scroll = new QScrollArea(m_servicesGroup);
    // Lets the rows follow the width of the area, so that long labels wrap instead of running out
    // of it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    // Has no parent yet; the scroll area owns it from setWidget() on.
    QWidget *rows = new QWidget;
    QVBoxLayout *column = new QVBoxLayout(rows);
    column->setSpacing(2);
    const QString notSet = QStringLiteral("(") + CTranslate::t("not configured") + QStringLiteral(")");
    for (const CServiceAddresses::sService &service : CServiceAddresses::all()) {
        QLabel *label = new QLabel(CTranslate::t(service.label), rows);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(CAppStyle::scaledNumber(11, m_scale)));
        QLineEdit *edit = new QLineEdit(rows);
        // A secret is typed, never shown.
        if (service.kind == CServiceAddresses::Secret)
            edit->setEchoMode(QLineEdit::Password);
        edit->setPlaceholderText(notSet);
        edit->setText(CServiceAddresses::address(m_settings, service.key));
        // The edit carries its key and its translated name, so OnOk() needs no second list to look
        // them up.
        edit->setProperty("serviceKey", service.key);
        edit->setProperty("serviceLabel", label->text());
        column->addWidget(label);
        column->addWidget(edit);
        column->addSpacing(4);
        m_serviceEdits.append(edit);
    }
    column->addStretch(1);
    scroll->setWidget(rows);
}

// Decides by the kind of the service whether a text may be stored. The order matters: empty text
// passes first for every kind, as it means not configured. Among addresses, the cloud storage and
// the picture hosts come before the general web rule, which would accept plain http to any host
// for the first and refuse the bare host names of the second.
bool CSettingsDlg::isValidServiceAddress(const QString &key, const QString &address)
{
    const QString text = address.trimmed();
    const CServiceAddresses::Kind kind = CServiceAddresses::kindOf(key);
    if (text.isEmpty())
        return true;
    // A command runs a program of this machine: it must name one.
    if (kind == CServiceAddresses::Command)
        return !CServiceAddresses::commandProgram(text).isEmpty();
    if (kind == CServiceAddresses::Mail)
        return CServiceAddresses::isMailAddress(text);
    // The remaining kinds, secrets among them, have no form to check.
    if (kind != CServiceAddresses::Address)
        return true;
    // Credentials travel to the cloud storage: https, or plain http only to
    // this machine.
    if (key == CCloudSettings::addressKey())
        return CWebAddress::isSecure(QUrl(text, QUrl::StrictMode));
    // Picture hosts are plain host names; everything else a web address.
    if (key.endsWith(QLatin1String("PictureHost"))) {
        // A letter or digit at both ends, dots and hyphens between, then an optional port of one
        // to five digits: img-1:8080 passes, while -img or a text with a scheme and slashes fails.
        // Static, so the pattern is built once.
        static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?$"));
        return host.match(text).hasMatch();
    }
    // Strict parsing refuses malformed text that the tolerant mode would repair. Scheme and host
    // are tested as well, since a bare word is a valid relative URL.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

void CSettingsDlg::initStyle()
{
    // The Preferences follow the text scale they set: the sheets size the
    // text, the widgets grow by the same factor.
    const double s = m_scale;
    // Without a style the controls keep their plain look, but the window is still scaled, titled
    // and placed below.
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 5, 0, s);
        style->setWidgetStyle(m_okButton, 5, 23, s);
        style->setWidgetStyle(m_cancelButton, 5, 24, s);
        style->setWidgetStyle(m_browseButton, 5, 1, s);
        const QList<QComboBox *> combos = {m_autoSaveCombo,   m_backupCountCombo,
                                           m_updateCheckCombo, m_languageCombo,
                                           m_textScaleCombo,  m_userFilesCombo};
        for (QComboBox *combo : combos)
            style->setWidgetStyle(combo, 5, 14, s);
        style->setWidgetStyle(m_backupFolderEdit, 5, 10, s);
        style->setWidgetStyle(m_savePositionCheck, 5, 18, s);
        style->setWidgetStyle(m_hidePathCheck, 5, 18, s);
    }
    // Ok and Cancel stay on the screen when the content has to scroll.
    setDialogEndButtons(this, {m_okButton, m_cancelButton});
    // Placing goes by the returned size and not by 713 by 560, which holds at scale 1.
    const QSize shown = scaleDialogWindow(this, CTranslate::t("Preferences"), kWidth, kHeight, s);
    if (QWidget *window = dialogWindowOf(this))
        placeWindow(window, shown.width(), shown.height());
}

// Scaled by the same factor as the controls, so the painted captions stay above them: at 1.5 the
// caption at 62 gets x 24, y 93, width 450 and height 30.
QRect CSettingsDlg::captionRect(int y) const
{
    const auto scaled = [this](int value) { return qRound(value * m_scale); };
    return QRect(scaled(16), scaled(y), scaled(300), scaled(20));
}

// Centres the window over the main window, then keeps it on the screen. A main window at (100, 50)
// of 1000 by 700 and a dialog of 713 by 560 give x = 100 + 143 = 243 and y = 50 + 70 = 120.
void CSettingsDlg::placeWindow(QWidget *window, int w, int h)
{
    QRect over;
    if (QWidget *opener = window->parentWidget()) {
        // The opener may itself sit inside the main window, so its parent is preferred; an opener
        // without a parent is used itself.
        QWidget *main = opener->parentWidget() ? opener->parentWidget() : opener;
        over = QRect(main->x(), main->y(), main->width(), main->height());
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        over = screen->availableGeometry();
    } else {
        // With neither an opener nor a screen there is nothing to centre on, and the window stays
        // where it is.
        return;
    }
    int x = over.x() + (over.width() - w) / 2;
    int y = over.y() + (over.height() - h) / 2;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    // Over a main window larger than the screen (a large text scale on a
    // small screen) the centre would leave Ok and Cancel below its edge: the
    // window and its title bar stay within the screen's free area.
    if (QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize room = dialogRoom(window);
        // The inner qMin keeps the right and bottom edges within the room; the outer qMax wins
        // when the window is larger than that, so its top left corner stays visible. With 768 of
        // room from a top of 0, a window 760 high that was centred at 120 moves up to 8.
        x = qMax(area.left(), qMin(x, area.left() + room.width() - w));
        y = qMax(area.top(), qMin(y, area.top() + room.height() - h));
    }
    window->move(x, y);
}

// This widget is the content; the window around it is what closes. Outside such a window the call
// does nothing.
void CSettingsDlg::closeWindow()
{
    if (QWidget *window = dialogWindowOf(this))
        window->close();
}

// Checks first and stores second: a refusal returns with the window open, the entries intact and
// the settings untouched.
void CSettingsDlg::OnOk()
{
    // Without settings there is nowhere to store, so Ok acts as Cancel.
    if (!m_settings) {
        closeWindow();
        return;
    }
    // An empty folder would become "/" once normalised: nothing is stored.
    if (m_backupFolderEdit->text().isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"),
                                        CTranslate::t("Please enter a backup folder."),
                                        m_settings, this);
        return;
    }
    // A wrong service address is refused before anything is stored.
    for (QLineEdit *edit : qAsConst(m_serviceEdits)) {
        const QString key = edit->property("serviceKey").toString();
        if (isValidServiceAddress(key, edit->text()))
            continue;
        const bool command = CServiceAddresses::kindOf(key) == CServiceAddresses::Command;
        // The text tells the user which form is accepted, so it has to agree with what
        // isValidServiceAddress() tests for the same key.
        QString rule;
        if (command)
            rule = CTranslate::t("Enter the full path of an existing program file (or the name of one on "
                                 "the search path), followed by its arguments, or leave it empty. "
                                 "The command runs without a shell.");
        else if (key == CCloudSettings::addressKey())
            rule = CCloudSettings::addressRuleText();
        else if (CServiceAddresses::kindOf(key) == CServiceAddresses::Mail)
            rule = CTranslate::t("Enter a mail address (name@example.org), or leave it empty.");
        else
            rule = CTranslate::t("Enter a web address (http:// or https://), or leave it empty.");
        CInfoDlgWin::showInfoMessageBox(
            CTranslate::t("Error"),
            CTranslate::t(command ? "This command is not valid:" : "This address is not valid:")
                + QStringLiteral("\r\n") + edit->property("serviceLabel").toString() + QStringLiteral(": ")
                + edit->text().trimmed() + QStringLiteral("\r\n") + rule,
            m_settings, this);
        // Runs after the message has closed and leads back to the refused field. Later fields are
        // checked on the next Ok.
        edit->setFocus();
        return;
    }

    // The combo boxes give positions; the table functions turn them into the values to store.
    m_settings->autoSaveMinutes = autoSaveMinutes(m_autoSaveCombo->currentIndex());
    m_settings->backupsKept = backupCount(m_backupCountCombo->currentIndex());
    m_settings->updateInterval = updateCode(m_updateCheckCombo->currentIndex());
    m_settings->savePosition = m_savePositionCheck->isChecked();
    m_settings->hideDatabasePath = m_hidePathCheck->isChecked();
    // Normalised here as well, since a folder can be typed without OnBrowse().
    m_settings->backupFolder = CInfoDlgWin::normaliseFolder(m_backupFolderEdit->text());

    // Filled in before the comparison below, so that choosing English when no language was stored
    // does not ask for a restart.
    if (m_settings->language.isEmpty())
        m_settings->language = QStringLiteral("English");
    // Without a language list there is nothing to choose: keep the stored one.
    if (m_languageCombo->currentIndex() >= 0) {
        const QString language = m_languageCombo->currentText();
        if (m_settings->language != language)
            CInfoDlgWin::showInfoMessageBox(CTranslate::t("Information"),
                                            CTranslate::t("Please RESTART to change Language"),
                                            m_settings, this);
        m_settings->language = language;
    }

    // All edits have passed the check above, so this loop does not stop with half of them stored.
    for (QLineEdit *edit : qAsConst(m_serviceEdits))
        CServiceAddresses::setAddress(m_settings, edit->property("serviceKey").toString(), edit->text());

    // This window keeps the m_scale it was built with; the new factor does not resize it.
    m_settings->textScale = m_textScaleCombo->currentData().toDouble();
    // No selection (-1) counts as 0, the entry that asks the customer.
    m_settings->dropFileMode = qint8(qMax(0, m_userFilesCombo->currentIndex()));
    // Has to follow the last change to the settings, or that change would miss this save.
    m_settings->saveSettings();

    if (m_file) {
        // Ticked means ask, so the unticked state is what stores the skip word that the
        // constructor compares with. This changes the document in memory; nothing here writes its
        // file.
        m_file->doc.properties[QLatin1String(kAskDeleteItems)] =
            m_askDeleteItemsCheck->isChecked() ? QString("") : QString::fromLatin1(kSkipAsk);
        m_file->doc.properties[QLatin1String(kAskDeleteImage)] =
            m_askDeleteImageCheck->isChecked() ? QString("") : QString::fromLatin1(kSkipAsk);
    }
    closeWindow();
}

void CSettingsDlg::OnCancel()
{
    closeWindow();
}

void CSettingsDlg::OnBrowse()
{
    QString folder = pkGetExistingDirectory(
        this, CTranslate::t("Backup folder"), m_backupFolderEdit->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    folder = duCheckDir(folder);
    // An empty result keeps the folder that was in the field.
    if (folder.isEmpty())
        return;
    // Shown in the form that OnOk() will store; until then the settings keep the old folder.
    m_backupFolderEdit->setText(CInfoDlgWin::normaliseFolder(folder));
}

void CSettingsDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a style neither the background nor the captions are drawn.
    if (!m_settings || !m_settings->style)
        return;
    m_settings->style->drawMainDlg(painter, this, 1, false);
    m_settings->style->setTextStyle(painter, 1, m_scale);
    // Drawn after the background, which would otherwise cover the text. Bottom alignment puts each
    // caption right above its control.
    for (const sCaption &caption : kCaptions)
        painter.drawText(captionRect(caption.y), Qt::AlignLeft | Qt::AlignBottom,
                         CTranslate::t(QString::fromLatin1(caption.text)));
}

void CSettingsDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
