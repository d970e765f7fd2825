// The style service: sheet texts, colour styles, pictures, widget styling,
// painted backgrounds and the window helpers.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "testenv.h"

namespace {
// White space between and inside rules does not matter; everything else does.
QString normalised(QString sheet)
{
    // White space is collapsed first, so that a line break next to a brace is already a single
    // space when the second step removes it. A rule for QWidget written over three lines with
    // color: red; in the middle becomes QWidget{color: red;}. Spaces inside a declaration stay, so
    // color:red and color: red still differ.
    sheet.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    sheet.replace(QRegularExpression(QStringLiteral(" ?([{}]) ?")), QStringLiteral("\\1"));
    return sheet.trimmed();
}

// The expected texts, section by section, from the fixture of rule tables.
QMap<QString, QString> expectedSections(const QString &imagesFolder)
{
    QMap<QString, QString> sections;
    QFile f(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/appstyle-default-sheets.txt"));
    // A fixture that can't be opened gives an empty map, which the section count in
    // defaultSheetTexts() then reports.
    if (!f.open(QIODevice::ReadOnly))
        return sections;
    QTextStream in(&f);
    // The ellipsis searched for below is not ASCII, so the codec has to be fixed and not left to
    // the locale.
    in.setCodec("UTF-8");
    QString current;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // A line starting with # is a comment, so a rule in the fixture can't begin with an id
        // selector.
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2);
            // operator[] creates the section at once, so one without rules still counts.
            sections[current];
            continue;
        }
        QString rule;
        if (line.startsWith(QLatin1Char('|'))) {
            // A table row with the cells QLabel and color: red; loses its outer bars and is split
            // at the middle one; with the braces added it becomes QLabel{color: red;}. A row with
            // another number of cells is skipped, as are the heading and the dashed line.
            const QStringList cells = line.trimmed().mid(1).chopped(1).split(QLatin1Char('|'));
            if (cells.size() != 2)
                continue;
            const QString selector = cells.at(0).trimmed();
            const QString declarations = cells.at(1).trimmed();
            if (selector == QLatin1String("Selector") || selector.startsWith(QLatin1String("---")))
                continue;
            rule = selector + QLatin1Char('{') + declarations + QLatin1Char('}');
        } else {
            rule = line;
        }
        // The fixture can't know where the pictures lie, so it writes url( with an ellipsis and
        // the file name; the ellipsis is swapped for the folder of this run.
        rule.replace(QStringLiteral("url(\u2026"), QStringLiteral("url(") + imagesFolder);
        sections[current] += rule + QLatin1Char('\n');
    }
    return sections;
}

QStringList colorsOf(const QString &sheet)
{
    // Keeps the order of appearance and repeats, because derivedStyles() pairs the colours of two
    // sheets by position.
    QStringList out;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("#[0-9A-Fa-f]{6}")).globalMatch(sheet);
    while (it.hasNext())
        out << it.next().captured();
    return out;
}

QString withoutColors(QString sheet)
{
    // Leaves a bare # where a colour stood, so two sheets compare equal when they differ in
    // nothing but colour values.
    return sheet.replace(QRegularExpression(QStringLiteral("#[0-9A-Fa-f]{6}")), QStringLiteral("#"));
}

int greyLevel(const QString &hex)
{
    // mid(1) drops the #. The level is the plain mean of the three channels, rounded down: #123456
    // is 18, 52 and 86, together 156, which gives 52.
    const int v = hex.mid(1).toInt(nullptr, 16);
    return (((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255)) / 3;
}

// A content widget that paints its background the way every dialog does.
class CPaintedWidget : public QWidget
{
public:
    // The style is borrowed and has to outlive the widget. The id and the grip flag go to
    // drawMainDlg() as they are.
    CPaintedWidget(CAppStyle *style, int id, bool grip) : m_style(style), m_id(id), m_grip(grip) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A widget may be painted on only within its paint event, which grab() triggers without
        // showing the window.
        QPainter painter(this);
        m_style->drawMainDlg(painter, this, m_id, m_grip);
    }

private:
    CAppStyle *m_style;
    int m_id;
    bool m_grip;
};

QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}
}

// One CAppSettings, made in initTestCase(), serves the whole class, and m_style points into it.
// Tests switch the current style freely, because init() sets it back to 0 first; other changes to
// the shared object, such as the darkening percent in updateColor(), have to be undone by the test
// that makes them. Expected sheet texts come from a fixture, expected colours from QColor
// arithmetic, and painting is checked by reading pixels of grabbed widgets.
class TestAppStyle : public QObject
{
    Q_OBJECT
private:
    CAppSettings *m_settings = nullptr;
    CAppStyle *m_style = nullptr;

private slots:
    void initTestCase()
    {
        m_settings = new CAppSettings;
        m_style = m_settings->style;
        QVERIFY(m_style);
    }
    void cleanupTestCase()
    {
        delete m_settings;
    }
    void init()
    {
        m_style->setGlobalStyle(0);
    }

    void stylesAndNames()
    {
        QCOMPARE(m_style->styles.size(), 7);
        QCOMPARE(m_style->styleNames,
                 QStringList({QStringLiteral("Silver"), QStringLiteral("Blue"), QStringLiteral("Blue Sky"),
                              QStringLiteral("Lavender"), QStringLiteral("Rose"), QStringLiteral("Moss"),
                              QStringLiteral("Beige")}));
        // In the order of the names above. White belongs to Silver, the one style with keepColors
        // set; the other six are recoloured from their base colour.
        const QColor bases[] = {QColor(255, 255, 255), QColor(200, 220, 255), QColor(99, 188, 249),
                                QColor(204, 185, 240), QColor(255, 213, 236), QColor(204, 237, 224),
                                QColor(233, 213, 192)};
        for (int i = 0; i < 7; ++i) {
            const CAppStyle::sStyleInfo &info = m_style->styles.at(i);
            QCOMPARE(info.baseColor, bases[i]);
            QCOMPARE(info.baseColor.alpha(), 255);
            QCOMPARE(info.darkenPercent, 0);
            QCOMPARE(info.keepColors, i == 0);
        }
        QCOMPARE(m_style->currentStyle, 0);
        QCOMPARE(m_style->dataFolder, pkTestDataFolder());
    }

