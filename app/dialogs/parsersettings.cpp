/*
 * Shows which collection field receives each parser label, and stores the choice. The constructor
 * loads the rows and has buildRows() make a label and a combo box for each; the destructor reads
 * the combo boxes and hands the mapping back to CParserMapping. Since storing happens on
 * destruction, the collection has to outlive the window.
 */
#include "dialogs/parsersettings.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "collection/datafile.h"
#include "lookup/parsermapping.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/translate.h"

namespace {

const int kRowHeight = 25;
const int kWidth = 285;
const DialogsID kDialogsId = 5;

void styleWidget(CDataFile *file, QWidget *widget, WidgetType type)
{
    if (file && file->settings && file->settings->style)
        file->settings->style->setWidgetStyle(widget, kDialogsId, type);
}

} // namespace

CParserSettings::CParserSettings(CDataFile *collection, const QString &parserText, QWidget *parent,
                                 bool updater)
    : QDialog(parent), m_file(collection), m_updater(updater)
{
    setWindowTitle(CTranslate::t(QStringLiteral("Parser Settings")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 9);
    scrollArea = new QScrollArea(this);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setBackgroundRole(QPalette::Dark);
    layout->addWidget(scrollArea);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(50);
    doneButton = new QPushButton(CTranslate::t(QStringLiteral("Done")), this);
    doneButton->setFixedSize(80, 20);
    styleWidget(m_file, doneButton, 23);
    buttons->addWidget(doneButton);
    layout->addLayout(buttons);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);

    // Made without a parent: setWidget() below takes ownership.
    frame = new QFrame;
    m_grid = new QGridLayout(frame);
    scrollArea->setWidget(frame);

    rows = CParserMapping::load(m_file, parserText, m_updater);
    buildRows();
}

CParserSettings::~CParserSettings()
{
    // Every use writes the mapping back, closed by Done or by the window.
    QList<dataType> chosen;
    // The combo boxes are still alive here, as QWidget deletes its children after this body has
    // run. Hidden rows are in the list too and are written back with the rest.
    for (const boxName &b : qAsConst(boxes)) {
        dataType d;
        d.type = b.type;
        d.name = b.label;
        d.idName = b.box->currentData().toString();
        chosen.append(d);
    }
    CParserMapping::store(m_file, chosen, m_updater);
}

QSize CParserSettings::windowSize(int shownRows, int availableHeight, bool *scrolls)
{
    // With a height of 800, 23 rows fit (775) and give a window 695 high; 24 rows reach 800, no
    // longer fit, and give 690.
    const bool fits = kRowHeight * shownRows + 200 < availableHeight;
    if (scrolls)
        *scrolls = !fits;
    return QSize(kWidth, fits ? kRowHeight * shownRows + 120 : availableHeight - 110);
}

void CParserSettings::buildRows()
{
    int shown = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const dataType &row = rows.at(i);
        // Labels come from downloaded bundles: shown as text, never as markup.
        auto *label = new QLabel(QStringLiteral("<font color=\"black\">%1</font>")
                                     .arg(row.name.toHtmlEscaped()), frame);
        label->setMaximumSize(120, 20);
        styleWidget(m_file, label, 9);
        auto *box = new QComboBox(frame);
        box->resize(120, 20);
        box->setMaximumSize(120, 20);
        box->addItem(CTranslate::t(QStringLiteral("None")), QString(""));
        // The type of the row decides which fields are offered; if none matches, None is the sole
        // entry.
        const QVector<int> offered = CParserMapping::offeredTypes(row.type);
        for (const CDataFile::sdtype &field : m_file->doc.fields) {
            if (offered.contains(field.type))
                box->addItem(field.title, field.fieldId);
        }
        // findData() gives -1 for an id that is not on offer and 0 for the None entry; either way
        // the combo box keeps its first entry.
        const int current = box->findData(row.idName);
        if (current > 0)
            box->setCurrentIndex(current);
        m_grid->addWidget(label, i, 0);
        m_grid->addWidget(box, i, 1);
        if (row.isHide) {
            label->hide();
            box->hide();
        } else {
            ++shown;
        }
        styleWidget(m_file, box, 14);
        boxes.append({row.name, box, row.type});
    }

    // Hidden rows add no height: 10 shown rows give 25 * 10 + 65 = 315.
    frame->setFixedSize(275, kRowHeight * shown + 65);
    // Stands when there is no primary screen to ask.
    int available = 800;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry().height();
    const QSize size = windowSize(shown, available);
    resize(size);
    // The width is fixed but the height is merely capped, so the user can make the window lower
    // and scroll.
    setFixedWidth(size.width());
    setMaximumHeight(size.height());
}
