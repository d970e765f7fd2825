// The text-style dialog and the colour and background dialog: results and
// the values they hand back, the close box, the picking paths of the colour
// picker, background pictures and the drawn markers.
#include "testenv.h"
#include "screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedPointer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

#include "settings/appsettings.h"
#include "dialogs/colordialog.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "seams/modaldriver.h"
#include "dialogs/modlabel.h"
#include "dialogs/textdlg.h"
#include "dialogs/textdlgwin.h"
#include "seams/uiseam.h"

// Drives the text-style and colour dialogs and compares what they hand back. Many tests call the
// slots directly and read the members; those about keys, buttons and closing run exec() with a
// CModalDriver whose steps were queued before. Settings and data file are made once and shared,
// while each test builds its own dialogs. File choosers and message boxes are answered from
// scripts held by CUiSeam and CInfoDlgWin, which outlive a dialog and are therefore emptied after
// each test.
typedef CInfoDlgWin::sAnswer Answer;

namespace {
int fieldCount(const QFont &font)
{
    // QFont::toString separates its fields with commas, so the number of parts is the number of
    // fields.
    return font.toString().split(QLatin1Char(',')).size();
}

void press(QWidget *widget, const QPoint &pos)
{
    // The event goes straight to the widget, without a search for what lies under the pointer, so
    // positions outside it such as (-30, -30) arrive too. No release follows, which leaves a drag
    // open for the caller to continue.
    QMouseEvent event(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
}

class TestTextColorDlg : public QObject
{
    Q_OBJECT

private:
    // Declared before m_file, which holds a pointer to the settings, so that the file is destroyed
    // first.
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CDataFile> m_file;

    QString writePicture(const QTemporaryDir &dir, const QString &name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        const QString path = dir.filePath(name);
        // The format follows from the suffix of the name. An empty path tells the caller that
        // saving failed.
        if (!image.save(path))
            return QString();
        return path;
    }

    // One PNG chunk: length, type, data, CRC-32 of type and data.
    static QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
    {
        // Type and data are joined because the checksum covers both, but not the length in front
        // of them.
        const QByteArray body = type + data;
        // The PNG checksum starts with all bits set and is inverted again when written.
        quint32 crc = 0xffffffffu;
        for (char c : body) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        QByteArray out;
        QDataStream stream(&out, QIODevice::WriteOnly);
        // Counts the data alone, without the four bytes of the type. QDataStream writes big-endian
        // by default, as PNG requires.
        stream << quint32(data.size());
        // Written raw, because streaming a QByteArray with << would put a length of its own in
        // front.
        stream.writeRawData(body.constData(), body.size());
        stream << (crc ^ 0xffffffffu);
        return out;
    }

    // A small PNG file whose header claims a picture of w x h pixels.
    QString writeHugeHeader(const QTemporaryDir &dir, quint32 w, quint32 h)
    {
        QByteArray header;
        QDataStream out(&header, QIODevice::WriteOnly);
        // The 13 bytes of a PNG header: width, height, 8 bits per channel, colour type RGB, then
        // the standard compression and filter methods and no interlacing.
        out << w << h << quint8(8) << quint8(2) << quint8(0) << quint8(0) << quint8(0);
        QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a");
        bytes += pngChunk("IHDR", header);
        // qCompress puts a four-byte length before the zlib stream; mid(4) removes it, as PNG
        // wants the bare stream. The 64 bytes inside come nowhere near filling a huge picture, so
        // only the size in the header counts.
        bytes += pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4));
        bytes += pngChunk("IEND", QByteArray());
        const QString path = dir.filePath("huge.png");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        // The settings come first, since the data file is given their address.
        m_settings.reset(new CAppSettings(nullptr));
        m_file.reset(new CDataFile(nullptr, m_settings.data()));
    }

