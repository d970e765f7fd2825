// The card previews of the Cards Manager and the quick cards creator show
// the item selected in the list (the first the list shows while none is),
// with its own cover in the card's Icon object, as the card view does, not
// the placeholder picture. Checked on the sample collection as shipped,
// through the main window's Cards Manager button.
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QtTest>

#include "cards/ccmanagerthumbnaildlgwin.h"
#include "cards/managerthumbnaildlg.h"
#include "cards/thumbnailsetting.h"
#include "cards/thumbnailsettingwin.h"
#include "browse/itemtablemodel.h"
#include "collection/storage.h"
#include "itemcommandsfixture.h"
#include "report/carddrawing.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "screenshot.h"
#include "shippedsample.h"

namespace {

// The mean colour of the pixels in area that are not the card's white paper.
QColor meanInk(const QImage &image, const QRect &area)
{
    qint64 r = 0, g = 0, b = 0, n = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (c.red() > 245 && c.green() > 245 && c.blue() > 245)
                continue;
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    }
    return n == 0 ? QColor(Qt::white) : QColor(int(r / n), int(g / n), int(b / n));
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString named(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Where the card's Icon object lies on a card drawn at zoom 1, in pixels
// (page units are quarter millimetres, 1.334 of them a pixel).
QRect iconArea(const CReportPE &doc)
{
    for (const CREPageItem *frame : doc.currentPage->items) {
        if (!frame->child || frame->child->kind != CREPageItem::KindIcon)
            continue;
        const QRectF units = frame->transform.mapRect(QRectF(QPointF(0, 0), frame->size));
        return QRect(int(units.x() / 1.334), int(units.y() / 1.334), int(units.width() / 1.334),
                     int(units.height() / 1.334));
    }
    return QRect();
}

} // namespace

class TestCardPreviewCover : public QObject
{
    Q_OBJECT

    CItemCommandsFixture f;

    // The cover of the item the list shows first, as stored in the picture
    // folder.
    QImage firstCover() const
    {
        const int images = f.data()->indexByFieldID(QStringLiteral("images"));
        const int first = f.table()->m_model->itemPosition(f.table()->verticalHeader()->logicalIndex(0));
        if (first < 0)
            return QImage();
        const QList<idNameImg> stored = f.data()->doc.items.at(first)->values.at(images).imageList()->images;
        return stored.isEmpty() ? QImage() : f.data()->storage->getImage(stored.first().id);
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // With the list sorted, the previews show the item the list shows
    // first while none is selected, and the selected one once the user
    // selects a row; never simply the first stored item.
    void previewsShowTheSelectedOrFirstListedItem()
    {
        QVERIFY(!pkOpenShippedSample(f.c(), f.path(QStringLiteral("docs/"))).isEmpty());
        CStorage *storage = f.data()->storage;
        QVERIFY(QTest::qWaitFor([&]() { return !storage->thumbnailsPending(); }, pkWorkCeilingMs()));
        f.window->resize(1200, 800);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get(), kPkEventCeilingMs));
        CItemTable *table = f.table();
        QVERIFY(table->rowCount() >= 3);

        // The card the quick cards creator lays out, as the collection's
        // only template (the manager previews its first).
        CReportPE card(f.data(), f.c()->m_settings);
        {
            CThumbnailSettingWin creator(f.data(), f.c()->m_settings, 0, nullptr);
            creator.m_dlg->buildCard(&card);
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_6);
            QCOMPARE(card.save(out), 0);
            f.data()->doc.cardTemplates = {bytes};
        }

        // The user sorts the list by its first column, twice: downwards.
        QHeaderView *header = table->horizontalHeader();
        const int section = header->logicalIndex(0);
        const QPoint middle(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
        PK_TRY_COMPARE(header->sortIndicatorSection(), section);
        if (header->sortIndicatorOrder() != Qt::DescendingOrder)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
        PK_TRY_COMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        table->clearSelection();
        table->setCurrentIndex(QModelIndex());
        QCoreApplication::processEvents();

        // What the two previews showed, when the Cards Manager opens from
        // its tool-bar button and its New opens the quick cards creator.
        auto previews = [&](const QString &shot) {
            QList<QImage> shown;
            CUiSeam::setDialogHandler([&](QDialog *dialog) {
                if (auto *manager = qobject_cast<CCManagerThumbnailDlgWin *>(dialog)) {
                    manager->show();
                    shown << manager->m_dlg->m_preview->pixmap(Qt::ReturnByValue).toImage();
                    pkSaveShot(manager, QStringLiteral("cards-manager-%1.png").arg(shot));
                    manager->m_dlg->m_newButton->click();
                    return true;
                }
                if (auto *creator = qobject_cast<CThumbnailSettingWin *>(dialog)) {
                    creator->show();
                    shown << creator->m_dlg->m_preview->pixmap(Qt::ReturnByValue).toImage();
                    pkSaveShot(creator, QStringLiteral("quick-cards-creator-%1.png").arg(shot));
                    return true;
                }
                return false;
            });
            f.c()->m_btnCardsManager->click();
            CUiSeam::setDialogHandler({});
            return shown;
        };
        // An item's card as the card view draws it, with this template.
        auto cardOf = [&](int position) {
            return CCardDrawing::drawCard(position, f.data(), &card, 1.0, false).convertToFormat(QImage::Format_RGB32);
        };
        auto title = [&](int position) {
            const QString *text = f.data()->doc.items.at(position)->values.at(f.data()->indexByFieldID("title")).text();
            return text ? *text : QString();
        };
        // The creator lays its card out as the template was: the same card.
        auto check = [&](const QList<QImage> &shown, int position) {
            QCOMPARE(shown.size(), 2);
            for (const QImage &preview : shown)
                QVERIFY2(preview.convertToFormat(QImage::Format_RGB32) == cardOf(position),
                         qPrintable(title(position)));
        };

        const int firstListed = table->m_model->itemPosition(table->verticalHeader()->logicalIndex(0));
        QVERIFY2(firstListed > 0, "the sorted list starts with another item than the first stored one");
        // The two items' cards differ, so the comparison can tell them apart.
        QVERIFY(cardOf(firstListed) != cardOf(0));
        check(previews(QStringLiteral("first-listed")), firstListed);

        const int row = table->verticalHeader()->logicalIndex(2);
        table->selectRow(row);
        const int selected = table->m_model->itemPosition(row);
        QVERIFY(selected != firstListed && selected >= 0);
        check(previews(QStringLiteral("selected")), selected);
    }

