#include "browse/listwidget.h"

#include <QDataStream>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QSlider>

#include "settings/appsettings.h"
#include "browse/customheaderview.h"
#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "browse/griddelegate.h"
#include "browse/icondelegate.h"
#include "browse/listview.h"
#include "cards/thumbnailsetting.h"
#include "cards/viewitemdelegate.h"
#include "report/carddrawing.h"
#include "report/repage.h"
#include "report/reportpe.h"
#include "collection/storage.h"
#include "settings/translate.h"

namespace {

const QString kPartSeparator = QStringLiteral("[,]");

} // namespace

CListWidget::CListWidget(CStorage *storage, CAppSettings *settings, CDataFile *dataFile,
                         CDataFile::sFormulaElement *search, QWidget *parent)
    : QWidget(parent)
    , m_dataFile(dataFile)
    , m_settings(settings)
    , m_storage(storage)
    , m_cardWidth(0)
    , m_cardHeight(0)
    , m_cardsScale(1.0)
    , m_iconSize(0)
    , m_search(search)
    , m_cardDelegate(nullptr)
    , m_cardDocument(nullptr)
{
    m_backdrop = new QWidget(this);
    m_backdrop->move(0, 7);
    m_backdrop->show();

    m_table = new CItemTable(dataFile, this);
    m_table->verticalHeader()->hide();
    m_table->move(2, 8);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_gridDelegate = new CGridDelegate(dataFile, m_table, search);
    m_table->setItemDelegate(m_gridDelegate);
    m_iconDelegate = new iconDelegate(dataFile, m_table, storage);
    m_iconDelegate->m_textDelegate = m_gridDelegate;
    m_table->setItemDelegateForColumn(1, m_iconDelegate);

    m_cardDelegate = new viewItemDelegate(storage);
    m_cardDelegate->m_width = &m_cardWidth;
    m_cardDelegate->m_height = &m_cardHeight;
    m_cardDelegate->m_zoom = &m_cardsScale;
    m_cardDelegate->m_search = search;
    m_cardsView = new CListView(this);
    m_cardsView->hide();
    m_cardsView->move(0, 7);
    m_cardsView->setMovement(QListView::Static);
    m_cardsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_cardsView->setViewMode(QListView::IconMode);
    m_cardsView->setResizeMode(QListView::Adjust);
    m_cardsView->setSpacing(2);
    m_cardsView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_cardsView->setItemDelegate(m_cardDelegate);
    m_cardsView->setUniformItemSizes(true);
    m_cardsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The cards show the table's rows and share its selection.
    m_cardsView->setModel(m_table->model());
    QItemSelectionModel *ownSelection = m_cardsView->selectionModel();
    m_cardsView->setSelectionModel(m_table->selectionModel());
    delete ownSelection;
    // Thumbnails made after the open replace their placeholders (the
    // table's picture column does that itself).
    if (storage)
        connect(storage, &CStorage::thumbnailsMade, this, &CListWidget::cardThumbnailsMade);

    m_zoomPanel = new QLabel(this);
    m_zoomPanel->setFixedSize(145, 22);
    m_zoomPanel->move(0, 0);
    m_zoomPanel->setFrameShape(QFrame::NoFrame);

    m_cardsSlider = new QSlider(Qt::Horizontal, m_zoomPanel);
    m_cardsSlider->setGeometry(0, 0, 100, 22);
    m_cardsSlider->setRange(25, 400);
    m_cardsSlider->setValue(100);
    m_cardsSlider->setStyleSheet(QStringLiteral("background: transparent;"));
    m_cardsLabel = new QLabel(m_zoomPanel);
    m_cardsLabel->setGeometry(105, 0, 40, 22);
    m_cardsLabel->setText(QString::number(m_cardsSlider->value()) + QLatin1Char('%'));

    m_rowSlider = new QSlider(Qt::Horizontal, m_zoomPanel);
    m_rowSlider->setGeometry(0, 0, 100, 22);
    m_rowSlider->setRange(22, 176);
    m_rowSlider->setValue(22);
    m_rowSlider->setStyleSheet(QStringLiteral("background: transparent;"));
    m_rowLabel = new QLabel(m_zoomPanel);
    m_rowLabel->setGeometry(105, 0, 45, 22);
    const double scale = settings ? settings->textScale : 1.0;
    m_rowLabel->setText(QString::number(m_rowSlider->value() * scale, 'g', 6) + CTranslate::t(QStringLiteral("px")));
    m_rowSlider->hide();
    m_rowLabel->hide();

    m_markerImage = makeMarkerImage();
    m_zoomPanel->setPixmap(QPixmap::fromImage(m_markerImage));

    if (settings)
        m_noImageIcon = QIcon(settings->imagesFolder + QStringLiteral("noimage.png"));
}