    // The eighteen sheets of "Silver" and the two fixed sheets, against the
    // rule tables of the fixture.
    void defaultSheetTexts()
    {
        const QMap<QString, QString> s = expectedSections(m_style->dataFolder + QStringLiteral("images/"));
        // 22 sections: five control blocks, general, list, panel and pane, eleven named after
        // slots, and the two fixed sheets.
        QCOMPARE(s.size(), 22);
        // Shared by slots 0, 1 and 3, where it follows the part that is special to the slot. Order
        // counts in a style sheet, as a later rule wins over an equally specific earlier one.
        const QString common = s.value(QStringLiteral("controls1")) + s.value(QStringLiteral("controls2"))
                               + s.value(QStringLiteral("controls3")) + s.value(QStringLiteral("controls4"))
                               + s.value(QStringLiteral("controls5"));
        // The position in this array is the slot number, so the empty strings at 6, 7, 8 and 13
        // hold places and can't be left out.
        const QString expected[CAppStyle::SheetCount] = {
            s.value(QStringLiteral("general")) + common + s.value(QStringLiteral("list")),
            s.value(QStringLiteral("panel")) + common,
            s.value(QStringLiteral("slot2")),
            s.value(QStringLiteral("pane")) + common,
            s.value(QStringLiteral("slot4")),
            s.value(QStringLiteral("slot5")),
            QString(),
            QString(),
            QString(),
            s.value(QStringLiteral("slot9")),
            s.value(QStringLiteral("slot10")),
            s.value(QStringLiteral("slot11")),
            s.value(QStringLiteral("slot12")),
            QString(),
            s.value(QStringLiteral("slot14")),
            s.value(QStringLiteral("slot15")),
            s.value(QStringLiteral("slot16")),
            s.value(QStringLiteral("slot17")),
        };
        const CAppStyle::sStyleInfo &silver = m_style->styles.at(0);
        for (int slot = 0; slot < CAppStyle::SheetCount; ++slot) {
            QVERIFY2(normalised(silver.sheets[slot]) == normalised(expected[slot]),
                     qPrintable(QStringLiteral("slot %1").arg(slot)));
            QCOMPARE(m_style->currentSheet(slot), silver.sheets[slot]);
        }
        QCOMPARE(normalised(m_style->progressBarSheet), normalised(s.value(QStringLiteral("progressBar"))));
        QCOMPARE(normalised(m_style->linkButtonSheet), normalised(s.value(QStringLiteral("linkButton"))));

        // The common block carries the absolute picture addresses.
        const QString arrow = QStringLiteral("url(") + m_style->dataFolder + QStringLiteral("images/darrow.png)");
        QCOMPARE(silver.sheets[0].count(arrow), 2);
        QCOMPARE(silver.sheets[1].count(arrow), 2);
        QCOMPARE(silver.sheets[3].count(arrow), 2);
        QVERIFY(QFile::exists(m_style->dataFolder + QStringLiteral("images/darrow.png")));
        QVERIFY(QFile::exists(m_style->dataFolder + QStringLiteral("images/darrowh.png")));
        QVERIFY(silver.sheets[0].trimmed().startsWith(QLatin1String("QWidget {")));
        // The list section closes the general sheet, so its rules come after the common ones and
        // can override them.
        QVERIFY(normalised(silver.sheets[0]).endsWith(QLatin1String("QListWidget QLineEdit{border: 1px solid #000000;}")));
        // The named members are the slots of the current style.
        QCOMPARE(m_style->generalSheet, silver.sheets[0]);
        QCOMPARE(m_style->titleLabelSheet, silver.sheets[14]);
        QCOMPARE(m_style->emptySheetD, QString());
        QCOMPARE(m_style->tabBarSheet, silver.sheets[17]);
    }

    void derivedStyles()
    {
        const CAppStyle::sStyleInfo &silver = m_style->styles.at(0);
        for (int i = 1; i < 7; ++i) {
            const CAppStyle::sStyleInfo &info = m_style->styles.at(i);
            const int hue = info.baseColor.hslHue();
            for (int slot = 0; slot < CAppStyle::SheetCount; ++slot) {
                const QString where = QStringLiteral("style %1 slot %2").arg(i).arg(slot);
                // These four slots keep Silver's colours in the derived styles, so they must match
                // to the letter.
                if (slot == 9 || slot == 10 || slot == 15 || slot == 16) {
                    QVERIFY2(info.sheets[slot] == silver.sheets[slot], qPrintable(where));
                    continue;
                }
                // Only the colours change.
                QVERIFY2(withoutColors(info.sheets[slot]) == withoutColors(silver.sheets[slot]), qPrintable(where));
                const QStringList before = colorsOf(silver.sheets[slot]);
                const QStringList after = colorsOf(info.sheets[slot]);
                QCOMPARE(after.size(), before.size());
                for (int c = 0; c < before.size(); ++c) {
                    const QString &out = after.at(c);
                    QVERIFY2(out == out.toLower(), qPrintable(where + QLatin1Char(' ') + out));
                    const QColor color(out);
                    const int grey = greyLevel(before.at(c));
                    // Lightness is the old grey level, the hue the base colour's.
                    QVERIFY2(qAbs(color.lightness() - grey) <= 1, qPrintable(where + QLatin1Char(' ') + out));
                    // Near black or white, and for weak colours, rounding to 8-bit channels shifts
                    // the hue too far to compare, so it is checked for middle greys with some
                    // saturation.
                    if (grey > 40 && grey < 215 && color.hslSaturation() > 20) {
                        // Hue is an angle: 359 and 1 differ by 358 in numbers but by 2 on the
                        // circle, hence the smaller of dh and 360 - dh.
                        const int dh = qAbs(color.hslHue() - hue);
                        QVERIFY2(qMin(dh, 360 - dh) <= 3, qPrintable(where + QLatin1Char(' ') + out));
                    }
                    // Black and white have no room for a hue and must come out exact.
                    if (grey == 0)
                        QCOMPARE(out, QStringLiteral("#000000"));
                    if (grey == 255)
                        QCOMPARE(out, QStringLiteral("#ffffff"));
                }
            }
            for (int slot : {6, 7, 8, 13})
                QVERIFY(info.sheets[slot].isEmpty());
            // Slots 2 and 5 are not among the four exempt ones above, yet they must come out
            // unchanged.
            QCOMPARE(info.sheets[2], silver.sheets[2]);
            QCOMPARE(info.sheets[5], silver.sheets[5]);
            QVERIFY(info.sheets[15].contains(QLatin1String("#f0d880")));
            QVERIFY(info.sheets[16].contains(QLatin1String("#808080")));
            // "#DDDDDD" of the scroll bars comes out in lower case.
            QVERIFY(!info.sheets[0].contains(QLatin1String("#DDDDDD")));
            QVERIFY(info.sheets[0] != silver.sheets[0]);
        }
    }

