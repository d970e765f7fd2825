/*
 * Shows a search edit with a clear button inside it and reports the text through the edit's own
 * textEdited signal. Typing reaches listeners directly. OnClear() empties the edit, which by
 * itself is silent, and then emits update(), which is chained to textEdited; both ways thus pass
 * through OnTextEdited(), which shows or hides the button.
 */
#include "widgets/fastsearch.h"

#include "collection/datafile.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// clearButton takes searchEdit as its parent and translate reads settings, so the declaration
// order in the class matters.
CFastSearch::CFastSearch(CDataFile *openCollection, QWidget *parent)
    : QWidget(parent)
    , settingsButton(new QToolButton)
    , searchEdit(new QLineEdit(this))
    , clearButton(new QPushButton(QStringLiteral("X"), searchEdit))
    , collection(openCollection)
    , settings(openCollection ? openCollection->settings : nullptr)
    , translate(settings ? settings->translate : nullptr)
{
    searchEdit->setObjectName(QStringLiteral("quickSearchEdit"));
    clearButton->setObjectName(QStringLiteral("quickSearchClear"));
    settingsButton->setObjectName(QStringLiteral("quickSearchSettings"));
    connect(searchEdit, &QLineEdit::textEdited, this, &CFastSearch::OnTextEdited);
    connect(clearButton, &QPushButton::clicked, this, &CFastSearch::OnClear);
    connect(this, &CFastSearch::update, searchEdit, &QLineEdit::textEdited);
    clearButton->hide();
    if (settings && settings->style)
        settings->style->setWidgetStyle(searchEdit, 0, 10);
    searchEdit->setStyleSheet(searchEdit->styleSheet()
                              + QStringLiteral(" QWidget { padding: 0px 22px 0px 0px; }"));
    // The edit's QWidget rule also reaches its child button, so the button's own sheet sets the
    // padding back to 0.
    clearButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; text-align: center; padding: 0px;"
        " margin: 0px; font-size: 12px; color: #555555; border-radius: 6px; }"
        " QPushButton:hover, QPushButton:pressed { color: blue; }"));
    clearButton->setCursor(Qt::ArrowCursor);
    clearButton->move(115, 5);
    clearButton->resize(20, 20);
}

QString CFastSearch::paddingRule()
{
    return QStringLiteral(" QWidget { padding: 0px 16px 0px 0px; }");
}

void CFastSearch::OnTextEdited(const QString &text)
{
    // Appended once: later rules would only repeat it, and the sheet would
    // grow with every key stroke.
    const QString sheet = searchEdit->styleSheet();
    if (!sheet.endsWith(paddingRule()))
        searchEdit->setStyleSheet(sheet + paddingRule());
    clearButton->setVisible(!text.isEmpty());
}

void CFastSearch::OnClear()
{
    searchEdit->setText(QString());
    // This is the signal; it hides QWidget::update(), so a repaint of this widget has to be
    // requested by the qualified name.
    emit update(QString());
}

void CFastSearch::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    searchEdit->resize(width(), 24);
}