    void cleanup()
    {
        // Runs after each test, also a failed one, so that unused answers and paths cannot reach
        // the next test.
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // ---- Text-style dialog ----

    void textResults()
    {
        CTextDlgWin win(m_file.data(), m_settings.data(), nullptr);
        CTextDlg *dlg = win.m_dlg;
        // Holds -1 from construction on, the same value Cancel sets, so a dialog that was never
        // answered reads as cancelled.
        QCOMPARE(dlg->m_result, -1);
        QCOMPARE(win.windowTitle(), QStringLiteral("Style"));
        QCOMPARE(win.size(), QSize(350, 300));
        QCOMPARE(win.minimumSize(), win.maximumSize());
        dlg->OnOk();
        QCOMPARE(dlg->m_result, 0);
        dlg->OnCancel();
        QCOMPARE(dlg->m_result, -1);
        // OK stands to the right of the middle, at 175 + 10 = 185, and Cancel to the left, at 175
        // - 90 = 85.
        QCOMPARE(dlg->m_okButton->pos(), QPoint(350 / 2 + 10, 270));
        QCOMPARE(dlg->m_cancelButton->pos(), QPoint(350 / 2 - 90, 270));
    }

    void textCloseBoxAndKeys()
    {
        // Escape, Return and Enter leave the dialog open; the close box acts
        // like Cancel and leaves the construction result.
        CTextDlgWin win(m_file.data(), m_settings.data(), nullptr);
        win.m_dlg->SetFont(QFont(QStringLiteral("Liberation Sans"), 11));
        win.m_dlg->SetText(QStringLiteral("Example Text"));
        // Starts as false, so the test fails if the step that reads the visibility never runs.
        bool stillOpen = false;
        CModalDriver driver;
        // The steps run in this order while exec() blocks. Visibility is read after the three keys
        // and before the close, so a key that closed the dialog would show.
        driver.key(Qt::Key_Escape, QStringLiteral("Style"))
            .key(Qt::Key_Return, QStringLiteral("Style"))
            .key(Qt::Key_Enter, QStringLiteral("Style"))
            .act([&stillOpen](QWidget *w) { stillOpen = w->isVisible(); }, QStringLiteral("Style"))
            .close(QStringLiteral("Style"));
        // Must come before exec(), which returns only once the dialog is closed.
        driver.start();
        win.exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("\n")));
        QVERIFY(stillOpen);
        QCOMPARE(win.m_dlg->m_result, -1);
    }

    void textOkThroughButton()
    {
        CTextDlgWin win(m_file.data(), m_settings.data(), nullptr);
        win.m_dlg->SetFont(QFont(QStringLiteral("Liberation Sans"), 11));
        CModalDriver driver;
        // Puts 13 into the field without choosing it from the list; OK has to take it in place of
        // the 11 set before.
        driver.act([](QWidget *w) { w->findChild<CTextDlg *>()->m_sizeBox->setEditText("13"); },
                   QStringLiteral("Style"))
            .click(QStringLiteral("Ok"), QStringLiteral("Style"));
        driver.start();
        win.exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("\n")));
        QCOMPARE(win.m_dlg->m_result, 0);
        QCOMPARE(win.m_dlg->GetFont().pointSize(), 13);
    }

    void textEmptyFamilyBecomesArial()
    {
        CTextDlgWin win(m_file.data(), m_settings.data(), nullptr);
        QFont none;
        // Only the family is cleared; the size stays that of a default QFont.
        none.setFamily(QString());
        win.m_dlg->SetFont(none);
        win.m_dlg->OnOk();
        const QFont font = win.m_dlg->GetFont();
        QCOMPARE(font.family(), QStringLiteral("Arial"));
        QCOMPARE(font.pointSize(), 9);
    }

    void textSizeField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("points");
        // Text that gives no positive number ends as 16 points, not as the 11 points the dialog
        // was given.
        QTest::newRow("zero") << "0" << 16;
        QTest::newRow("word") << "big" << 16;
        QTest::newRow("negative") << "-4" << 16;
        QTest::newRow("typed, not chosen") << "33" << 33;
        QTest::newRow("list size") << "72" << 72;
    }

    void textSizeField()
    {
        QFETCH(QString, typed);
        QFETCH(int, points);
        CTextDlgWin win(m_file.data(), m_settings.data(), nullptr);
        win.m_dlg->SetFont(QFont(QStringLiteral("Liberation Sans"), 11));
        // Shows that SetFont filled the field, so a later 16 or 33 must come from the typed text.
        QCOMPARE(win.m_dlg->m_sizeBox->currentText(), QStringLiteral("11"));
        win.m_dlg->m_sizeBox->setEditText(typed);
        win.m_dlg->OnOk();
        QCOMPARE(win.m_dlg->m_result, 0);
        QCOMPARE(win.m_dlg->GetFont().pointSize(), points);
    }

    void textStyleButtons()
    {
        CTextDlgWin win(m_file.data(), m_settings.data(), nullptr);
        CTextDlg *dlg = win.m_dlg;
        QFont semi(QStringLiteral("Liberation Sans"), 10);
        // Heavier than normal but below QFont::Bold, so the Bold button must stay up.
        semi.setWeight(63);
        semi.setItalic(true);
        semi.setUnderline(true);
        dlg->SetFont(semi);
        QVERIFY(!dlg->m_boldButton->isChecked());
        QVERIFY(dlg->m_italicButton->isChecked());
        QVERIFY(dlg->m_underlineButton->isChecked());

        dlg->m_boldButton->click();
        QCOMPARE(dlg->GetFont().weight(), int(QFont::Bold));
        dlg->m_boldButton->click();
        // Switching bold off gives the normal weight; the 63 from the start is not restored.
        QCOMPARE(dlg->GetFont().weight(), int(QFont::Normal));
        dlg->m_italicButton->click();
        dlg->m_underlineButton->click();
        // The font is read after OK to show that OK does not bring italic or underline back.
        dlg->OnOk();
        const QFont font = dlg->GetFont();
        QVERIFY(!font.italic());
        QVERIFY(!font.underline());
        QCOMPARE(font.pointSize(), 10);

        QFont bold(QStringLiteral("Liberation Sans"), 10, QFont::Bold);
        // A second SetFont on the same dialog must set all buttons anew: bold goes on and italic
        // stays off.
        dlg->SetFont(bold);
        QVERIFY(dlg->m_boldButton->isChecked());
        QVERIFY(!dlg->m_italicButton->isChecked());
    }

    void textFamilyChoice()
    {
        CTextDlgWin win(m_file.data(), m_settings.data(), nullptr);
        CTextDlg *dlg = win.m_dlg;
        const QFont start(QStringLiteral("Liberation Sans"), 12);
        dlg->SetFont(start);
        // The family really used may differ from the one asked for when that is not installed, and
        // the list is expected to stand on the used one.
        const QString used = QFontInfo(start).family();
        // Gives -1 when the list lacks the family; the box must then have no current entry either.
        const int index = dlg->m_familyBox->findText(used, Qt::MatchExactly | Qt::MatchCaseSensitive);
        QCOMPARE(dlg->m_familyBox->currentIndex(), index);
        // The lists report only the user's choices: moving them changes nothing.
        dlg->m_familyBox->setCurrentIndex(dlg->m_familyBox->count() - 1);
        QCOMPARE(dlg->GetFont().family(), QStringLiteral("Liberation Sans"));
        // A family the user picks is taken.
        emit dlg->m_familyBox->textActivated(QStringLiteral("Liberation Serif"));
        QCOMPARE(dlg->GetFont().family(), QStringLiteral("Liberation Serif"));
        emit dlg->m_sizeBox->textActivated(QStringLiteral("20"));
        QCOMPARE(dlg->GetFont().pointSize(), 20);
        // The sample shows the font at 14 points.
        dlg->SetText(QStringLiteral("Example Text"));
        QCOMPARE(dlg->m_sample->toPlainText(), QStringLiteral("Example Text"));
        QCOMPARE(dlg->m_text, QStringLiteral("Example Text"));
        QTextCursor cursor(dlg->m_sample->document());
        // A cursor reports the format of the character before it, so position 1 asks for that of
        // the first letter.
        cursor.setPosition(1);
        // The chosen size is 20 by now, so the 14 shows that the sample keeps its own size.
        QCOMPARE(cursor.charFormat().font().pointSize(), 14);
        QVERIFY(dlg->m_sample->isReadOnly());
    }

    void textFontKeepsTenFields()
    {
        // A font with a style name would be written with an eleventh field.
        QFont styled = QFont(QStringLiteral("Liberation Sans"), 12);
        styled.setStyleName(QStringLiteral("Bold"));
        // Makes sure the font going in really has the extra field; otherwise the count of ten
        // below would prove nothing.
        QCOMPARE(fieldCount(styled), 11);
        CTextDlgWin win(m_file.data(), m_settings.data(), nullptr);
        win.m_dlg->SetFont(styled);
        win.m_dlg->OnOk();
        const QFont font = win.m_dlg->GetFont();
        QCOMPARE(fieldCount(font), 10);
        QVERIFY(font.styleName().isEmpty());
        QCOMPARE(font.family(), QStringLiteral("Liberation Sans"));
    }

    // ---- Colour dialog ----

    void colorConstruction()
    {
        // The second argument chooses the kind of dialog: true for a colour alone, false for a
        // background with picture controls.
        CColorDialog dlg(m_settings.data(), true, nullptr);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Select Color"));
        QCOMPARE(dlg.size(), QSize(465, 325));
        QCOMPARE(dlg.minimumSize(), QSize(465, 325));
        QCOMPARE(dlg.maximumSize(), QSize(465, 325));
        QCOMPARE(dlg.m_hue, 179);
        QCOMPARE(dlg.m_sat, 127);
        QCOMPARE(dlg.m_val, 127);
        QCOMPARE(dlg.m_hueBox->value(), 179);
        // The expected value is computed by QColor too, so that rounding in the conversion cannot
        // make a difference.
        QCOMPARE(dlg.m_redBox->value(), QColor::fromHsv(179, 127, 127).red());
        // 255 means that nothing was chosen. It stays until OK or a handed-over background sets
        // another mode.
        QCOMPARE(dlg.m_background.mode, quint8(255));
        // Eight columns of six cells. A cell's index is column * 6 + row, both counted from 0, so
        // 6 * 6 + 4 = 40 is the fifth cell of the seventh column.
        QCOMPARE(dlg.m_basicCells.size(), 48);
        // Column by column, top to bottom; 400040 stands twice in column 7.
        QCOMPARE(dlg.m_basicCells.at(0)->m_rgb, 0xFFFF8080u);
        QCOMPARE(dlg.m_basicCells.at(1)->m_rgb, 0xFFFF0000u);
        QCOMPARE(dlg.m_basicCells.at(6)->m_rgb, 0xFFFFFF80u);
        QCOMPARE(dlg.m_basicCells.at(6 * 6 + 4)->m_rgb, 0xFF400040u);
        QCOMPARE(dlg.m_basicCells.at(6 * 6 + 5)->m_rgb, 0xFF400040u);
        // Cell 6 heads the second column: one step of 26 from x = 9 gives 35, and y is still 25.
        QCOMPARE(dlg.m_basicCells.at(6)->geometry(), QRect(35, 25, 19, 16));
        // Cell 47 is the last one: x = 9 + 26 * 7 = 191 and y = 25 + 22 * 5 = 135.
        QCOMPARE(dlg.m_basicCells.at(47)->geometry(), QRect(9 + 26 * 7, 25 + 22 * 5, 19, 16));
        QVERIFY(dlg.m_basicCells.at(1)->styleSheet().startsWith("background-color : rgb(255, 0, 0); border-width: 1px;"));
        // Colour only: the picture controls are hidden; "Fit Size" stays selected.
        QVERIFY(!dlg.m_addImage->isVisibleTo(&dlg));
        QVERIFY(!dlg.m_previewBox->isVisibleTo(&dlg));
        QVERIFY(dlg.m_fitSize->isChecked());

        CColorDialog ground(m_settings.data(), false, nullptr);
        QCOMPARE(ground.windowTitle(), QStringLiteral("Background"));
        QVERIFY(ground.m_addImage->isVisibleTo(&ground));
        QVERIFY(!ground.m_addImage->isChecked());
        QVERIFY(ground.m_addImage->isEnabled());
        // The list type is spelled out because the members are pointers to different classes, from
        // which no common type can be deduced.
        for (QWidget *w : std::initializer_list<QWidget *>{ground.m_previewCaption, ground.m_previewBox,
                                                          ground.m_openImage, ground.m_oneToOne, ground.m_fitSize})
            QVERIFY(!w->isEnabled());
        // Ticking the box is what enables the controls that were disabled above.
        ground.m_addImage->click();
        QVERIFY(ground.m_openImage->isEnabled());
        QVERIFY(ground.m_fitSize->isEnabled());
    }

    void colorResults()
    {
        // Colour only: OK gives mode 4 and the colour, Cancel 255.
        CColorDialog ok(m_settings.data(), true, nullptr);
        // The tests call slotUpdate after slotSetColor, before they read the fields or results.
        ok.slotSetColor(QColor(0x80, 0x80, 0xFF));
        ok.slotUpdate();
        ok.slotOk();
        QCOMPARE(ok.m_background.mode, quint8(4));
        QCOMPARE(ok.m_background.color, QColor(0x80, 0x80, 0xFF));
        // The result is opaque, whatever the picker works with inside.
        QCOMPARE(ok.m_background.color.alpha(), 255);

        CColorDialog cancel(m_settings.data(), true, nullptr);
        cancel.slotSetColor(QColor(Qt::red));
        cancel.slotUpdate();
        cancel.slotCancel();
        QCOMPARE(cancel.m_background.mode, quint8(255));
    }

    void colorCloseBoxCountsAsCancel()
    {
        // Closed through the frame: the construction result (no colour).
        CColorDialog dlg(m_settings.data(), true, nullptr);
        // A colour is set first, so that the 255 below shows that closing discards a real choice.
        dlg.slotSetColor(QColor(Qt::blue));
        dlg.slotUpdate();
        CModalDriver driver;
        driver.close(QStringLiteral("Select Color"));
        driver.start();
        dlg.exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("\n")));
        QCOMPARE(dlg.m_background.mode, quint8(255));

        // Also after a background was handed over with a mode of its own.
        CColorDialog ground(m_settings.data(), false, nullptr);
        // Filled with a mode and a picture, so that the dialog starts from something other than
        // its construction state.
        background bg;
        bg.color = QColor(Qt::green);
        bg.mode = 2;
        // The pixels are left unfilled, since this test reads only the mode.
        bg.image = QImage(20, 20, QImage::Format_RGB32);
        ground.slotSetGround(bg);
        // The dialog has taken over the mode at this point, so the 255 after exec() must come from
        // closing it.
        QCOMPARE(ground.m_background.mode, quint8(2));
        CModalDriver driver2;
        // Escape closes this dialog, whereas the text-style dialog stays open on it.
        driver2.key(Qt::Key_Escape, QStringLiteral("Background"));
        driver2.start();
        ground.exec();
        QVERIFY2(driver2.errors().isEmpty(), qPrintable(driver2.errors().join("\n")));
        QCOMPARE(ground.m_background.mode, quint8(255));
    }

    void colorOkThroughButton()
    {
        CColorDialog dlg(m_settings.data(), true, nullptr);
        dlg.slotSetColor(QColor(Qt::black));
        dlg.slotUpdate();
        CModalDriver driver;
        // Raising only green from black gives pure green. The cast relies on the driver passing
        // the window with this title, which is the dialog itself.
        driver.act([](QWidget *w) { static_cast<CColorDialog *>(w)->m_greenBox->setValue(255); },
                   QStringLiteral("Select Color"))
            .click(QStringLiteral("OK"), QStringLiteral("Select Color"));
        driver.start();
        dlg.exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("\n")));
        QCOMPARE(dlg.m_background.mode, quint8(4));
        QCOMPARE(dlg.m_background.color, QColor(0, 255, 0));
    }

    void colorGreysAndInvalid()
    {
        CColorDialog dlg(m_settings.data(), true, nullptr);
        dlg.slotSetColor(QColor(0x80, 0x80, 0x80));
        dlg.slotUpdate();
        // Qt gives greys a hue of -1, and the dialog keeps it, while the number field shows 0.
        QCOMPARE(dlg.m_hue, -1);
        QCOMPARE(dlg.m_hueBox->value(), 0);
        QCOMPARE(dlg.m_hue, -1); // showing 0 does not change it
        dlg.slotOk();
        // OK has to build the colour from hue -1 and still return the same grey.
        QCOMPARE(dlg.m_background.color, QColor(0x80, 0x80, 0x80));

        CColorDialog invalid(m_settings.data(), true, nullptr);
        invalid.slotSetColor(QColor(QString()));
        invalid.slotUpdate();
        // An invalid colour becomes black with hue 0, not with the -1 that a real grey gets.
        QCOMPARE(invalid.m_hue, 0);
        QCOMPARE(invalid.m_sat, 0);
        QCOMPARE(invalid.m_val, 0);
        invalid.slotOk();
        QCOMPARE(invalid.m_background.color, QColor(Qt::black));
    }

    void colorNumberFields()
    {
        CColorDialog dlg(m_settings.data(), true, nullptr);
        dlg.slotSetColor(QColor(Qt::black));
        dlg.slotUpdate();
        // From black this gives RGB (255, 0, 0), which is HSV (0, 255, 255); all three HSV fields
        // must follow.
        dlg.m_redBox->setValue(255);
        QCOMPARE(dlg.m_hue, 0);
        QCOMPARE(dlg.m_sat, 255);
        QCOMPARE(dlg.m_val, 255);
        QCOMPARE(dlg.m_hueBox->value(), 0);
        QCOMPARE(dlg.m_satBox->value(), 255);
        QCOMPARE(dlg.m_valBox->value(), 255);
        QCOMPARE(dlg.m_redBox->value(), 255);

        // HSV fields feed the RGB fields, not back again.
        dlg.m_hueBox->setValue(120);
        // With saturation and value still at 255, hue 120 is pure green, as the RGB fields must
        // then show.
        QCOMPARE(dlg.m_hue, 120);
        QCOMPARE(dlg.m_redBox->value(), 0);
        QCOMPARE(dlg.m_greenBox->value(), 255);
        QCOMPARE(dlg.m_blueBox->value(), 0);
        QCOMPARE(dlg.m_hueBox->value(), 120);
        // A grey typed in RGB shows hue 0 but keeps -1.
        dlg.m_greenBox->setValue(0);
        dlg.m_redBox->setValue(0);
        QCOMPARE(dlg.m_hue, -1);
        QCOMPARE(dlg.m_hueBox->value(), 0);
    }

    void colorSpectrumPicks_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("sat");
        QTest::newRow("top left") << QPoint(0, 0) << 0 << 255;
        // Fits 189 * 360 / 190 = 358 for the hue and 255 - 10 * 255 / 186 = 241 for the
        // saturation, both without fractions.
        QTest::newRow("rightmost column") << QPoint(189, 10) << 358 << 241;
        // Right of the picture the hue ends at 359, one more than its last column gives.
        QTest::newRow("right of it") << QPoint(250, 10) << 359 << 241;
        // Column 100 gives 100 * 360 / 190 = 189, and the last row gives saturation 0, as does any
        // position below it.
        QTest::newRow("bottom row") << QPoint(100, 186) << 189 << 0;
        QTest::newRow("below") << QPoint(100, 400) << 189 << 0;
        QTest::newRow("left and above") << QPoint(-30, -30) << 0 << 255;
    }

    void colorSpectrumPicks()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, hue);
        QFETCH(int, sat);
        CColorDialog dlg(m_settings.data(), true, nullptr);
        // Hue 10 and saturation 20 occur in no row of the table, so values left unchanged would
        // show. Value 200 must survive the pick.
        dlg.slotSetColor(QColor::fromHsv(10, 20, 200));
        dlg.slotUpdate();
        press(dlg.m_spectrumLabel, pos);
        QCOMPARE(dlg.m_hue, hue);
        QCOMPARE(dlg.m_sat, sat);
        QCOMPARE(dlg.m_val, 200);
        QCOMPARE(dlg.m_hueBox->value(), hue);
        QCOMPARE(dlg.m_satBox->value(), sat);
        QCOMPARE(dlg.m_redBox->value(), QColor::fromHsv(hue, sat, 200).red());
        // Dragging on from there keeps picking; a release ends it.
        QMouseEvent move(QEvent::MouseMove, QPoint(0, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.m_spectrumLabel, &move);
        QCOMPARE(dlg.m_hue, 0);
        QMouseEvent release(QEvent::MouseButtonRelease, QPoint(0, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.m_spectrumLabel, &release);
        // Position (100, 100) would give hue 189 if picking went on; after the release the hue
        // must stay 0.
        QMouseEvent move2(QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.m_spectrumLabel, &move2);
        QCOMPARE(dlg.m_hue, 0);
    }

    void colorValueStripAndBasicCells()
    {
        CColorDialog dlg(m_settings.data(), true, nullptr);
        dlg.slotSetColor(QColor::fromHsv(200, 100, 50));
        dlg.slotUpdate();
        // The strip runs from 255 at the top to 0 at row 186. Positions below it count as the last
        // row, and the column does not matter.
        press(dlg.m_valueLabel, QPoint(5, 0));
        QCOMPARE(dlg.m_val, 255);
        // Picking on the strip changes the value only.
        QCOMPARE(dlg.m_hue, 200);
        press(dlg.m_valueLabel, QPoint(5, 186));
        QCOMPARE(dlg.m_val, 0);
        press(dlg.m_valueLabel, QPoint(5, 500));
        QCOMPARE(dlg.m_val, 0);
        QCOMPARE(dlg.m_valBox->value(), 0);

        // Row 6, column 8: white.
        CModLabel *white = dlg.m_basicCells.at(7 * 6 + 5);
        // Sends a press and a release, unlike press().
        QTest::mouseClick(white, Qt::LeftButton);
        // White has no hue, so picking it replaces the 200 with -1.
        QCOMPARE(dlg.m_hue, -1);
        QCOMPARE(dlg.m_sat, 0);
        QCOMPARE(dlg.m_val, 255);
        QCOMPARE(dlg.m_redBox->value(), 255);
        // Row 2, column 1: red.
        QTest::mouseClick(dlg.m_basicCells.at(1), Qt::LeftButton);
        QCOMPARE(dlg.m_hue, 0);
        QCOMPARE(dlg.m_sat, 255);
        QCOMPARE(dlg.m_val, 255);
        dlg.slotOk();
        QCOMPARE(dlg.m_background.color, QColor(Qt::red));
    }

    void colorPictures()
    {
        CColorDialog dlg(m_settings.data(), true, nullptr);
        QCOMPARE(dlg.m_spectrum.size(), QSize(190, 187));
        // Hue across, saturation and value falling downwards.
        const QColor topLeft = dlg.m_spectrum.pixelColor(0, 0);
        // Limits and not exact numbers, because the picture starts at half value range or above
        // only as its pixels say; close to pure red is enough.
        QVERIFY(topLeft.red() > 240 && topLeft.green() < 10 && topLeft.blue() < 10);
        // The last column stands for hue 358; one degree is allowed for rounding through RGB.
        QVERIFY(dlg.m_spectrum.pixelColor(189, 0).hue() >= 357);
        const QColor bottom = dlg.m_spectrum.pixelColor(95, 186);
        QCOMPARE(bottom.saturation(), 0);
        QCOMPARE(bottom.value(), 127);
        // Value marker: a solid triangle pointing left at (1, 10).
        const QImage &marker = dlg.m_valueMarker;
        QCOMPARE(marker.size(), QSize(10, 20));
        QCOMPARE(qAlpha(marker.pixel(0, 10)), 0);
        // The triangle widens by one row up and down per column: row 10 alone at x = 1, rows 8 to
        // 12 at x = 3, rows 2 to 18 at x = 9. The pairs of pixels here test both sides of that
        // edge.
        QCOMPARE(qAlpha(marker.pixel(1, 10)), 255);
        QCOMPARE(qAlpha(marker.pixel(9, 2)), 255);
        QCOMPARE(qAlpha(marker.pixel(9, 1)), 0);
        QCOMPARE(qAlpha(marker.pixel(3, 12)), 255);
        QCOMPARE(qAlpha(marker.pixel(3, 13)), 0);
        // Cross-hair: four arms of 3 x 5 around an open centre.
        const QImage &cross = dlg.m_crossHair;
        QCOMPARE(cross.size(), QSize(19, 19));
        int black = 0;
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 19; ++x)
                black += qAlpha(cross.pixel(x, y)) ? 1 : 0;
        // Counts every pixel that is not transparent: 4 arms of 15 make 60, so a filled centre or
        // overlapping arms would change the sum.
        QCOMPARE(black, 4 * 15);
        QCOMPARE(qAlpha(cross.pixel(9, 9)), 0);
        // The upper arm takes x 8 to 10 and y 0 to 4, so (9, 0) is drawn and (9, 5) is already
        // open. (0, 8) and (18, 10) are corners of the left and right arms.
        QCOMPARE(qAlpha(cross.pixel(9, 0)), 255);
        QCOMPARE(qAlpha(cross.pixel(0, 8)), 255);
        QCOMPARE(qAlpha(cross.pixel(9, 5)), 0);
        QCOMPARE(qAlpha(cross.pixel(18, 10)), 255);

        // The swatch shows the current colour; a grey puts the cross-hair
        // centre on the spectrum's left edge.
        dlg.slotSetColor(QColor(Qt::white));
        // White has saturation 0, so the centre falls on the bottom row, 186. The cross-hair
        // reaches 9 pixels up from there, to row 177, where the upper arm begins.
        dlg.slotUpdate();
        const QImage swatch = dlg.m_swatch->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(swatch.pixelColor(10, 40), QColor(Qt::white));
        const QImage spectrum = dlg.m_spectrumLabel->pixmap(Qt::ReturnByValue).toImage();
        // The upper arm stands at x -1..1, y 177..181.
        QCOMPARE(spectrum.pixel(0, 179), qRgb(0, 0, 0));
        // Two rows above the arm, so the spectrum itself must show here.
        QVERIFY(spectrum.pixel(0, 175) != qRgb(0, 0, 0));
        pkSaveShot(&dlg, QStringLiteral("colordialog.png"));
    }

    void colorBackgroundRecord()
    {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);

        // Mode 2 with a picture: ticked, "Fit Size", stretched in the preview.
        CColorDialog two(m_settings.data(), false, nullptr);
        background bg;
        bg.color = QColor(Qt::yellow);
        bg.image = picture;
        bg.mode = 2;
        two.slotSetGround(bg);
        QVERIFY(two.m_addImage->isChecked());
        QVERIFY(two.m_fitSize->isChecked());
        QVERIFY(two.m_openImage->isEnabled());
        // The picture is 40 x 30, so equal sizes mean that it was stretched to the whole box,
        // without regard to its shape.
        QCOMPARE(two.m_previewBox->pixmap(Qt::ReturnByValue).size(), two.m_previewBox->size());
        // Yellow has full value, which shows that the colour reached the number fields along with
        // the picture.
        QCOMPARE(two.m_valBox->value(), 255);
        two.slotOk();
        QCOMPARE(two.m_background.mode, quint8(2));
        QCOMPARE(two.m_background.image, picture);
        QCOMPARE(two.m_background.color, QColor(Qt::yellow));

        // Mode 4 with a picture: not ticked, picture held and shown, mode kept.
        CColorDialog four(m_settings.data(), false, nullptr);
        // The record is used again with its colour and picture; only the mode changes.
        bg.mode = 4;
        four.slotSetGround(bg);
        QVERIFY(!four.m_addImage->isChecked());
        QVERIFY(four.m_fitSize->isChecked());
        QVERIFY(!four.m_previewBox->isEnabled());
        // The preview is disabled but still shows the picture, so ticking the box later has
        // something to work with.
        QVERIFY(!four.m_previewBox->pixmap(Qt::ReturnByValue).isNull());
        four.slotOk();
        QCOMPARE(four.m_background.mode, quint8(4));
        QCOMPARE(four.m_background.image, picture);

        // Mode 1: ticked, "1:1", natural size.
        CColorDialog one(m_settings.data(), false, nullptr);
        bg.mode = 1;
        one.slotSetGround(bg);
        QVERIFY(one.m_addImage->isChecked());
        QVERIFY(one.m_oneToOne->isChecked());
        // At "1:1" the pixmap keeps the picture's own size, where mode 2 filled the box.
        QCOMPARE(one.m_previewBox->pixmap(Qt::ReturnByValue).size(), QSize(40, 30));
        one.m_addImage->click(); // untick: colour only, placement kept
        one.slotOk();
        // Unticking turns mode 1 into 3, the colour-only mode that remembers "1:1"; mode 4 is the
        // one that goes with "Fit Size".
        QCOMPARE(one.m_background.mode, quint8(3));

        // A null picture restores nothing, whatever the mode.
        CColorDialog none(m_settings.data(), false, nullptr);
        background empty;
        // Mode 1 asks for "1:1", but without a picture the dialog stays on "Fit Size", so OK gives
        // 4 and not 3.
        empty.mode = 1;
        empty.color = QColor(Qt::red);
        none.slotSetGround(empty);
        QVERIFY(!none.m_addImage->isChecked());
        QVERIFY(none.m_fitSize->isChecked());
        none.slotOk();
        QCOMPARE(none.m_background.mode, quint8(4));
    }

    void colorPictureFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString wide = writePicture(dir, "wide.png", 2000, 500);
        const QString tiny = writePicture(dir, "tiny.png", 4, 2);
        const QString broken = dir.filePath("broken.png");
        const QString huge = writeHugeHeader(dir, 20000, 20000);
        // Proves that the header can be read, so the later refusal is due to the claimed size of
        // 400 megapixels and not to an unreadable header.
        QCOMPARE(QImageReader(huge).size(), QSize(20000, 20000));
        {
            // The inner block closes the file before the dialog tries to read it.
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }

        CColorDialog dlg(m_settings.data(), false, nullptr);
        dlg.m_imageFolder = dir.path();
        dlg.m_addImage->click();
        // One entry is used up by each slotLoadImage call, in this order. The empty entry stands
        // for a chooser closed without a file.
        CUiSeam::setScriptedPaths({{wide}, {tiny}, {}, {broken}, {wide}, {huge}});
        dlg.slotLoadImage();
        // A width of 2000 is brought down to 1024, and the height by the same factor from 500 to
        // 256.
        QCOMPARE(dlg.m_background.image.size(), QSize(1024, 256));
        const QList<CUiSeam::sCall> calls = CUiSeam::calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).caption, QStringLiteral("Open File"));
        QCOMPARE(calls.at(0).dir, dir.path());
        QCOMPARE(calls.at(0).filter, QStringLiteral("Image Files (*.png *.jpg *.jpeg *.tiff *.tif *.bmp)"));
        dlg.slotLoadImage();
        // A very small picture is enlarged instead, here from 4 x 2 to twice its size.
        QCOMPARE(dlg.m_background.image.size(), QSize(8, 4));
        // No file chosen: nothing changes.
        dlg.slotLoadImage();
        QCOMPARE(dlg.m_background.image.size(), QSize(8, 4));
        // An unreadable file says so and keeps the picture chosen before.
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        dlg.slotLoadImage();
        QCOMPARE(dlg.m_background.image.size(), QSize(8, 4));
        // A picture above 100 megapixels is not decoded at all.
        dlg.slotLoadImage();
        // A good file still loads after a failed one. It also changes the size from 8 x 4, so the
        // next check shows which picture was kept.
        QCOMPARE(dlg.m_background.image.size(), QSize(1024, 256));
        dlg.slotLoadImage();
        QCOMPARE(dlg.m_background.image.size(), QSize(1024, 256));
        QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).text, QStringLiteral("Can't open file!"));
        // Both answers were used, so each failure opened exactly one box.
        QCOMPARE(CInfoDlgWin::pendingAnswers(), 0);

        // Ticked without a picture, OK warns and stays open.
        CColorDialog fresh(m_settings.data(), false, nullptr);
        fresh.m_addImage->click();
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        fresh.slotOk();
        asked = CInfoDlgWin::askedBoxes();
        // One box and not three: setting new answers also starts a new record of boxes.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).title, QStringLiteral("Warning"));
        QCOMPARE(asked.at(0).text, QStringLiteral("Image not selected"));
        // The refused OK leaves mode 0, neither a usable choice nor the 255 of a cancelled dialog.
        QCOMPARE(fresh.m_background.mode, quint8(0));
        // 0 is QDialog::Rejected, so the dialog was not accepted.
        QCOMPARE(fresh.result(), 0);
        // Unticked, OK is fine without a picture.
        fresh.m_addImage->click();
        fresh.slotOk();
        QCOMPARE(fresh.m_background.mode, quint8(4));
    }
};

PK_TEST_MAIN(TestTextColorDlg)
#include "tst_textcolordlg.moc"
