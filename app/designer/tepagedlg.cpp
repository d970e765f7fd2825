/*
 * Lays out the page form, sizes the window that holds it and records how the user left it. The
 * constructor builds and styles the widgets, resizeEvent() places them, and both buttons set
 * m_result and then close the parent window. m_result starts at -1, so until a button is pressed
 * the form reads as cancelled.
 */
#include "designer/tepagedlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include "dialogs/dialogwindow.h"
#include "dialogs/settingsdlg.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"

namespace {
const DialogsID kDialog = 1;
const int kWidth = 250;
const int kHeight = 235;
}

CTEPageDlg::CTEPageDlg(CDataFile *, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_result(-1)
{
    // Settings may be null; the form then works without styling and without a drawn background.
    CAppStyle *style = settings ? settings->style : nullptr;
    auto styled = [style](QWidget *widget, int role) {
        if (style)
            style->setWidgetStyle(widget, kDialog, role);
    };
    auto button = [this](const QString &text) {
        QPushButton *b = new QPushButton(text, this);
        // Push buttons in a QDialog are auto-default otherwise, and Return in the title box would
        // press one.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->resize(80, 20);
        return b;
    };
    m_okButton = button(CTranslate::t("Ok"));
    m_cancelButton = button(CTranslate::t("Cancel"));
    m_titleEdit = new QLineEdit(this);
    m_titleEdit->resize(230, 28);
    m_titleLabel = new QLabel(CTranslate::t("Title") + QStringLiteral(":"), this);
    m_titleLabel->resize(140, 20);
    m_iconLabel = new QLabel(CTranslate::t("Icon") + QStringLiteral(":"), this);
    m_iconLabel->resize(140, 20);
    m_iconList = new QListWidget(this);
    m_iconList->resize(230, 100);
    m_iconList->setViewMode(QListView::IconMode);
    // Icon mode lets the user drag items about unless the movement is static.
    m_iconList->setMovement(QListView::Static);
    m_iconList->setFlow(QListView::TopToBottom);
    m_iconList->setIconSize(QSize(64, 64));
    m_iconList->setSelectionMode(QAbstractItemView::SingleSelection);

    connect(m_okButton, &QPushButton::clicked, this, &CTEPageDlg::OnOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &CTEPageDlg::OnCancel);

    styled(this, 0);
    styled(m_okButton, 23);
    styled(m_cancelButton, 24);
    styled(m_titleEdit, 10);
    styled(m_iconList, 17);
    styled(m_titleLabel, 9);
    styled(m_iconLabel, 9);

    resize(kWidth, kHeight);
    if (QWidget *window = parentWidget()) {
        fixDialogWindow(window, CTranslate::t("Edit"), kWidth, kHeight);
        CSettingsDlg::placeWindow(window, kWidth, kHeight);
    }
}

void CTEPageDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    const int w = event->size().width();
    const int h = event->size().height();
    // At 250 by 235 Cancel covers x 35 to 115 and OK 135 to 215, both at y 205, below the list
    // that ends at 180.
    m_okButton->move(w / 2 + 10, h - 30);
    m_cancelButton->move(w / 2 - 90, h - 30);
    m_titleLabel->move(10, 10);
    m_titleEdit->move(10, 30);
    m_iconLabel->move(10, 60);
    m_iconList->move(10, 80);
}

void CTEPageDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, kDialog, false);
}

void CTEPageDlg::OnOk()
{
    m_result = 0;
    closeWindow();
}

void CTEPageDlg::OnCancel()
{
    m_result = -1;
    closeWindow();
}

// The form is only the window's content, so closing must go to the parent; without one nothing
// closes.
void CTEPageDlg::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}
