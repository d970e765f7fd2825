// Check boxes under the program's transparent, borderless sheets must still
// show their box, ticked or not, in dialogs and in checkable lists.
#include <QCheckBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "testenv.h"

namespace {
// Dark pixels (the box outline or the tick) inside a rectangle.
int darkPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ++count;
    return count;
}
}

class TestIndicatorStyle : public QObject
{
    Q_OBJECT
private slots:
    void boxesShowUnderTransparentSheets_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::newRow("unticked") << false;
        QTest::newRow("ticked") << true;
    }
    void boxesShowUnderTransparentSheets()
    {
        QFETCH(bool, checked);
        QWidget page;
        page.resize(200, 120);
        auto *layout = new QVBoxLayout(&page);
        auto *box = new QCheckBox(QString(), &page);
        box->setChecked(checked);
        layout->addWidget(box);
        auto *list = new QListWidget(&page);
        auto *entry = new QListWidgetItem(QString(), list);
        entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        layout->addWidget(list);
        page.setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, kPkEventCeilingMs));

        const QImage shot = page.grab().toImage();
        const QRect boxArea(box->mapTo(&page, QPoint(0, 0)), QSize(box->height(), box->height()));
        QVERIFY(darkPixels(shot, boxArea) > 8);

        const QRect row = list->visualItemRect(entry);
        const QRect listArea(list->viewport()->mapTo(&page, row.topLeft()), QSize(row.height(), row.height()));
        const int dark = darkPixels(shot, listArea);
        QVERIFY(dark > 8);
        // A box is an outline (plus a tick), never a filled black square.
        QVERIFY(dark < listArea.width() * listArea.height() * 3 / 4);
    }
};

PK_TEST_MAIN(TestIndicatorStyle)
#include "tst_indicatorstyle.moc"