    // The rows fix how genStyle() treats a #: it takes up to six characters after it, reads them
    // as a hexadecimal number and writes back a full colour. What can't be read counts as 0.
    void genStyleRules_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QColor>("base");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QColor(99, 188, 249) << 0 << QString();
        QTest::newRow("no colour") << QStringLiteral("QWidget { border: none; }\n\t") << QColor(99, 188, 249) << 0
                                   << QStringLiteral("QWidget { border: none; }\n\t");
        QTest::newRow("black and white") << QStringLiteral("a:#000000;b:#FFFFFF;") << QColor(255, 213, 236) << 0
                                         << QStringLiteral("a:#000000;b:#ffffff;");
        // A grey base has no saturation, so the grey level alone is left: #123456 gives 52, or
        // #343434, and #ff0000 gives 85, or #555555.
        QTest::newRow("grey base keeps greys") << QStringLiteral("#808080 #123456 #ff0000") << QColor(90, 90, 90) << 0
                                               << QStringLiteral("#808080 #343434 #555555");
        // The six letters after the # are used up and read as 0; the y behind them stays.
        QTest::newRow("not a colour") << QStringLiteral("x#zzzzzzy") << QColor(200, 220, 255) << 0
                                      << QStringLiteral("x#000000y");
        // fff is read as the number 0x000fff, not as short for white: the channels 0, 15 and 255
        // have the mean 90, which is 5a.
        QTest::newRow("short at the end") << QStringLiteral("c:#fff") << QColor(120, 120, 120) << 0
                                          << QStringLiteral("c:#5a5a5a");
        QTest::newRow("hash alone") << QStringLiteral("#") << QColor(120, 120, 120) << 0
                                    << QStringLiteral("#000000");
        // 200 at 50 percent is 100, or 64 in hexadecimal.
        QTest::newRow("darkened grey") << QStringLiteral("#c8c8c8") << QColor(50, 50, 50) << 50
                                       << QStringLiteral("#646464");
    }
    void genStyleRules()
    {
        QFETCH(QString, sheet);
        QFETCH(QColor, base);
        QFETCH(int, percent);
        QFETCH(QString, expected);
        QCOMPARE(CAppStyle::genStyle(sheet, base, percent), expected);
    }

    void genStyleHue()
    {
        // A mid grey takes the hue and saturation of the base colour.
        const QColor base(99, 188, 249);
        const QColor out(CAppStyle::genStyle(QStringLiteral("#808080"), base, 0));
        // Hue comes from the HSL model but saturation from HSV, and the two saturations are not
        // alike: for this base it is about 154 in HSV and about 236 in HSL. Using the other one
        // would change the derived styles.
        QCOMPARE(out.hslHue(), QColor::fromHsl(base.hslHue(), base.hsvSaturation(), 128).hslHue());
        QCOMPARE(out.rgb(), QColor::fromHsl(base.hslHue(), base.hsvSaturation(), 128).rgb());
        QVERIFY(out.blue() > out.red());
        // With a darkening percent the value is scaled.
        const QColor dark(CAppStyle::genStyle(QStringLiteral("#c8c8c8"), base, 50));
        // With a percent above zero the HSV model is used instead: grey 200 at 50 percent gives
        // the value 100.
        QCOMPARE(dark.rgb(), QColor::fromHsv(base.hslHue(), base.hsvSaturation(), 100).rgb());
    }

    void setGlobalStyle()
    {
        QLineEdit edit;
        m_style->setWidgetStyle(&edit, 1, 10);
        const QString silverPanel = m_style->panelSheet;
        QCOMPARE(edit.styleSheet(), silverPanel);
        m_style->setGlobalStyle(2);
        QCOMPARE(m_style->currentStyle, 2);
        for (int slot = 0; slot < CAppStyle::SheetCount; ++slot)
            QCOMPARE(m_style->currentSheet(slot), m_style->styles.at(2).sheets[slot]);
        QVERIFY(m_style->panelSheet != silverPanel);
        // A widget keeps its sheet until it is styled again.
        QCOMPARE(edit.styleSheet(), silverPanel);
        // The valid range is 0 to 6; 7 is the first index past the end and selects style 0.
        m_style->setGlobalStyle(7);
        QCOMPARE(m_style->currentStyle, 0);
        QCOMPARE(m_style->panelSheet, silverPanel);
        // Style 3 comes first so that the fall back to 0 for -1 is a real change.
        m_style->setGlobalStyle(3);
        m_style->setGlobalStyle(-1);
        QCOMPARE(m_style->currentStyle, 0);
        QCOMPARE(m_style->generalSheet, m_style->styles.at(0).sheets[0]);
        // Writing the index directly changes no sheet.
        m_style->currentStyle = 4;
        // The named sheets are refreshed by setGlobalStyle(), not by the index; code that sets the
        // index itself would leave index and sheets apart.
        QCOMPARE(m_style->generalSheet, m_style->styles.at(0).sheets[0]);
    }

    void setWidgetStyle_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("slot"); // -1: the sheet is left alone
        const int general = CAppStyle::GeneralSlot;
        // Role number on the left, expected slot on the right. Numbers past the last role or below
        // zero, here 31, 100 and -1, get the general sheet; role 3 is the one that touches no
        // sheet.
        const int table[][2] = {
            {0, 1},        {1, general},  {2, general},  {3, -1},       {4, general},  {5, general},
            {6, 6},        {7, 7},        {8, 8},        {9, 2},        {10, 1},       {11, general},
            {12, general}, {13, general}, {14, general}, {15, 3},       {16, 3},       {17, 3},
            {18, general}, {19, 4},       {20, 5},       {21, general}, {22, 11},      {23, 9},
            {24, 10},      {25, 12},      {26, 15},      {27, 16},      {28, 17},      {29, 13},
            {30, 14},      {31, general}, {100, general}, {-1, general},
        };
        for (const auto &row : table)
            QTest::addRow("type %d", row[0]) << row[0] << row[1];
    }
    void setWidgetStyle()
    {
        QFETCH(int, type);
        QFETCH(int, slot);
        // Under a recoloured style every slot differs from the others.
        m_style->setGlobalStyle(5);
        QPushButton widget;
        // A sheet of its own lets role 3 show that it left the widget alone.
        widget.setStyleSheet(QStringLiteral("QPushButton { color: red; }"));
        widget.setAttribute(Qt::WA_MacShowFocusRect, true);
        m_style->setWidgetStyle(&widget, 2, type);
        if (slot < 0)
            QCOMPARE(widget.styleSheet(), QStringLiteral("QPushButton { color: red; }"));
        else
            QCOMPARE(widget.styleSheet(), m_style->styles.at(5).sheets[slot]);
        // Every role but the dialog content loses the focus rectangle.
        QCOMPARE(widget.testAttribute(Qt::WA_MacShowFocusRect), type == 0);
    }

    void updateColor()
    {
        // "Silver" keeps colours and sheets as they are, alpha included.
        QCOMPARE(m_style->updateColor(QColor(10, 20, 30, 40)), QColor(10, 20, 30, 40));
        QCOMPARE(m_style->updateColor(QStringLiteral("a: #ABCDEF;")), QStringLiteral("a: #ABCDEF;"));
        for (int i = 1; i < 7; ++i) {
            m_style->setGlobalStyle(i);
            const CAppStyle::sStyleInfo &info = m_style->styles.at(i);
            QCOMPARE(m_style->updateColor(QColor(255, 255, 255)), QColor(255, 255, 255));
            // The alpha of 10 is lost: recoloured colours are opaque, unlike those passed through
            // by Silver.
            QCOMPARE(m_style->updateColor(QColor(0, 0, 0, 10)), QColor(0, 0, 0, 255));
            const QColor grey = m_style->updateColor(QColor(128, 128, 128, 100));
            QCOMPARE(grey.alpha(), 255);
            QCOMPARE(grey.rgba(), QColor::fromHsl(info.baseColor.hslHue(), info.baseColor.hsvSaturation(), 128).rgba());
            // Grey level of (30, 60, 90) is 60.
            QCOMPARE(m_style->updateColor(QColor(30, 60, 90)).rgba(),
                     QColor::fromHsl(info.baseColor.hslHue(), info.baseColor.hsvSaturation(), 60).rgba());
            // The text form of updateColor() must agree with genStyle() on the current base
            // colour, so single fragments match whole sheets.
            QCOMPARE(m_style->updateColor(QStringLiteral("x #808080 y")),
                     CAppStyle::genStyle(QStringLiteral("x #808080 y"), info.baseColor, 0));
            // A plain literal has to reach the text form, although QColor can be built from one
            // too.
            QCOMPARE(m_style->updateColor("#ffffff"), QStringLiteral("#ffffff"));
        }
        // A darkening percent switches to the value of the HSV model.
        m_style->setGlobalStyle(1);
        // Changes the shared style table. init() resets just the current style, so the percent is
        // put back at the end of the test.
        m_style->styles[1].darkenPercent = 50;
        const QColor base = m_style->styles.at(1).baseColor;
        QCOMPARE(m_style->updateColor(QColor(200, 200, 200)).rgba(),
                 QColor::fromHsv(base.hslHue(), base.hsvSaturation(), 100).rgba());
        m_style->styles[1].darkenPercent = 0;
    }

    void painterStyles()
    {
        QImage image(10, 10, QImage::Format_ARGB32);
        QPainter painter(&image);
        m_style->setTitleStyle(painter, 1);
        QCOMPARE(painter.font().family(), QStringLiteral("Arial"));
        // Title text is sized in points and the other text in pixels, so the two are read through
        // different getters.
        QCOMPARE(painter.font().pointSize(), 14);
        QCOMPARE(painter.font().weight(), 50);
        QCOMPARE(painter.pen().color(), QColor(40, 40, 40));
        QCOMPARE(painter.pen().width(), 1);
        m_style->setTextStyle(painter, 3);
        QCOMPARE(painter.font().family(), QStringLiteral("Arial"));
        QCOMPARE(painter.font().pixelSize(), 15);
        QCOMPARE(painter.font().weight(), 50);
        QCOMPARE(painter.pen().color(), QColor(40, 40, 40));
        // Not recoloured under another style.
        m_style->setGlobalStyle(4);
        m_style->setTitleStyle(painter, 0);
        QCOMPARE(painter.pen().color(), QColor(40, 40, 40));
    }

    void drawMainWindowBackground()
    {
        // Silver, where the greys stay, and style 2, where updateColor() tints them.
        for (int i : {0, 2}) {
            m_style->setGlobalStyle(i);
            CPaintedWidget w(m_style, 0, false);
            w.resize(60, 40);
            const QImage image = w.grab().toImage();
            const QColor fill = m_style->updateColor(QColor(128, 128, 128));
            QCOMPARE(pixel(image, 30, 20), fill);
            QCOMPARE(pixel(image, 0, 0), fill);
            // The grip is drawn whatever the flag: three dots at the corner.
            const QColor dot = m_style->updateColor(QColor(104, 104, 104));
            // On this 60 by 40 widget the dots are looked for at (54, 34), (50, 34) and (54, 30).
            for (const QPoint p : {QPoint(60 - 6, 40 - 6), QPoint(60 - 10, 40 - 6), QPoint(60 - 6, 40 - 10)}) {
                const QColor c = pixel(image, p.x(), p.y());
                QVERIFY2(c != fill, qPrintable(QStringLiteral("style %1 at %2,%3").arg(i).arg(p.x()).arg(p.y())));
                QVERIFY(qAbs(c.red() - dot.red()) + qAbs(c.green() - dot.green()) + qAbs(c.blue() - dot.blue())
                        < qAbs(c.red() - fill.red()) + qAbs(c.green() - fill.green()) + qAbs(c.blue() - fill.blue())
                              + 200);
            }
            // Between the dots and elsewhere the fill shows.
            QCOMPARE(pixel(image, 60 - 8, 40 - 8), fill);
            // The points (59, 39) and (46, 34) lie outside the dots: the grip neither reaches the
            // edge nor goes on to a further column.
            QCOMPARE(pixel(image, 60 - 1, 40 - 1), fill);
            QCOMPARE(pixel(image, 60 - 14, 40 - 6), fill);
        }
    }

    // With id 1 the background comes from the widget's own sheet, not from the grey fill of id 0,
    // and the grip follows the flag.
    void drawDialogBackground()
    {
        for (bool grip : {false, true}) {
            CPaintedWidget w(m_style, 1, grip);
            w.setStyleSheet(QStringLiteral("QWidget { background: #3060c0; }"));
            w.resize(50, 50);
            const QImage image = w.grab().toImage();
            const QColor sheet(0x30, 0x60, 0xc0);
            QCOMPARE(pixel(image, 25, 25), sheet);
            const QColor corner = pixel(image, 50 - 6, 50 - 6);
            if (grip)
                QVERIFY(corner != sheet);
            else
                QCOMPARE(corner, sheet);
            // Comparing a condition with grip covers both runs in one line: with the grip the
            // pixel must differ from the sheet, without it the pixel must not.
            QCOMPARE(pixel(image, 50 - 10, 50 - 6) != sheet, grip);
            QCOMPARE(pixel(image, 50 - 6, 50 - 10) != sheet, grip);
            // The fourth corner of the square stays free: the three dots form a triangle.
            QCOMPARE(pixel(image, 50 - 10, 50 - 10), sheet);
        }
    }

    void genStyleToItemFont_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("expected");
        // 12 times 1.5 is 18. The size goes out in pixels though the font was given in points.
        QFont helvetica(QStringLiteral("Helvetica"), 12);
        helvetica.setBold(true);
        QTest::newRow("bold") << helvetica << QColor(255, 0, 0) << 1.5
                              << QStringLiteral("color:#ff0000; font-size:18px; font-family:\"Helvetica\"; font-weight: bold;");
        // An empty family becomes Arial and an invalid colour black.
        QFont noFamily;
        noFamily.setFamily(QString());
        QTest::newRow("no family") << noFamily << QColor() << 1.5
                                   << QStringLiteral("color:#000000; font-size:18px; font-family:\"Arial\";");
        // 13 times 1.5 is 19.5, and the fraction is cut off, not rounded.
        QFont thirteen(QStringLiteral("Times"), 13);
        thirteen.setItalic(true);
        thirteen.setUnderline(true);
        QTest::newRow("truncated size") << thirteen << QColor(QStringLiteral("#0a0B0c")) << 1.5
                                        << QStringLiteral("color:#0a0b0c; font-size:19px; font-family:\"Times\"; "
                                                          "font-style: italic; text-decoration: underline;");
        // Semicolon, braces, quotes and backslash are taken out of the family name; a quote would
        // end the string and a brace the rule. The colon may stay, as it means nothing inside
        // quotes.
        QFont hostile(QStringLiteral("Evil;} QWidget {\"color:red\\"), 10);
        hostile.setWeight(81);
        QTest::newRow("family cannot leave its string")
            << hostile << QColor(1, 2, 3) << 1.0
            << QStringLiteral("color:#010203; font-size:10px; font-family:\"Evil QWidget color:red\"; font-weight: bold;");
    }
    void genStyleToItemFont()
    {
        QFETCH(QFont, font);
        QFETCH(QColor, color);
        QFETCH(double, scale);
        QFETCH(QString, expected);
        QCOMPARE(m_style->genStyleToItem(font, color, scale), expected);
    }

    void genStyleToItemWidgets()
    {
        QMap<QString, QString> props;
        // The text form of QFont::toString(): family, point size, pixel size, style hint, weight,
        // italic, underline and further flags. Weight 75 makes the title bold; 13 points times 2
        // give 26px.
        props.insert(QStringLiteral("Title/Font"), QStringLiteral("Courier,13,-1,5,75,0,0,0,0,0"));
        props.insert(QStringLiteral("Title/Color"), QStringLiteral("#00ff00"));
        props.insert(QStringLiteral("Edit/Font"), QStringLiteral("Times,10,-1,5,50,1,1,0,0,0"));
        props.insert(QStringLiteral("Edit/Color"), QStringLiteral("blue"));
        // Kept to show that the call does not change the caller's map.
        const QMap<QString, QString> before = props;
        QLabel title;
        QLineEdit editor;
        // Two markers, because both have to be replaced, with the rest of the sheet left as it is.
        // The label, by contrast, gets the fragment as its whole sheet.
        editor.setStyleSheet(QStringLiteral("QLineEdit { border: none; /*STYLE_MOD*/ } QLabel { /*STYLE_MOD*/ }"));
        m_style->genStyleToItem(&title, &editor, props, 2.0);
        QCOMPARE(title.styleSheet(),
                 QStringLiteral("color:#00ff00; font-size:26px; font-family:\"Courier\"; font-weight: bold;"));
        const QString edit = QStringLiteral(
            "color:#0000ff; font-size:20px; font-family:\"Times\"; font-style: italic; text-decoration: underline;");
        QCOMPARE(editor.styleSheet(),
                 QStringLiteral("QLineEdit { border: none; ") + edit + QStringLiteral(" } QLabel { ") + edit
                     + QStringLiteral(" }"));
        QCOMPARE(props, before);

        // No properties: the default font at its size times the scale, black.
        // The application font is sized in pixels: its pixel size stands in.
        const QFont defaults;
        // A font sized in pixels reports -1 as its point size; with any other font the test would
        // not reach the pixel size at all.
        QCOMPARE(defaults.pointSizeF(), -1.0);
        QLineEdit plain;
        plain.setStyleSheet(QStringLiteral("QLineEdit { color: red; }"));
        // A null label is accepted, and an editor without the marker keeps its sheet.
        m_style->genStyleToItem(nullptr, &plain, QMap<QString, QString>(), 1.0);
        QCOMPARE(plain.styleSheet(), QStringLiteral("QLineEdit { color: red; }"));
        QLabel bare;
        QLineEdit marked;
        marked.setStyleSheet(QStringLiteral("/*STYLE_MOD*/"));
        m_style->genStyleToItem(&bare, &marked, QMap<QString, QString>(), 1.0);
        const QString fragment = QStringLiteral("color:#000000; font-size:%1px; font-family:\"%2\";")
                                     .arg(defaults.pixelSize())
                                     .arg(defaults.family());
        QCOMPARE(bare.styleSheet(), fragment);
        QCOMPARE(marked.styleSheet(), fragment);

        // Unreadable texts leave the defaults.
        props.insert(QStringLiteral("Title/Font"), QStringLiteral("Times,12,x,y"));
        props.insert(QStringLiteral("Title/Color"), QStringLiteral("not a colour"));
        m_style->genStyleToItem(&title, &marked, props, 1.0);
        QCOMPARE(title.styleSheet(), fragment);
    }

    void getAlignment_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("alignment");
        QTest::newRow("left") << QStringLiteral("left") << int(Qt::AlignLeft);
        QTest::newRow("right") << QStringLiteral("right") << int(Qt::AlignRight);
        QTest::newRow("center") << QStringLiteral("center") << int(Qt::AlignHCenter);
        // Values are matched with their case, and an unknown one gives 0, no alignment flag at
        // all.
        QTest::newRow("Center") << QStringLiteral("Center") << 0;
        QTest::newRow("LEFT") << QStringLiteral("LEFT") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void getAlignment()
    {
        QFETCH(QString, value);
        QFETCH(int, alignment);
        QMap<QString, QString> props;
        props.insert(QStringLiteral("Title/Align"), value);
        // A fixed value under the other key shows whether the flag picks the right one.
        props.insert(QStringLiteral("Edit/Align"), QStringLiteral("right"));
        QCOMPARE(int(m_style->getAlignment(props, true)), alignment);
        QCOMPARE(int(m_style->getAlignment(props, false)), int(Qt::AlignRight));
        QCOMPARE(int(m_style->getAlignment(QMap<QString, QString>(), false)), 0);
    }

    void pictures()
    {
        // Fifteen entries: 0 to 7 share one picture, 8 to 14 each differ from it.
        QCOMPARE(m_style->statisticIcons.size(), 15);
        const QImage first = m_style->statisticIcons.at(0).toImage();
        // Without this, eight null pictures would pass as equal below.
        QVERIFY(!first.isNull());
        for (int i = 1; i < 8; ++i)
            QCOMPARE(m_style->statisticIcons.at(i).toImage(), first);
        for (int i = 8; i < 15; ++i) {
            QVERIFY(!m_style->statisticIcons.at(i).isNull());
            QVERIFY(m_style->statisticIcons.at(i).toImage() != first);
        }
        for (const QIcon *icon : {&m_style->filterOnIcon, &m_style->filterOffIcon, &m_style->tagFilterInitialIcon,
                                  &m_style->tagFilterOnIcon, &m_style->tagFilterOffIcon, &m_style->boldIcon,
                                  &m_style->italicIcon, &m_style->underlineIcon})
            QVERIFY(!icon->isNull());
        // Each chip-list background is made for a list 180 wide of its height.
        const int chipHeights[] = {-1, 100, 160, 190, 300};
        // Index 0 has no height to check, marked by -1; it is the one chipListPixmapFor() returns
        // for a height that is not in the table, such as 120 below.
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!m_style->chipListPixmaps[i].isNull());
            QCOMPARE(m_style->chipListPixmaps[i].width(), 180);
            if (chipHeights[i] > 0) {
                QCOMPARE(m_style->chipListPixmaps[i].height(), chipHeights[i]);
                // Equal cache keys mean the very same picture data, not merely a picture that
                // looks alike.
                QCOMPARE(m_style->chipListPixmapFor(chipHeights[i]).cacheKey(),
                         m_style->chipListPixmaps[i].cacheKey());
            }
        }
        QCOMPARE(m_style->chipListPixmapFor(120).cacheKey(), m_style->chipListPixmaps[0].cacheKey());
        QVERIFY(!m_style->chipPixmap.isNull());
        QVERIFY(!m_style->bigChipPixmap.isNull());
        QVERIFY(!m_style->iconListItemImage.isNull());

        const CAppStyle::SPage &page = m_style->page;
        for (const QImage *image : {&page.imgLeft, &page.imgRight, &page.imgTop, &page.imgBottom, &page.imgLeftTop,
                                    &page.imgRightTop, &page.imgLeftBottom, &page.imgRightBottom, &page.imgScaleS,
                                    &page.imgRotateS, &page.imgMoveS, &page.imgScaleI, &page.imgScaleResI,
                                    &page.imgDataFieldI, &page.imgDataFieldTitleI, &page.imgRepImage})
            QVERIFY(!image->isNull());
        // The colour of each corner is the outermost pixel of its picture, such as (w - 1, 0) for
        // the right top. The size is taken from the left top picture and used for the others.
        const int w = page.imgLeftTop.width(), h = page.imgLeftTop.height();
        QCOMPARE(page.imgRightBottom.size(), page.imgLeftTop.size());
        QCOMPARE(page.clrLeftTop, page.imgLeftTop.pixelColor(0, 0));
        QCOMPARE(page.clrRightTop, page.imgRightTop.pixelColor(w - 1, 0));
        QCOMPARE(page.clrLeftBottom, page.imgLeftBottom.pixelColor(0, h - 1));
        QCOMPARE(page.clrRightBottom, page.imgRightBottom.pixelColor(w - 1, h - 1));
    }

    void pageCornersAndMissingPictures()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QVERIFY(QDir(folder).mkpath(QStringLiteral("images")));
        const struct { const char *file; QColor outer; } corners[] = {
            {"repage-lt.png", QColor(1, 2, 3)}, {"repage-rt.png", QColor(4, 5, 6)},
            {"repage-lb.png", QColor(7, 8, 9)}, {"repage-rb.png", QColor(10, 11, 12)}};
        // For a picture of 6 by 4 these are the corners. Unequal sides make a mix-up of width and
        // height visible.
        const QPoint outerPixel[] = {QPoint(0, 0), QPoint(5, 0), QPoint(0, 3), QPoint(5, 3)};
        for (int i = 0; i < 4; ++i) {
            QImage image(6, 4, QImage::Format_ARGB32);
            // The grey around the marked pixel would turn up if another pixel were sampled.
            image.fill(QColor(200, 200, 200));
            image.setPixelColor(outerPixel[i], corners[i].outer);
            QVERIFY(image.save(folder + QStringLiteral("images/") + QLatin1String(corners[i].file)));
        }
        CAppStyle style(folder);
        QCOMPARE(style.page.clrLeftTop, QColor(1, 2, 3));
        QCOMPARE(style.page.clrRightTop, QColor(4, 5, 6));
        QCOMPARE(style.page.clrLeftBottom, QColor(7, 8, 9));
        QCOMPARE(style.page.clrRightBottom, QColor(10, 11, 12));
        // Everything else is missing: null pictures, still fifteen statistic icons.
        QVERIFY(style.page.imgLeft.isNull());
        QVERIFY(style.page.imgRepImage.isNull());
        QVERIFY(style.filterOnIcon.isNull());
        QVERIFY(style.chipPixmap.isNull());
        QVERIFY(style.iconListItemImage.isNull());
        // The number stays at fifteen with null pictures, so code that uses a fixed index stays
        // within the list.
        QCOMPARE(style.statisticIcons.size(), 15);
        for (const QPixmap &p : qAsConst(style.statisticIcons))
            QVERIFY(p.isNull());
        QCOMPARE(style.styles.size(), 7);

        // No corner pictures at all: invalid colours.
        QTemporaryDir empty;
        CAppStyle bare(empty.path() + QLatin1Char('/'));
        QVERIFY(!bare.page.clrLeftTop.isValid());
        QVERIFY(!bare.page.clrRightBottom.isValid());
    }

    void loadImage()
    {
        // Starts with content, so the failed load can be seen to clear it.
        QImage target(5, 5, QImage::Format_RGB32);
        target.fill(Qt::red);
        QVERIFY(!CAppStyle::loadImage(pkTestHome() + QStringLiteral("/none.png"), target));
        QVERIFY(target.isNull());
        QVERIFY(CAppStyle::loadImage(pkTestDataFolder() + QStringLiteral("images/repimage.png"), target));
        QVERIFY(!target.isNull());
    }

    // A sheet at a text scale: every pixel font size and both markers, each
    // once (a marker's size is not scaled a second time); other sizes stay.
    void scaleSheet_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sizes at 1 stay") << "a { font-size: 12px; } b { font-size:10px; }" << 1.0
                                         << "a { font-size: 12px; } b { font-size:10px; }";
        QTest::newRow("sizes at 2") << "a { font-size: 12px; } b { font-size:10px; }" << 2.0
                                    << "a { font-size: 24px; } b { font-size:20px; }";
        // Unlike genStyleToItem(), which cuts fractions off, scaleSheet() keeps them: 15 times 1.5
        // stays 22.5.
        QTest::newRow("sizes at 1.5") << "a { font-size: 15px; }" << 1.5 << "a { font-size: 22.5px; }";
        QTest::newRow("fraction") << "a { font-size: 10.5px; }" << 2.0 << "a { font-size: 21px; }";
        QTest::newRow("marker at 1") << "a { /*FONT_SCALE_12PX*/ }" << 1.0 << "a { font-size: 12px; }";
        // The marker turns into a 12px size that is already scaled to 24px; scaling it again would
        // give 48px.
        QTest::newRow("marker and size at 2, each once")
            << "a { /*FONT_SCALE_12PX*/ } b { font-size: 12px; }" << 2.0
            << "a { font-size: 24px; } b { font-size: 24px; }";
        // 22 times 1.5 is 33. The new height is put after the fixed one and wins, because the last
        // of two equal declarations counts.
        QTest::newRow("tree height at 1.5") << "i { height: 22px; /*TREE_ITEM_HEIGHT_22PX*/ }" << 1.5
                                            << "i { height: 22px; height: 33px; }";
        QTest::newRow("other sizes stay") << "a { height: 13px; width: 17px; font-size: 9pt; }" << 2.0
                                          << "a { height: 13px; width: 17px; font-size: 9pt; }";
        // A scale of 0 is taken as 1, otherwise the text would shrink to nothing.
        QTest::newRow("no scale is 1") << "a { font-size: 12px; }" << 0.0 << "a { font-size: 12px; }";
    }
    void scaleSheet()
    {
        QFETCH(QString, sheet);
        QFETCH(double, scale);
        QFETCH(QString, expected);
        QCOMPARE(CAppStyle::scaleSheet(sheet, scale), expected);
    }

    // A window styled at a text scale draws its widgets' text at 12 px times
    // the scale, those whose rules name no size as well as those that do.
    void scaledWidgetStyle_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }
    void scaledWidgetStyle()
    {
        QFETCH(double, scale);
        // The box is declared before its children, so they are destroyed first and detach
        // themselves; the other way round it would delete objects on the stack.
        QWidget box;
        QLineEdit edit(QStringLiteral("Text"), &box);
        QCheckBox check(QStringLiteral("Check"), &box);
        QPushButton ok(QStringLiteral("Ok"), &box);
        // The line edit and the check box get no sheet and take the one of the box; the button has
        // its own, and both must be scaled.
        m_style->setWidgetStyle(&box, 2, 0, scale);
        m_style->setWidgetStyle(&ok, 2, 23, scale);
        // A sheet reaches the font when the widget is polished, which normally happens on showing;
        // nothing is shown here.
        box.ensurePolished();
        for (QWidget *widget : {static_cast<QWidget *>(&edit), static_cast<QWidget *>(&check),
                                static_cast<QWidget *>(&ok)}) {
            widget->ensurePolished();
            QCOMPARE(QFontInfo(widget->font()).pixelSize(), qRound(12 * scale));
        }
        // Without a scale the sheets stay as written.
        m_style->setWidgetStyle(&ok, 2, 23);
        QCOMPARE(ok.styleSheet(), m_style->acceptButtonSheet);
    }

    // Marker comments left in a sheet change nothing.
    void markersAreComments()
    {
        QString stripped = m_style->panelSheet;
        stripped.remove(QStringLiteral("/*STYLE_MOD*/"));
        stripped.remove(QStringLiteral("/*FONT_SCALE_12PX*/"));
        // If the sheet held no marker, the comparison of pictures would prove nothing.
        QVERIFY(stripped != m_style->panelSheet);
        // Builds the same small window for a given sheet and returns its picture, so a change in
        // size, colour or font shows up as a difference.
        auto render = [](const QString &sheet) {
            QWidget box;
            box.setStyleSheet(sheet);
            QVBoxLayout layout(&box);
            QLineEdit edit(QStringLiteral("Text"));
            QCheckBox check(QStringLiteral("Check"));
            layout.addWidget(&edit);
            layout.addWidget(&check);
            box.resize(160, 80);
            return box.grab().toImage();
        };
        QCOMPARE(render(m_style->panelSheet), render(stripped));
    }

    void screenBoundary()
    {
        // The window helpers have to put up with null pointers; these calls pass by not crashing.
        ASCheckScreenBoundary(nullptr);
        ASCreateWindow(nullptr);
        ASProcessResizeEvent(nullptr, nullptr);
        ASProcessResizeEventMW(nullptr, nullptr);

        // The usable area need not start at (0, 0), as a panel may take the edge, so positions are
        // counted from its corner.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        window.resize(200, 100);
        window.move(area.x() + 10, area.y() + 10);
        ASCheckScreenBoundary(&window);
        QCOMPARE(window.pos(), QPoint(area.x() + 10, area.y() + 10));

        // right() is the last pixel inside, one less than x plus width. On an area 1000 wide
        // starting at 0 the window goes to 949, sticks out, and must be moved back to 800 for its
        // width of 200.
        window.move(area.right() - 50, area.bottom() - 20);
        ASCheckScreenBoundary(&window);
        QCOMPARE(window.pos(), QPoint(area.x() + area.width() - 200, area.y() + area.height() - 100));

        window.move(area.x() - 30, area.y() - 40);
        ASCheckScreenBoundary(&window);
        QCOMPARE(window.pos(), area.topLeft());

        // Larger than the area: its left and top edges stay on it.
        QWidget big;
        big.resize(area.width() + 300, area.height() + 300);
        // Fitting the right and bottom edges would push this window past the left and top ones;
        // those win.
        big.move(area.x() + 100, area.y() + 100);
        ASCheckScreenBoundary(&big);
        QCOMPARE(big.pos(), area.topLeft());
    }

    // A styled sample dialog under every colour style, written as pictures
    // for a person to look at; the check here is that they differ.
    void sampleDialogs()
    {
        // Goes to the build folder, so the pictures remain after the run and replace those of the
        // last one.
        const QString outDir = QStringLiteral(PK_TESTS_BINARY_DIR "/appstyle-samples");
        QVERIFY(QDir().mkpath(outDir));
        QList<QImage> shots;
        for (int i = 0; i < 7; ++i) {
            m_style->setGlobalStyle(i);
            CPaintedWidget dialog(m_style, 1, true);
            m_style->setWidgetStyle(&dialog, 1, 0);
            QVBoxLayout layout(&dialog);
            QLabel title(m_style->styleNames.at(i));
            m_style->setWidgetStyle(&title, 1, 30);
            QLabel label(QStringLiteral("Name of the collection"));
            m_style->setWidgetStyle(&label, 1, 9);
            QLineEdit edit(QStringLiteral("My books"));
            m_style->setWidgetStyle(&edit, 1, 10);
            QComboBox combo;
            combo.addItems({QStringLiteral("Everyday"), QStringLiteral("Once a week")});
            m_style->setWidgetStyle(&combo, 1, 14);
            QCheckBox check(QStringLiteral("Save Position"));
            m_style->setWidgetStyle(&check, 1, 18);
            check.setChecked(true);
            QTreeWidget tree;
            tree.setHeaderHidden(true);
            auto *top = new QTreeWidgetItem(&tree, {QStringLiteral("Novels")});
            new QTreeWidgetItem(top, {QStringLiteral("Adventure")});
            tree.expandAll();
            tree.setCurrentItem(top->child(0));
            m_style->setWidgetStyle(&tree, 1, 25);
            tree.setFixedHeight(70);
            QProgressBar progress;
            progress.setValue(60);
            // The progress bar and link sheets are not slots and have no role number, so they are
            // set directly.
            progress.setStyleSheet(m_style->progressBarSheet);
            QPushButton general(QStringLiteral("..."));
            m_style->setWidgetStyle(&general, 1, 1);
            QPushButton link(QStringLiteral("Link"));
            link.setStyleSheet(m_style->linkButtonSheet);
            QPushButton ok(QStringLiteral("Ok"));
            m_style->setWidgetStyle(&ok, 1, 23);
            QPushButton cancel(QStringLiteral("Cancel"));
            m_style->setWidgetStyle(&cancel, 1, 24);
            for (QPushButton *b : {&ok, &cancel})
                b->setFixedSize(80, 24);
            QHBoxLayout buttons;
            buttons.addWidget(&general);
            buttons.addWidget(&link);
            buttons.addStretch();
            buttons.addWidget(&cancel);
            buttons.addWidget(&ok);
            for (QWidget *w : std::initializer_list<QWidget *>{&title, &label, &edit, &combo, &check, &tree, &progress})
                layout.addWidget(w);
            layout.addLayout(&buttons);
            dialog.resize(320, 330);
            const QImage shot = dialog.grab().toImage();
            QVERIFY(shot.save(QStringLiteral("%1/style-%2.png").arg(outDir).arg(i)));
            shots << shot;
            // addLayout() made the row a child of the main layout, but it lives on the stack, so
            // it is taken out before both are destroyed.
            layout.removeItem(&buttons);
        }
        // The derived styles are compared with Silver, not with one another.
        for (int i = 1; i < 7; ++i)
            QVERIFY(shots.at(i) != shots.at(0));
    }
};

PK_TEST_MAIN(TestAppStyle)
#include "tst_appstyle.moc"
