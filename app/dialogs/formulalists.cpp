/*
 * Builds, places and styles the two insert lists for an edit box that the caller supplies.
 * create() must run first, because the other two methods use its widgets unchecked.
 */
#include "dialogs/formulalists.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

#include "dialogs/dialogwindow.h"
#include "settings/appstyle.h"
#include "settings/translate.h"

void SFormulaLists::create(QWidget *parent, QPlainTextEdit *edit, bool withScriptHost)
{
    fieldsLabel = new QLabel(CTranslate::t("Fields"), parent);
    fieldsList = newInsertList(parent);
    // With edit as the context object, Qt drops the connection when the box is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(fieldsList, &QListWidget::itemDoubleClicked, edit,
                     [edit](QListWidgetItem *item) { insertListEntry(edit, item, true); });
    functionsLabel = new QLabel(CTranslate::t("Functions"), parent);
    functionsList = newInsertList(parent);
    QObject::connect(functionsList, &QListWidget::itemDoubleClicked, edit,
                     [edit](QListWidgetItem *item) { insertListEntry(edit, item, false); });
    functionsList->addItems(formulaFunctionNames(withScriptHost));
}

void SFormulaLists::place(int top, int listHeight) const
{
    // The columns cover x 10 to 240 and 260 to 490, which fits a content 500 wide with margins of
    // 10.
    fieldsLabel->setGeometry(10, top, 200, 20);
    fieldsList->setGeometry(10, top + 20, 230, listHeight);
    functionsLabel->setGeometry(260, top, 200, 20);
    functionsList->setGeometry(260, top + 20, 230, listHeight);
}

void SFormulaLists::applyStyle(CAppStyle *style) const
{
    style->setWidgetStyle(fieldsLabel, 1, 9);
    style->setWidgetStyle(functionsLabel, 1, 9);
    style->setWidgetStyle(fieldsList, 1, 12);
    style->setWidgetStyle(functionsList, 1, 12);
}
