/*
 * Builds a fixed-size dialog whose rich-text label carries an authorisation link, and turns the
 * button pressed into a yes or no. The texts come from the caller, usually one of the two presets
 * here; a preset's markup ends inside an opened anchor tag, which the constructor completes with
 * the link. ask() keeps the box on the stack and reads its result after the modal run.
 */
#include "cloud/dropboxauthbox.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "dialogs/desktophandoff.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/translate.h"

namespace {

const int kWidth = 640;
const int kHeight = 225;

} // namespace

CDropBoxAuthBox::sTexts CDropBoxAuthBox::controllerTexts()
{
    return {QStringLiteral("Login on Dropbox"), QStringLiteral("You need to allow access to your Dropbox"),
            QStringLiteral("Go to the link"), QStringLiteral(": </p><a href=\"")};
}

CDropBoxAuthBox::sTexts CDropBoxAuthBox::dialogTexts()
{
    return {QStringLiteral("Dropbox"), QStringLiteral("Allow access to your Dropbox"),
            QStringLiteral("Click or open this link: "), QStringLiteral("</p><a href=\"")};
}

CDropBoxAuthBox::CDropBoxAuthBox(const sTexts &texts, const QString &link, CAppSettings *settings,
                                 QWidget *parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(CTranslate::t(texts.title));
    setFixedSize(kWidth, kHeight);
    // The link is shown as it came: it is the service's own address.
    m_text = QStringLiteral("<font size=\"4\"><p>") + CTranslate::t(texts.first) + QStringLiteral("<br>")
             + CTranslate::t(texts.second) + texts.markup + link.toHtmlEscaped() + QStringLiteral("\">")
             + link.toHtmlEscaped() + QStringLiteral("</a></font>");
    QLabel *label = new QLabel(m_text, this);
    // The label ends at 225 - 45 = 180, which leaves the strip below it to the buttons, from 197
    // to 220.
    label->setGeometry(0, 0, kWidth, kHeight - 45);
    QFont font = label->font();
    font.setPointSize(14);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With this off QLabel emits linkActivated instead of opening the link itself; switched on,
    // the handler below would not be called.
    label->setOpenExternalLinks(false);
    connect(label, &QLabel::linkActivated, this,
            [this, settings](const QString &url) { CDesktopHandOff::open(QUrl(url), QString(), settings, this); });

    QPushButton *done = new QPushButton(CTranslate::t("Done"), this);
    done->setObjectName(QStringLiteral("done"));
    // The buttons stand 3 pixels either side of the middle at 320: Cancel covers 237 to 317 and
    // Done starts at 323.
    done->setGeometry(kWidth / 2 + 3, 197, 80, 23);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    QPushButton *cancel = new QPushButton(CTranslate::t("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setGeometry(kWidth / 2 - 83, 197, 80, 23);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (settings && settings->style) {
        settings->style->setWidgetStyle(done, 0, 23);
        settings->style->setWidgetStyle(cancel, 0, 24);
    }
}

bool CDropBoxAuthBox::ask(const sTexts &texts, const QString &link, CAppSettings *settings,
                          QWidget *parent)
{
    CDropBoxAuthBox box(texts, link, settings, parent);
    pkExecDialog(&box);
    // Closing the box by its title bar rejects it as Cancel does, so that gives false too.
    return box.result() == QDialog::Accepted;
}