CListWidget::~CListWidget()
{
    // The table keeps guarded pointers to its delegates.
    delete m_iconDelegate;
    delete m_gridDelegate;
    m_cardsView->setItemDelegate(nullptr);
    delete m_cardDelegate;
    delete m_cardDocument;
}

QImage CListWidget::makeMarkerImage()
{
    QImage marker(145, 22, QImage::Format_ARGB32);
    marker.fill(Qt::transparent);
    QPainter p(&marker);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.drawLine(25, 0, 25, 21);
    p.drawLine(26, 0, 26, 21);
    p.drawLine(24, 19, 24, 21);
    p.drawLine(27, 19, 27, 21);
    p.drawLine(23, 20, 23, 21);
    p.drawLine(28, 20, 28, 21);
    p.drawPoint(22, 21);
    p.drawPoint(29, 21);
    p.drawLine(21, 22, 30, 22);
    return marker;
}

void CListWidget::resizeEvent(QResizeEvent *event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    m_backdrop->resize(w, h - 8);
    m_table->resize(w - 4, h - 10);
    m_cardsView->resize(w, h - 8);
    QWidget::resizeEvent(event);
}

int CListWidget::chosenCardTemplate(const CDataFile *dataFile)
{
    if (!dataFile || dataFile->doc.cardSettings.isEmpty())
        return -1;
    bool ok = false;
    const int n = dataFile->doc.cardSettings.first().toInt(&ok);
    if (ok && n >= 0 && n < dataFile->doc.cardTemplates.size())
        return n;
    return -1;
}

void CListWidget::updateThumbs(CDataFile *dataFile)
{
    m_dataFile = dataFile;
    if (!dataFile || dataFile->isDocEmpty())
        return;

    const QStringList &state = dataFile->doc.cardSettings;
    // Element 0 read as the controller reads it when it stores a zoom, so
    // both name the same part.
    const int stored = state.isEmpty() ? -2 : state.first().toInt();
    // Moving the slider reaches the controller like a user's move.
    m_cardsSlider->setValue(getScaled(stored, dataFile));
    m_cardsLabel->setText(QString::number(m_cardsSlider->value()) + QLatin1Char('%'));

    const itemViewParam params = CThumbnailSetting::loadSettings(dataFile);
    m_cardFields1 = params.bottomFields;
    m_cardFields2 = params.rightFields;
    m_iconSize = params.iconSize;

    // A bare document holds the template: the cards need no designer window.
    delete m_cardDocument;
    m_cardDocument = new CReportPE(dataFile, dataFile->settings ? dataFile->settings : m_settings);
    const int chosen = chosenCardTemplate(dataFile);
    bool loaded = false;
    if (chosen >= 0) {
        QDataStream in(dataFile->doc.cardTemplates.at(chosen));
        in.setVersion(QDataStream::Qt_4_6);
        loaded = m_cardDocument->load(in) == 0 && m_cardDocument->currentPage;
        // A template that does not load shows the default card, not a
        // blank sheet of the size a damaged file names.
        if (!loaded)
            m_cardDocument->newReport();
    }
    if (!loaded)
        buildDefaultCard(m_cardDocument, dataFile);

    const CREPage *page = m_cardDocument->currentPage;
    const QSize base = CCardDrawing::cardSize(page, 1.0);
    m_cardWidth = base.width();
    m_cardHeight = base.height();

    m_cardDelegate->m_file = dataFile;
    m_cardDelegate->m_document = m_cardDocument;
    m_cardDelegate->clearCache();
    relayoutCards();
}