    void previewsShowTheItemsCover()
    {
        QVERIFY(!pkOpenShippedSample(f.c(), f.path(QStringLiteral("docs/"))).isEmpty());
        CStorage *storage = f.data()->storage;
        QVERIFY(QTest::qWaitFor([&]() { return !storage->thumbnailsPending(); }, pkWorkCeilingMs()));
        const QImage cover = firstCover();
        QVERIFY(!cover.isNull());
        const QColor coverInk = meanInk(cover, cover.rect());

        // A card template as the quick cards creator lays it out, so that
        // the manager has a card with an Icon object to preview.
        {
            CThumbnailSettingWin creator(f.data(), f.c()->m_settings, 0, nullptr);
            CReportPE doc(f.data(), f.c()->m_settings);
            creator.m_dlg->buildCard(&doc);
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_6);
            QCOMPARE(doc.save(out), 0);
            f.data()->doc.cardTemplates << bytes;
        }

        QImage managerCard, creatorCard;
        QRect managerIcon, creatorIcon;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (auto *manager = qobject_cast<CCManagerThumbnailDlgWin *>(dialog)) {
                manager->show();
                managerCard = manager->m_dlg->m_preview->pixmap(Qt::ReturnByValue).toImage();
                pkSaveShot(manager, QStringLiteral("cards-manager-cover.png"));
                CReportPE doc(f.data(), f.c()->m_settings);
                QDataStream in(f.data()->doc.cardTemplates.first());
                in.setVersion(QDataStream::Qt_4_6);
                doc.load(in);
                managerIcon = iconArea(doc);
                // New opens the quick cards creator; it is closed unused.
                manager->m_dlg->m_newButton->click();
                return true;
            }
            if (auto *creator = qobject_cast<CThumbnailSettingWin *>(dialog)) {
                creator->show();
                creatorCard = creator->m_dlg->m_preview->pixmap(Qt::ReturnByValue).toImage();
                pkSaveShot(creator, QStringLiteral("quick-cards-creator-cover.png"));
                CReportPE doc(f.data(), f.c()->m_settings);
                creator->m_dlg->buildCard(&doc);
                creatorIcon = iconArea(doc);
                return true;
            }
            return false;
        });
        f.c()->m_btnCardsManager->click();
        QVERIFY(!managerCard.isNull() && !creatorCard.isNull());
        QVERIFY(!managerIcon.isEmpty() && !creatorIcon.isEmpty());

        // The placeholder picture in the same place is something else, so
        // the comparison can tell the two apart.
        CReportPE doc(f.data(), f.c()->m_settings);
        {
            CThumbnailSettingWin creator(f.data(), f.c()->m_settings, 0, nullptr);
            creator.m_dlg->buildCard(&doc);
        }
        const QList<QImage> none;
        const QImage placeholderCard = CCardDrawing::drawCard(0, f.data(), &doc, 1.0, false, nullptr, &none);
        const QColor placeholderInk = meanInk(placeholderCard, creatorIcon);
        QVERIFY2(!near(placeholderInk, coverInk, 40), qPrintable(named(placeholderInk) + named(coverInk)));

        const QColor managerInk = meanInk(managerCard, managerIcon);
        const QColor creatorInk = meanInk(creatorCard, creatorIcon);
        QVERIFY2(near(managerInk, coverInk, 20), qPrintable(named(managerInk) + " " + named(coverInk)));
        QVERIFY2(near(creatorInk, coverInk, 20), qPrintable(named(creatorInk) + " " + named(coverInk)));
    }
};

PK_TEST_MAIN(TestCardPreviewCover)
#include "tst_cardpreviewcover.moc"
