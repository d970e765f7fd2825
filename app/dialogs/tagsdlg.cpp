#include "dialogs/tagsdlg.h"

#include <QHash>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "collection/datafile.h"
#include "dialogs/dialogwindow.h"
#include "settings/translate.h"

namespace {
const int kWidth = 400;
const int kHeight = 500;
// The marker stored for "no value", whatever language the window shows.
const QString kUncategorized = QStringLiteral("Uncategorized");

bool isClassification(int type)
{
    return type == CDataFile::DT_CATEGORY || type == CDataFile::DT_FIXEDCATEGORY
           || type == CDataFile::DT_TAGS;
}

// The entries a field offers, the translated "Uncategorized" last.
QStringList entriesOf(const CDataFile &file, int field, const QString &uncategorized)
{
    const CDataFile::sdtype &def = file.doc.fields.at(field);
    QStringList entries = def.values.toList();
    if (def.type == CDataFile::DT_CATEGORY) {
        // One look-up per item: a large collection has many distinct values.
        QSet<QString> seen(entries.begin(), entries.end());
        for (const CDataFile::slinedata *item : qAsConst(file.doc.items)) {
            const QString text = file.fieldToText(item, field, false);
            if (!text.isEmpty() && !seen.contains(text)) {
                seen.insert(text);
                entries << text;
            }
        }
        std::sort(entries.begin(), entries.end());
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    }
    entries << uncategorized;
    return entries;
}

// How many items each entry of a field holds, counted in one pass over the
// items: for Tags by value position (an item counts once per value, and the
// items without values under the empty text), otherwise by the item's text.
class CEntryCounts
{
public:
    CEntryCounts(const CDataFile &file, int field)
        : m_tags(file.doc.fields.at(field).type == CDataFile::DT_TAGS)
    {
        const QVector<CDataFile::slinedata *> &items = file.doc.items;
        if (!m_tags) {
            for (const CDataFile::slinedata *item : items)
                ++m_byText[file.fieldToText(item, field, false)];
            return;
        }
        // Only positions of the field's values can match an entry; a
        // damaged file may hold any number.
        const int limit = file.doc.fields.at(field).values.size();
        m_byIndex.fill(0, limit);
        QVector<int> lastItem(limit, -1);
        for (int n = 0; n < items.size(); ++n) {
            const CDataFile::slinedata *item = items.at(n);
            const CDataFile::SDTCategorySet *set =
                field < item->values.size() ? item->values.at(field).categorySet() : nullptr;
            if (!set || set->indexes.isEmpty()) {
                ++m_untagged;
                continue;
            }
            for (const int index : set->indexes) {
                if (index < 0 || index >= limit || lastItem.at(index) == n)
                    continue;
                lastItem[index] = n;
                ++m_byIndex[index];
            }
        }
    }

    int count(int pos, const QString &match) const
    {
        if (!m_tags)
            return m_byText.value(match);
        if (match.isEmpty())
            return m_untagged;
        return pos >= 0 && pos < m_byIndex.size() ? m_byIndex.at(pos) : 0;
    }

private:
    bool m_tags;
    QHash<QString, int> m_byText;
    QVector<int> m_byIndex;
    int m_untagged = 0;
};
}

CTagsDlg::CTagsDlg(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QWidget(parent), m_file(file), m_settings(settings)
{
    tagTree = new QTreeWidget(this);
    tagTree->setGeometry(10, 10, 380, 455);
    tagTree->setColumnCount(1);
    tagTree->setHeaderHidden(true);
    m_clearButton = newDialogButton(CTranslate::t("Clear"), this);
    m_clearButton->setGeometry(10, kHeight - 30, 185, 20);
    m_doneButton = newDialogButton(CTranslate::t("Done"), this);
    m_doneButton->setGeometry(205, kHeight - 30, 185, 20);
    connect(m_clearButton, &QPushButton::clicked, this, &CTagsDlg::OnAll);
    connect(m_doneButton, &QPushButton::clicked, this, &CTagsDlg::OnNone);
    initStyle();
    updateList();
}

void CTagsDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 5, 0);
        style->setWidgetStyle(m_clearButton, 5, 1);
        style->setWidgetStyle(m_doneButton, 5, 1);
        style->setWidgetStyle(tagTree, 5, 17);
    }
    resize(kWidth, kHeight);
    QWidget *window = parentWidget();
    if (!window)
        return;
    fixDialogWindow(window, CTranslate::t("Show items with Tags"), kWidth, kHeight);
    centreDialogWindow(window, kWidth, kHeight);
}

void CTagsDlg::updateList()
{
    tagTree->clear();
    if (!m_file)
        return;
    const QString uncategorized = CTranslate::t("Uncategorized");
    for (int f = 0; f < m_file->doc.fields.size(); ++f) {
        const CDataFile::sdtype &def = m_file->doc.fields.at(f);
        if (!isClassification(def.type))
            continue;
        QTreeWidgetItem *node = new QTreeWidgetItem(tagTree, QStringList(def.title));
        node->setData(0, Qt::UserRole, f);
        node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                       | Qt::ItemIsAutoTristate);
        node->setCheckState(0, Qt::Unchecked);
        const QStringList entries = entriesOf(*m_file, f, uncategorized);
        const CEntryCounts counts(*m_file, f);
        for (int pos = 0; pos < entries.size(); ++pos) {
            const bool none = pos == entries.size() - 1;
            const QString match = none ? QString() : entries.at(pos);
            const int count = counts.count(pos, match);
            if (count == 0)
                continue;
            const QString stored = none ? kUncategorized : entries.at(pos);
            QTreeWidgetItem *entry = new QTreeWidgetItem(
                node, QStringList(entries.at(pos) + QStringLiteral(" (")
                                  + QString::number(count) + QStringLiteral(")")));
            entry->setData(0, Qt::UserRole, stored);
            entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            entry->setCheckState(0, def.tagFilterOn && def.tagFilterValues.contains(stored)
                                        ? Qt::Checked
                                        : Qt::Unchecked);
        }
        node->setExpanded(node->checkState(0) == Qt::PartiallyChecked);
    }
}

void CTagsDlg::applyTagsToDB()
{
    if (!m_file)
        return;
    m_file->doc.tagFilterOn = false;
    for (int n = 0; n < tagTree->topLevelItemCount(); ++n) {
        const QTreeWidgetItem *node = tagTree->topLevelItem(n);
        bool ok = false;
        const int f = node->data(0, Qt::UserRole).toInt(&ok);
        if (!ok || f < 0 || f >= m_file->doc.fields.size())
            continue;
        CDataFile::sdtype &def = m_file->doc.fields[f];
        def.tagFilterValues.clear();
        if (node->checkState(0) != Qt::PartiallyChecked) {
            def.tagFilterOn = false;
            continue;
        }
        m_file->doc.tagFilterOn = true;
        def.tagFilterOn = true;
        for (int c = 0; c < node->childCount(); ++c) {
            if (node->child(c)->checkState(0) == Qt::Checked)
                def.tagFilterValues << node->child(c)->data(0, Qt::UserRole).toString();
        }
    }
}

void CTagsDlg::OnAll()
{
    for (int n = 0; n < tagTree->topLevelItemCount(); ++n)
        tagTree->topLevelItem(n)->setCheckState(0, Qt::Unchecked);
}

void CTagsDlg::OnNone()
{
    applyTagsToDB();
    if (QWidget *window = parentWidget())
        window->close();
}

void CTagsDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 1, false);
}

void CTagsDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
