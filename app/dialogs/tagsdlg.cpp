/*
 * Lets the user tick field values, shown with their item counts, and stores the ticks as the
 * collection's tag filter. updateList starts the count on a pool thread, which leaves its result
 * in m_counts and queues showCounts back to the window's thread, where the tree is built. Field
 * rows carry the field index and value rows the stored value as user data, which applyTagsToDB
 * reads back on Done. A running count uses this object and the collection, so stopCounting must
 * finish before either goes away.
 */
#include "dialogs/tagsdlg.h"

#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "collection/datafile.h"
#include "dialogs/dialogwindow.h"
#include "settings/translate.h"
#include "platform/workpool.h"

namespace {
const int kWidth = 400;
const int kHeight = 500;
// The marker stored for "no value", whatever language the window shows.
const QString kUncategorized = QStringLiteral("Uncategorized");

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

CTagsDlg::~CTagsDlg()
{
    // The task writes to m_counts and reads m_stopCounting, so it must have ended before the
    // members are destroyed.
    stopCounting();
}

void CTagsDlg::stopCounting()
{
    if (!m_counter.isValid())
        return;
    // The order matters: the flag stays set until the task has ended, or the pass could miss it
    // and run through. It is then cleared for the next count, and the empty task means that none
    // is running.
    m_stopCounting.store(true);
    m_counter.wait();
    m_counter = CPoolTask();
    m_stopCounting.store(false);
}

bool CTagsDlg::countsShown() const
{
    return m_countsShown;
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
    stopCounting();
    tagTree->clear();
    // Without a collection there is nothing to wait for.
    m_countsShown = !m_file;
    // While the tree is still empty, Done would switch the filter off, as applyTagsToDB turns on
    // only what it finds ticked there.
    m_clearButton->setEnabled(!m_file);
    m_doneButton->setEnabled(!m_file);
    if (!m_file)
        return;
    // One pass over the items on the pool; the window answers meanwhile.
    tagTree->setCursor(Qt::BusyCursor);
    // Translated here and captured by value, so the worker needs no call to CTranslate.
    const QString uncategorized = CTranslate::t("Uncategorized");
    // A count stopped and started again may still report: only the
    // running one's report counts.
    const int run = ++m_countRun;
    // If updateList runs twice, the first task's report carries run 1 while m_countRun is already
    // 2, and it is dropped.
    m_counter = CWorkPool::instance().start([this, uncategorized, run] {
        m_counts = CTagCounts::count(*m_file, uncategorized, &m_stopCounting);
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                if (run == m_countRun)
                    showCounts();
            },
            Qt::QueuedConnection);
    });
}

void CTagsDlg::showCounts()
{
    if (!m_counter.isValid())
        return;
    // The report is queued from inside the task, which may not have quite ended yet; m_counts is
    // taken only after it has.
    m_counter.wait();
    m_counter = CPoolTask();
    const QVector<CTagCounts::SField> counts = std::move(m_counts);
    m_counts.clear();
    for (const CTagCounts::SField &field : counts) {
        // The index dates from the count, so the field list must not have changed since.
        const CDataFile::sdtype &def = m_file->doc.fields.at(field.field);
        QTreeWidgetItem *node = new QTreeWidgetItem(tagTree, QStringList(def.title));
        node->setData(0, Qt::UserRole, field.field);
        // With ItemIsAutoTristate the field row's state follows its values: unchecked for none
        // ticked, checked for all, partially checked for some.
        node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                       | Qt::ItemIsAutoTristate);
        node->setCheckState(0, Qt::Unchecked);
        // The last entry is the one for "no value". It is shown translated but stored as the fixed
        // marker, so a saved filter survives a change of language.
        const int none = field.entries.size() - 1;
        for (int pos = 0; pos <= none; ++pos) {
            const int count = field.counts.at(pos);
            if (count == 0)
                continue;
            const QString stored = pos == none ? kUncategorized : field.entries.at(pos);
            QTreeWidgetItem *entry = new QTreeWidgetItem(
                node, QStringList(field.entries.at(pos) + QStringLiteral(" (")
                                  + QString::number(count) + QStringLiteral(")")));
            entry->setData(0, Qt::UserRole, stored);
            entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            entry->setCheckState(0, def.tagFilterOn && def.tagFilterValues.contains(stored)
                                        ? Qt::Checked
                                        : Qt::Unchecked);
        }
        // Done after the values are added, since they decide the state: only fields with some but
        // not all values ticked open up.
        node->setExpanded(node->checkState(0) == Qt::PartiallyChecked);
    }
    tagTree->unsetCursor();
    m_clearButton->setEnabled(true);
    m_doneButton->setEnabled(true);
    m_countsShown = true;
}

void CTagsDlg::applyTagsToDB()
{
    if (!m_file)
        return;
    // Starts as off and is turned on by the first field that really filters. With three values,
    // one or two ticked make a filter of those values; none or all three would exclude nothing, so
    // the field's filter is switched off and its values are cleared.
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
    // Unticking an auto-tristate row unticks its children too. Nothing is stored until Done.
    for (int n = 0; n < tagTree->topLevelItemCount(); ++n)
        tagTree->topLevelItem(n)->setCheckState(0, Qt::Unchecked);
}

void CTagsDlg::OnNone()
{
    // The ticks are stored before the window closes; closing it any other way leaves the
    // collection's filter as it was.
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
