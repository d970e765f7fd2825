// The card previews of the Cards Manager and the quick cards creator show
// the first item's own cover in the card's Icon object, as the card view
// does, not the placeholder picture. Checked on the sample collection as
// shipped, through the main window's Cards Manager button.
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QtTest>

#include "cards/ccmanagerthumbnaildlgwin.h"
#include "cards/managerthumbnaildlg.h"
#include "cards/thumbnailsetting.h"
#include "cards/thumbnailsettingwin.h"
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

    // The first item's cover as stored in the picture folder.
    QImage firstCover() const
    {
        const int images = f.data()->indexByFieldID(QStringLiteral("images"));
        const QList<idNameImg> stored = f.data()->doc.items.first()->values.at(images).imageList()->images;
        return stored.isEmpty() ? QImage() : f.data()->storage->getImage(stored.first().id);
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void previewsShowTheItemsCover()
    {
        QVERIFY(!pkOpenShippedSample(f.c(), f.path(QStringLiteral("docs/"))).isEmpty());
        CStorage *storage = f.data()->storage;
        QVERIFY(QTest::qWaitFor([&]() { return !storage->thumbnailsPending(); }, kPkEventCeilingMs));
        const QImage cover = firstCover();
        QVERIFY(!cover.isNull());
        const QColor coverInk = meanInk(cover, cover.rect());

        // A card template as the quick cards creator lays it out, so that
        // the manager has a card with an Icon object to preview.
        {
            CThumbnailSettingWin creator(f.data(), f.c()->m_settings, nullptr);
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
            CThumbnailSettingWin creator(f.data(), f.c()->m_settings, nullptr);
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