void CListWidget::forgetDrawings()
{
    m_gridDelegate->clearCache();
    m_iconDelegate->clearCache();
    m_cardDelegate->clearCache();
}

void CListWidget::readyFonts()
{
    CGridDelegate::readyFont(m_gridDelegate->usualDrawnFont());
    CGridDelegate::readyFont(m_table->m_header->titleFont(), false);
}

void CListWidget::buildDefaultCard(CReportPE *doc, CDataFile *dataFile)
{
    CREPage *page = doc->currentPage;
    if (!page)
        return;
    page->setPageSize(QSizeF(150, 150));
    doc->reportName = QStringLiteral("Cards");
    const QPointF offset = doc->calcDocViewTranslate();
    reourtParamSet picture;
    picture.slot = -1;
    picture.alignment = 1;
    CThumbnailSetting::addField(QPoint(int(offset.x() + 2), int(offset.y() + 2)), 1, page, doc,
                                dataFile, QSize(144, 75), picture);
    reourtParamSet title;
    title.slot = -1;
    title.alignment = 4;
    CThumbnailSetting::addField(QPoint(int(offset.x() + 2), int(offset.y() + 60)), 0, page, doc,
                                dataFile, QSize(144, 60), title);
}

void CListWidget::relayoutCards()
{
    m_cardsView->doItemsLayout();
    m_cardsView->viewport()->update();
}

int CListWidget::getScaled(int cardTemplate, const CDataFile *dataFile)
{
    if (!dataFile || dataFile->doc.cardSettings.size() < 2)
        return 100;
    const QStringList parts = dataFile->doc.cardSettings.at(1).split(kPartSeparator, Qt::KeepEmptyParts);
    const qint64 i = qint64(cardTemplate) + 1;
    if (i < 0 || i >= parts.size())
        return 100;
    bool ok = false;
    const int percent = parts.at(int(i)).toInt(&ok);
    return ok ? percent : 100;
}

void CListWidget::saveScaled(int cardTemplate, int percent, CDataFile *dataFile)
{
    if (!dataFile)
        return;
    QStringList &state = dataFile->doc.cardSettings;
    const int templates = dataFile->doc.cardTemplates.size();
    if (state.isEmpty())
        state.append(QStringLiteral("-1"));
    if (state.size() == 1) {
        QStringList parts;
        for (int i = 0; i <= templates; ++i)
            parts.append(QStringLiteral("100"));
        state.append(parts.join(kPartSeparator));
        return;
    }
    QStringList parts = state.at(1).split(kPartSeparator, Qt::KeepEmptyParts);
    while (parts.size() < templates + 1)
        parts.append(QStringLiteral("100"));
    const qint64 i = qint64(cardTemplate) + 1;
    if (i >= 0 && i < parts.size())
        parts[int(i)] = QString::number(percent);
    state[1] = parts.join(kPartSeparator);
}

void CListWidget::cardThumbnailsMade(const QStringList &cachePaths)
{
    if (cachePaths.isEmpty()) {
        m_cardDelegate->clearCache();
        m_cardsView->viewport()->update();
        return;
    }
    const QSet<int> lines = m_cardDelegate->forgetWaiting(cachePaths);
    if (lines.isEmpty() || !m_cardsView->isVisible())
        return;
    const auto *list = qobject_cast<const CItemTableModel *>(m_cardsView->model());
    if (!list) {
        m_cardsView->viewport()->update();
        return;
    }
    // Only cards that were drawn wait, and few are drawn between two
    // reports.
    const QRect shown = m_cardsView->viewport()->rect();
    for (const int line : lines) {
        const int row = list->rowOfLine(line);
        const QRect card = row >= 0 ? m_cardsView->visualRect(list->index(row, 0)) : QRect();
        if (card.intersects(shown))
            m_cardsView->viewport()->update(card);
    }
}
