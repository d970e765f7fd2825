// Camera capture through the bridge with a fake camera service: the device
// list ("none" first), every third frame, capture at full size, stopping and
// restarting, barcodes found in the scan area only (EAN-13 drawn from the
// standard's tables by a Python fixture, QR codes by qrencode, noisy, blurred
// and turned copies by ImageMagick), the last of two codes, and widgets
// deleted while frames stream in from another thread.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <atomic>

#include "settings/appsettings.h"
#include "pictures/camscanwidget.h"
#include "pictures/cameralayer.h"
#include "pictures/camwidget.h"
#include "pictures/capturebridge.h"
#include "fakeframesource.h"
#include "testenv.h"

namespace {

const char kEan[] = "4006381333931";
const char kQrText[] = "PK-QR-42";

// Warnings logged while a test runs.
QStringList g_log;
QtMessageHandler g_previous = nullptr;
void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg)
        g_log << text;
    if (g_previous)
        g_previous(type, context, text);
}

QImage solid(QColor colour, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A white frame with pictures placed at the given points.
QImage frameWith(QSize size, const QList<QPair<QImage, QPoint>> &placed)
{
    QImage frame(size, QImage::Format_ARGB32);
    frame.fill(Qt::white);
    QPainter painter(&frame);
    for (const auto &item : placed)
        painter.drawImage(item.second, item.first);
    return frame;
}

QString run(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForFinished(pkWorkCeilingMs()) && process.exitStatus() == QProcess::NormalExit
          && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

class TestCamera : public QObject
{
    Q_OBJECT
private:
    CAppSettings *m_settings = nullptr;
    CFakeFrameSource *m_fake = nullptr;
    QTemporaryDir m_dir;
    QImage m_ean; // the barcode alone, 2 pixels a module
    QImage m_qr;  // null when qrencode is missing

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QImage *>("QImage*");
        g_previous = qInstallMessageHandler(keepLog);
        QVERIFY(m_dir.isValid());
        bool ok = false;
        const QString png = m_dir.filePath("ean.png");
        const QString digits = run("python3", {QStringLiteral(PK_TESTS_SOURCE_DIR) + "/fixtures/tst_camera_ean13.py",
                                               "400638133393", png, "2", "80"}, &ok);
        QVERIFY2(ok, "the EAN-13 fixture script failed");
        QCOMPARE(digits.trimmed(), QString(kEan));
        m_ean = QImage(png);
        QVERIFY(!m_ean.isNull());
        if (!QStandardPaths::findExecutable("qrencode").isEmpty()) {
            const QString qr = m_dir.filePath("qr.png");
            run("qrencode", {"-o", qr, "-s", "4", "-m", "2", kQrText}, &ok);
            if (ok)
                m_qr = QImage(qr);
        }
    }
    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previous);
    }
    void init()
    {
        g_log.clear();
        m_settings = new CAppSettings(nullptr);
        m_fake = new CFakeFrameSource;
        m_fake->devices = QStringList{"Fake Cam A", "Fake Cam B"};
        setCaptureSource(m_fake);
    }
    void cleanup()
    {
        setCaptureSource(nullptr);
        delete m_fake;
        delete m_settings;
        m_fake = nullptr;
        m_settings = nullptr;
    }

    void deviceLists()
    {
        CCamWidget photo(m_settings, nullptr);
        QCOMPARE(photo.cameraList->count(), 3);
        QCOMPARE(photo.cameraList->itemText(0), QStringLiteral("none"));
        QCOMPARE(photo.cameraList->itemText(1), QStringLiteral("Fake Cam A"));
        QCOMPARE(photo.cameraList->itemText(2), QStringLiteral("Fake Cam B"));
        QCOMPARE(photo.cameraList->currentIndex(), 1);
        QVERIFY(!photo.running);
        QCOMPARE(m_fake->startCount(), 0); // choosing entry 1 started nothing

        CCamScanWidget scanner(m_settings, nullptr);
        QCOMPARE(scanner.cameraList->count(), 3);
        QCOMPARE(scanner.cameraList->currentIndex(), 1);
        QVERIFY(scanner.mirrorBox->isChecked());
        QCOMPARE(m_fake->startCount(), 0);

        // Choosing the second camera starts it (device 1).
        scanner.cameraList->setCurrentIndex(2);
        QVERIFY(scanner.running);
        QCOMPARE(m_fake->lastIndex(), 1);
        QVERIFY(m_fake->isRunning());

        m_fake->devices.clear();
        CCamWidget none(m_settings, nullptr);
        QCOMPARE(none.cameraList->count(), 1);
        QCOMPARE(none.cameraList->currentIndex(), 0);
        m_fake->queryFails = true;
        QCOMPARE(initCapture(CaptureToPhoto, nullptr), 1);
        QVERIFY(getDevicesName().isEmpty());
        CCamScanWidget failed(m_settings, nullptr);
        QCOMPARE(failed.cameraList->count(), 1);
    }

    // This machine's own cameras (none here): "none" and nothing else works.
    void systemCameras()
    {
        setCaptureSource(nullptr);
        QStringList names;
        QVERIFY2(captureSource(), qPrintable(CCameraLayer::error()));
        QVERIFY(captureSource()->listDevices(names));
        const int cameras = names.size();
        CCamWidget photo(m_settings, nullptr);
        QCOMPARE(photo.cameraList->count(), cameras + 1);
        QCOMPARE(photo.cameraList->itemText(0), QStringLiteral("none"));
        if (cameras == 0) {
            // Nothing to switch on or capture from: the buttons are off.
            QVERIFY(!photo.onButton->isEnabled());
            QVERIFY(!photo.offButton->isEnabled());
            QVERIFY(!photo.captureButton->isEnabled());
            photo.OnStartCam();
            QVERIFY(!photo.running);
            QCOMPARE(camStart(0), 1);
            photo.OnCaptureCam();
        }
    }

    void startingAndLogging()
    {
        initCapture(CaptureToPhoto, nullptr);
        stopCam(); // nothing runs: nothing happens
        g_log.clear();
        QCOMPARE(camStart(2), 1); // index equal to the count
        QCOMPARE(camStart(-1), 1);
        QVERIFY(g_log.isEmpty());
        QCOMPARE(m_fake->startCount(), 0);

        m_fake->brokenDevices = {1};
        QCOMPARE(camStart(1), 1);
        QCOMPARE(g_log.size(), 1);
        QVERIFY(g_log.at(0).startsWith("[error] "));
        QVERIFY(!m_fake->isRunning());

        QCOMPARE(camStart(0), 0);
        QVERIFY(m_fake->isRunning());
        // A new start stops the running session first.
        const int stops = m_fake->stopCount();
        QCOMPARE(camStart(0), 0);
        QCOMPARE(m_fake->stopCount(), stops + 1);
        QVERIFY(m_fake->isRunning());
        stopCam();
        QVERIFY(!m_fake->isRunning());
        QCOMPARE(g_log.size(), 1);
    }

    // On needs a chosen camera; Off and Capture a running one.
    void buttonsFollowTheCamera()
    {
        CCamWidget photo(m_settings, nullptr);
        QVERIFY(photo.onButton->isEnabled());
        QVERIFY(!photo.offButton->isEnabled());
        QVERIFY(!photo.captureButton->isEnabled());
        photo.onButton->click();
        QVERIFY(photo.running);
        QVERIFY(photo.offButton->isEnabled());
        QVERIFY(photo.captureButton->isEnabled());
        photo.offButton->click();
        QVERIFY(!photo.captureButton->isEnabled());
        photo.cameraList->setCurrentIndex(0);
        QVERIFY(!photo.onButton->isEnabled());

        // A camera that does not start leaves nothing to capture from.
        m_fake->brokenDevices = {1};
        photo.cameraList->setCurrentIndex(2);
        QVERIFY(!photo.running);
        QVERIFY(!photo.captureButton->isEnabled());
        QVERIFY(photo.onButton->isEnabled());
    }

    void everyThirdFrame()
    {
        CCamWidget photo(m_settings, nullptr);
        QSignalSpy frames(&photo, &CCamWidget::getFrameEvent);
        photo.OnStartCam();
        QVERIFY(photo.running);
        QVERIFY(m_fake->isRunning());
        QCOMPARE(m_fake->lastIndex(), 0);
        for (int i = 1; i <= 7; ++i)
            QVERIFY(m_fake->push(solid(QColor(i * 30, 0, 0))));
        QCOMPARE(frames.size(), 2);
        const QImage third = frames.at(0).at(0).value<QImage>();
        QCOMPARE(third.format(), QImage::Format_ARGB32);
        QCOMPARE(qRed(third.pixel(5, 5)), 90);
        QCOMPARE(qRed(frames.at(1).at(0).value<QImage>().pixel(5, 5)), 180);

        // Stopped: nothing arrives; a new start counts from 0 again.
        photo.OnStopCam();
        QVERIFY(!m_fake->push(solid(Qt::blue)));
        photo.OnStartCam();
        m_fake->push(solid(Qt::blue));
        m_fake->push(solid(Qt::blue));
        QCOMPARE(frames.size(), 2);
        m_fake->push(solid(Qt::green));
        QCOMPARE(frames.size(), 3);

        // Frames that come while the widget is busy are dropped.
        photo.busy = true;
        for (int i = 0; i < 3; ++i)
            m_fake->push(solid(Qt::green));
        QCOMPARE(frames.size(), 3);
        photo.busy = false;
    }

    // The photo goes to the widget built or started last.
    void oneReceiver()
    {
        CCamWidget photo(m_settings, nullptr);
        CCamScanWidget scanner(m_settings, nullptr);
        QSignalSpy photoFrames(&photo, &CCamWidget::getFrameEvent);
        QSignalSpy scanFrames(&scanner, &CCamScanWidget::getFrameEvent);
        photo.OnStartCam();
        for (int i = 0; i < 3; ++i)
            m_fake->push(solid(Qt::red));
        QCOMPARE(photoFrames.size(), 1);
        QCOMPARE(scanFrames.size(), 0);
        scanner.OnStartCam();
        for (int i = 0; i < 3; ++i)
            m_fake->push(solid(Qt::red));
        QCOMPARE(photoFrames.size(), 1);
        QCOMPARE(scanFrames.size(), 1);
    }

    void captureAtFullSize()
    {
        CCamWidget photo(m_settings, nullptr);
        QSignalSpy captured(&photo, &CCamWidget::imageCaptured);
        photo.OnCaptureCam();
        QCOMPARE(captured.size(), 0); // not running

        photo.OnStartCam();
        photo.OnCaptureCam();
        QCOMPARE(captured.size(), 1);
        QScopedPointer<QImage> blank(captured.takeFirst().at(0).value<QImage *>());
        QCOMPARE(blank->size(), QSize(320, 240));
        QCOMPARE(blank->pixel(100, 100), qRgb(255, 255, 255));

        QImage big(1280, 720, QImage::Format_RGB32);
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x)
                big.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        for (int i = 0; i < 3; ++i)
            m_fake->push(big);
        PK_TRY_COMPARE(photo.lastFrame.size(), QSize(1280, 720));
        QCOMPARE(photo.preview->pixmap(Qt::ReturnByValue).size(), QSize(320, 180));
        photo.OnCaptureCam();
        QCOMPARE(captured.size(), 1);
        QScopedPointer<QImage> picture(captured.takeFirst().at(0).value<QImage *>());
        QCOMPARE(picture->size(), QSize(1280, 720));
        QCOMPARE(picture->convertToFormat(QImage::Format_RGB32), big);

        // After a stop the white frame keeps the last size.
        photo.OnStopCam();
        photo.OnStartCam();
        photo.OnCaptureCam();
        QScopedPointer<QImage> white(captured.takeFirst().at(0).value<QImage *>());
        QCOMPARE(white->size(), QSize(1280, 720));
        QCOMPARE(white->pixel(5, 5), qRgb(255, 255, 255));
    }

    void choosingNoneStops()
    {
        CCamWidget photo(m_settings, nullptr);
        photo.OnStartCam();
        for (int i = 0; i < 3; ++i)
            m_fake->push(solid(Qt::red));
        PK_TRY_COMPARE(photo.lastFrame.pixel(1, 1), qRgb(255, 0, 0));
        photo.cameraList->setCurrentIndex(0);
        QVERIFY(!photo.running);
        QVERIFY(!m_fake->isRunning());
        QCOMPARE(photo.lastFrame.pixel(1, 1), qRgb(255, 255, 255));
        QCOMPARE(photo.preview->pixmap(Qt::ReturnByValue).toImage().pixel(1, 1), qRgb(255, 255, 255));
    }

    void scanArea_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("area");
        QTest::newRow("640x480") << QSize(640, 480) << QRect(160, 120, 320, 240);
        QTest::newRow("1280x720") << QSize(1280, 720) << QRect(320, 180, 640, 360);
        QTest::newRow("320x240") << QSize(320, 240) << QRect(80, 60, 160, 120);
        QTest::newRow("odd 641x481") << QSize(641, 481) << QRect(160, 120, 320, 240);
        QTest::newRow("2x2") << QSize(2, 2) << QRect(0, 0, 1, 1);
        QTest::newRow("1x1 has none") << QSize(1, 1) << QRect();
        QTest::newRow("1 high has none") << QSize(640, 1) << QRect();
    }
    void scanArea()
    {
        QFETCH(QSize, frame);
        QFETCH(QRect, area);
        QCOMPARE(CCamScanWidget::scanArea(frame.width(), frame.height()), area);
    }

    // A code in the centre is emitted through the whole pipeline; the same
    // code outside the centre is not; the mirror changes only the preview.
    void barcodeInTheScanArea_data()
    {
        QTest::addColumn<QPoint>("where");
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<bool>("found");
        QTest::newRow("centre") << QPoint(207, 190) << true << true;
        QTest::newRow("centre, no mirror") << QPoint(207, 190) << false << true;
        QTest::newRow("top left") << QPoint(5, 5) << true << false;
        QTest::newRow("bottom right") << QPoint(410, 375) << true << false;
    }
    void barcodeInTheScanArea()
    {
        QFETCH(QPoint, where);
        QFETCH(bool, mirror);
        QFETCH(bool, found);
        CCamScanWidget scanner(m_settings, nullptr);
        scanner.mirrorBox->setChecked(mirror);
        QSignalSpy codes(&scanner, &CCamScanWidget::codeReady);
        scanner.OnStartCam();
        QImage frame = frameWith(QSize(640, 480), {{m_ean, where}});
        // A black block at the left edge shows which way the preview faces.
        QPainter(&frame).fillRect(0, 200, 40, 40, Qt::black);
        for (int i = 0; i < 3; ++i)
            m_fake->push(frame);
        PK_TRY_COMPARE(scanner.lastFrame, frame);
        if (found) {
            PK_TRY_COMPARE(codes.size(), 1);
            QCOMPARE(codes.at(0).at(0).toString(), QString(kEan));
        } else {
            // The frame shown was scanned in the same turn that showed it.
            QCOMPARE(codes.size(), 0);
        }
        const QImage preview = scanner.preview->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(preview.size(), QSize(320, 240));
        QCOMPARE(preview.pixel(mirror ? 310 : 10, 110), qRgb(0, 0, 0));
        QCOMPARE(preview.pixel(mirror ? 10 : 310, 110), qRgb(255, 255, 255));
        // The green brackets of the scan box.
        QCOMPARE(preview.pixel(80, 60), qRgb(0, 255, 0));
        QCOMPARE(preview.pixel(85, 190), qRgb(0, 255, 0));
    }

    void noisyBlurredAndTurned_data()
    {
        QTest::addColumn<QStringList>("operations");
        QTest::newRow("noise") << QStringList{"-attenuate", "0.4", "+noise", "Gaussian"};
        QTest::newRow("blur") << QStringList{"-blur", "0x1.0"};
        QTest::newRow("turned 6 degrees") << QStringList{"-virtual-pixel", "white", "-distort", "SRT", "6"};
        QTest::newRow("all three") << QStringList{"-blur", "0x0.8", "-virtual-pixel", "white", "-distort", "SRT", "-4",
                                                  "-attenuate", "0.3", "+noise", "Gaussian"};
    }
    void noisyBlurredAndTurned()
    {
        QFETCH(QStringList, operations);
        if (QStandardPaths::findExecutable("convert").isEmpty())
            QSKIP("ImageMagick's convert is not installed");
        const QString in = m_dir.filePath("frame.png");
        const QString out = m_dir.filePath("variant.png");
        QFile::remove(out);
        QVERIFY(frameWith(QSize(640, 480), {{m_ean, QPoint(207, 190)}}).save(in));
        bool ok = false;
        run("convert", QStringList{in} + operations + QStringList{"PNG24:" + out}, &ok);
        const QImage variant(out);
        if (!ok || variant.isNull())
            QSKIP("convert made no picture (ImageMagick missing?)");
        QCOMPARE(variant.size(), QSize(640, 480));
        CCamScanWidget scanner(m_settings, nullptr);
        QCOMPARE(scanner.scanFrame(variant), QString(kEan));
    }

    // Of two decodable codes the one zbar visits last is emitted. zbarimg,
    // given the same grey scan area, tells the order independently.
    void lastOfTwoCodesWins()
    {
        QImage second = m_qr;
        if (second.isNull()) {
            // Without qrencode: a second EAN-13.
            const QString png = m_dir.filePath("ean2.png");
            bool ok = false;
            run("python3", {QStringLiteral(PK_TESTS_SOURCE_DIR) + "/fixtures/tst_camera_ean13.py",
                            "978316148410", png, "2", "60"}, &ok);
            QVERIFY(ok);
            second = QImage(png);
        }
        // Both inside the scan area (160, 120) to (480, 360), one above the other.
        const QImage frame = frameWith(QSize(640, 480), {{m_ean, QPoint(207, 125)}, {second, QPoint(270, 240)}});
        CCamScanWidget scanner(m_settings, nullptr);
        QSignalSpy codes(&scanner, &CCamScanWidget::codeReady);
        scanner.OnStartCam();
        for (int i = 0; i < 3; ++i)
            m_fake->push(frame);
        PK_TRY_COMPARE(codes.size(), 1);
        const QString code = codes.at(0).at(0).toString();
        const QString other = m_qr.isNull() ? QStringLiteral("9783161484100") : QString(kQrText);
        QVERIFY2(code == QString(kEan) || code == other, qPrintable(code));

        if (QStandardPaths::findExecutable("zbarimg").isEmpty())
            QSKIP("zbarimg is not installed: the order was not checked");
        const QRect area = CCamScanWidget::scanArea(640, 480);
        QImage grey = frame.copy(area).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x) {
                const QRgb p = grey.pixel(x, y);
                const int g = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) >> 5;
                grey.setPixel(x, y, qRgb(g, g, g));
            }
        const QString crop = m_dir.filePath("crop.png");
        QVERIFY(grey.save(crop));
        bool ok = false;
        const QStringList found = run("zbarimg", {"--raw", "-q", crop}, &ok).split('\n', Qt::SkipEmptyParts);
        QVERIFY(ok);
        QCOMPARE(found.size(), 2);
        QCOMPARE(code, found.last());
        QVERIFY(found.first() != found.last());
    }

    // Widgets deleted while a camera streams from its own thread: after the
    // destructor no frame reaches them (the sanitizer builds watch this).
    void deleteWhileStreaming()
    {
        // Four frames: with every third one used, each comes round in turn.
        const QImage code = frameWith(QSize(640, 480), {{m_ean, QPoint(207, 190)}});
        const QList<QImage> frames{code, solid(Qt::red, QSize(320, 240)), code,
                                   solid(Qt::blue, QSize(160, 120))};
        m_fake->setStream(frames, 0);
        int shown = 0;
        for (int round = 0; round < 24; ++round) {
            QWidget *widget;
            if (round % 2) {
                CCamScanWidget *scanner = new CCamScanWidget(m_settings, nullptr);
                scanner->OnStartCam();
                widget = scanner;
            } else {
                CCamWidget *photo = new CCamWidget(m_settings, nullptr);
                photo->OnStartCam();
                widget = photo;
            }
            QVERIFY(m_fake->isRunning());
            const int before = m_fake->delivered();
            PK_TRY_VERIFY(m_fake->delivered() > before + 6);
            // A few milliseconds more or less vary the moment of the
            // deletion among the frames; every check holds at any moment.
            QTest::qWait(round % 4);
            delete widget;
            // Its session went with it.
            QVERIFY(!m_fake->isRunning());
            ++shown;
        }
        QCOMPARE(shown, 24);

        // A second widget takes over a streaming camera; the first goes
        // while frames keep coming.
        CCamWidget *first = new CCamWidget(m_settings, nullptr);
        first->OnStartCam();
        CCamScanWidget second(m_settings, nullptr);
        QSignalSpy codes(&second, &CCamScanWidget::codeReady);
        second.OnStartCam();
        delete first;
        QVERIFY(m_fake->isRunning());
        PK_TRY_VERIFY(codes.size() > 0);
        QCOMPARE(codes.at(0).at(0).toString(), QString(kEan));
        second.OnStopCam();
        QVERIFY(!m_fake->isRunning());
    }
};

PK_TEST_MAIN(TestCamera)
#include "tst_camera.moc"
