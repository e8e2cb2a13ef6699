// The robot figure: which pictures a colour and a mood pick, the hop curve, the hop following
// the mood, the breathing in steps, the pictures drawn once and put together at rest, and no
// animation while the figure is off screen (hidden, its window closed or minimised).

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/robot_figure.h"

#include <QApplication>
#include <QSvgRenderer>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using namespace tavik;

class TestRobotFigure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }
    void bodyForColour_data();
    void bodyForColour();
    void everyPictureLoads();
    void faceForMood_data();
    void faceForMood();
    void hopCurve_data();
    void hopCurve();
    void happyHopsAndSettlesWhenTheMoodChanges();
    void colourAndSizeLeaveTheHopAlone();
    void contentShowsTheHappyFaceWithoutHopping();
    void animatesOnlyOnScreen();
    void breathesInFewSteps();
    void hopFramesComeAtPixelChanges_data();
    void hopFramesComeAtPixelChanges();
    void restingFramesReuseThePictures();
    void paintsTheFigure();
    void opaqueOnABackdrop();
};

void TestRobotFigure::bodyForColour_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("path");
    const QString plain = QStringLiteral(":/tavik/robot/cuerpo.svg");
    QTest::newRow("negro") << QStringLiteral("negro") << plain;
    QTest::newRow("rojo") << QStringLiteral("rojo") << QStringLiteral(":/tavik/robot/cuerpo-rojo.svg");
    QTest::newRow("azul") << QStringLiteral("azul") << QStringLiteral(":/tavik/robot/cuerpo-azul.svg");
    QTest::newRow("unknown") << QStringLiteral("turquesa") << plain;
    QTest::newRow("empty") << QString() << plain;
    QTest::newRow("other case") << QStringLiteral("ROJO") << plain;
    QTest::newRow("path-like") << QStringLiteral("../../fonts/x") << plain;
}

void TestRobotFigure::bodyForColour()
{
    QFETCH(QString, colour);
    QFETCH(QString, path);
    QCOMPARE(RobotFigure::bodyPathFor(colour), path);
    RobotFigure figure(120, Mood::neutral, colour);
    QCOMPARE(figure.bodyPath(), path);
}

void TestRobotFigure::everyPictureLoads()
{
    QStringList paths{RobotFigure::bodyPathFor(QStringLiteral("negro"))};
    for (const QString &c : RobotFigure::knownColors())
        paths << RobotFigure::bodyPathFor(c);
    for (Mood m : {Mood::neutral, Mood::happy, Mood::love, Mood::sleepy})
        paths << RobotFigure::facePathFor(m);
    QCOMPARE(paths.size(), RobotFigure::knownColors().size() + 5);
    for (const QString &p : paths) {
        QSvgRenderer renderer(p);
        QVERIFY2(renderer.isValid(), qPrintable(p));
    }
    // The bodies are drawn for the 840 x 812 frame.
    QCOMPARE(QSvgRenderer(RobotFigure::bodyPathFor(QStringLiteral("rojo"))).defaultSize(), QSize(840, 812));
    QVERIFY(hasIcon(QStringLiteral("grass")));
    QVERIFY(hasIcon(QStringLiteral("eco")));
}

void TestRobotFigure::faceForMood_data()
{
    QTest::addColumn<Mood>("mood");
    QTest::addColumn<QString>("face");
    QTest::newRow("neutral") << Mood::neutral << QStringLiteral("neutral");
    QTest::newRow("happy") << Mood::happy << QStringLiteral("feliz");
    QTest::newRow("content") << Mood::content << QStringLiteral("feliz");
    QTest::newRow("love") << Mood::love << QStringLiteral("carino");
    QTest::newRow("sleepy") << Mood::sleepy << QStringLiteral("dormido");
    QTest::newRow("sad") << Mood::sad << QStringLiteral("neutral");
    QTest::newRow("angry") << Mood::angry << QStringLiteral("neutral");
    QTest::newRow("surprised") << Mood::surprised << QStringLiteral("neutral");
    QTest::newRow("cry") << Mood::cry << QStringLiteral("neutral");
}

void TestRobotFigure::faceForMood()
{
    QFETCH(Mood, mood);
    QFETCH(QString, face);
    QCOMPARE(RobotFigure::facePathFor(mood), QStringLiteral(":/tavik/robot/caras/") + face + QStringLiteral(".svg"));
}

void TestRobotFigure::hopCurve_data()
{
    QTest::addColumn<qreal>("t");
    QTest::addColumn<qreal>("offset");
    QTest::newRow("start") << 0.0 << 0.0;
    QTest::newRow("half the rise, eased out") << 0.075 << -7.5;
    QTest::newRow("top") << 0.15 << -10.0;
    QTest::newRow("half the fall, eased in") << 0.225 << -7.5;
    QTest::newRow("landed") << 0.30 << 0.0;
    QTest::newRow("rest") << 0.7 << 0.0;
    QTest::newRow("end") << 1.0 << 0.0;
}

void TestRobotFigure::hopCurve()
{
    QFETCH(qreal, t);
    QFETCH(qreal, offset);
    QVERIFY2(qAbs(RobotFigure::hopCurve(t) - offset) < 1e-9, qPrintable(QString::number(RobotFigure::hopCurve(t))));
    // 375 ms up, 375 ms down, 1750 ms at rest.
    QCOMPARE(RobotFigure::kHopCycleMs * 0.15, 375.0);
}

void TestRobotFigure::happyHopsAndSettlesWhenTheMoodChanges()
{
    RobotFigure figure(120, Mood::happy);
    figure.show();
    QVERIFY(figure.isHopping());
    // Up in the air during the first part of the cycle.
    QTRY_VERIFY_WITH_TIMEOUT(figure.hopOffset() < -1, 3000);
    figure.setMood(Mood::neutral);
    QVERIFY(!figure.isHopping());
    // Back on the ground within 300 ms, and it stays there.
    QTRY_VERIFY_WITH_TIMEOUT(!figure.isSettling() && figure.hopValue() == 0, 600);
    QTest::qWait(50);
    QCOMPARE(figure.hopOffset(), 0.0);
    QVERIFY(!figure.isHopping());
}

void TestRobotFigure::colourAndSizeLeaveTheHopAlone()
{
    RobotFigure figure(120, Mood::happy);
    figure.show();
    figure.setColorName(QStringLiteral("verde"));
    figure.setFigureSize(165);
    QVERIFY(figure.isHopping());
    QCOMPARE(figure.height(), 165);
    RobotFigure still(120, Mood::neutral);
    still.setColorName(QStringLiteral("verde"));
    still.setFigureSize(72);
    QVERIFY(!still.isHopping());
    QCOMPARE(still.hopOffset(), 0.0);
}

void TestRobotFigure::contentShowsTheHappyFaceWithoutHopping()
{
    RobotFigure figure(120, Mood::content);
    QVERIFY(!figure.isHopping());
    QCOMPARE(figure.facePath(), RobotFigure::facePathFor(Mood::happy));
    figure.setMood(Mood::happy);
    QVERIFY(figure.isHopping());
}

void TestRobotFigure::animatesOnlyOnScreen()
{
    // The window cases (tray, minimised) for every animation are in test_on_screen_watch.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *figure = new RobotFigure(120, Mood::happy);
    layout->addWidget(figure);
    QVERIFY(!figure->isAnimating());  // never shown yet
    window.show();
    QTRY_VERIFY(figure->isAnimating());
    window.hide();  // the window closed to the tray
    QVERIFY(!figure->isAnimating());
    window.show();
    QTRY_VERIFY(figure->isAnimating());
    figure->hide();
    QVERIFY(!figure->isAnimating());
    // A calm figure still breathes while shown.
    figure->setMood(Mood::neutral);
    figure->show();
    QTRY_VERIFY(figure->isAnimating());
}

// The glow breathes in steps, a frame at each: about five frames a second over a cycle, each
// at least a tenth of a second after the last, and every step from faintest to brightest.
void TestRobotFigure::breathesInFewSteps()
{
    QList<int> steps;
    QList<int> gaps;
    for (qint64 t = 0; t < RobotFigure::kHaloCycleMs;) {
        const int ahead = RobotFigure::msToNextHaloStep(t);
        QVERIFY(ahead > 0);
        QVERIFY(RobotFigure::haloStep(t + ahead) != RobotFigure::haloStep(t));
        QCOMPARE(RobotFigure::haloStep(t + ahead - 10), RobotFigure::haloStep(t));
        if (t > 0)
            gaps.append(ahead);
        t += ahead;
        steps.append(RobotFigure::haloStep(t));
    }
    QVERIFY2(steps.size() >= 18 && steps.size() <= 22, qPrintable(QString::number(steps.size())));
    QVERIFY2(*std::min_element(gaps.cbegin(), gaps.cend()) >= 100, qPrintable(QString::number(*std::min_element(gaps.cbegin(), gaps.cend()))));
    QCOMPARE(*std::min_element(steps.cbegin(), steps.cend()), 0);
    QCOMPARE(*std::max_element(steps.cbegin(), steps.cend()), RobotFigure::kHaloSteps);
    // The swing the steps follow: halfway at the start of the cycle, brightest at a quarter.
    QCOMPARE(RobotFigure::haloStep(0), RobotFigure::kHaloSteps / 2);
    QCOMPARE(RobotFigure::haloStep(RobotFigure::kHaloCycleMs / 4), RobotFigure::kHaloSteps);
    QCOMPARE(RobotFigure::haloStep(3 * RobotFigure::kHaloCycleMs / 4), 0);
}

// A hop shows a frame only when the robot reaches another device pixel, never sooner than the
// motion interval after the last, and still climbs to the top and lands.
void TestRobotFigure::hopFramesComeAtPixelChanges_data()
{
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<int>("maxFrames");
    // The hop is 0.75 s in the air: at most 12 frames a second at either ratio, plus the landing.
    QTest::newRow("ratio 1") << 1.0 << 10;
    QTest::newRow("ratio 2") << 2.0 << 10;
}

void TestRobotFigure::hopFramesComeAtPixelChanges()
{
    QFETCH(qreal, dpr);
    QFETCH(int, maxFrames);
    const qreal perMs = 1.0 / RobotFigure::kHopCycleMs;
    const auto pixel = [dpr](qreal v) { return std::lround(RobotFigure::hopCurve(v) * dpr); };
    qreal value = 0.0005;
    long top = 0;
    int frames = 0;
    while (value < 0.30) {
        // Without a floor, the next frame is the next change of pixel: none in between.
        const int change = RobotFigure::msToNextHopPixel(value, perMs, dpr);
        const long before = pixel(value);
        for (int t = 2; t < change; t += 2)
            QCOMPARE(pixel(value + perMs * t), before);
        // With the motion interval as the floor: never sooner, and always a new picture.
        const int next = RobotFigure::msToNextHopPixel(value, perMs, dpr, RobotFigure::kMotionFrameMs);
        QVERIFY(next >= RobotFigure::kMotionFrameMs);
        value += perMs * next;
        ++frames;
        top = std::min(top, pixel(value));
        QVERIFY(value >= 0.30 || pixel(value) != before);
    }
    // The robot still leaves the ground by most of the hop's height and lands.
    QVERIFY2(top <= std::lround(-RobotFigure::kHopHeight * dpr * 0.8), qPrintable(QString::number(top)));
    QCOMPARE(pixel(value), 0L);
    // At every frame of the old 16 ms clock a hop took 47 frames; at a pixel change, 21 (34 at 2).
    QVERIFY2(frames <= maxFrames, qPrintable(QString::number(frames)));
    // Settling from the top: frames too, down to the ground.
    const int settle = RobotFigure::msToNextHopPixel(0.15, -0.15 / RobotFigure::kSettleMs, dpr);
    QVERIFY(settle > 0 && settle < RobotFigure::kSettleMs);
}

// The ground, the glow and the robot are drawn once; the frames at rest only put them
// together. Another colour redraws the robot alone; another width redraws everything.
void TestRobotFigure::restingFramesReuseThePictures()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *figure = new RobotFigure(165, Mood::neutral);
    layout->addWidget(figure);
    window.resize(260, 165);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(figure->pictureRenders(), 3);
    for (int frame = 0; frame < 5; ++frame)
        figure->repaint();
    QCOMPARE(figure->pictureRenders(), 3);
    figure->setColorName(QStringLiteral("rojo"));
    figure->repaint();
    QCOMPARE(figure->pictureRenders(), 4);
    figure->setMood(Mood::love);
    figure->repaint();
    QCOMPARE(figure->pictureRenders(), 5);
    window.resize(300, 165);
    QTRY_COMPARE(figure->width(), 300);
    figure->repaint();
    QCOMPARE(figure->pictureRenders(), 8);
}

void TestRobotFigure::paintsTheFigure()
{
    RobotFigure figure(140, Mood::neutral, QStringLiteral("blanco"));
    figure.resize(200, 140);
    const QImage image = figure.grab().toImage();
    QCOMPARE(image.height(), 140 * qRound(image.devicePixelRatio()));
    // The white body is drawn: many light, opaque pixels.
    int light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            light += c.alpha() == 255 && c.lightness() > 200;
        }
    QVERIFY2(light > 2000, qPrintable(QString::number(light)));
}

// On a one-colour backdrop the figure paints it and is opaque: a frame repaints nothing under
// it. A translucent backdrop cannot be painted alone, so what lies under shows through again.
void TestRobotFigure::opaqueOnABackdrop()
{
    QWidget under;
    under.setAutoFillBackground(true);
    QPalette palette = under.palette();
    palette.setColor(QPalette::Window, Qt::red);
    under.setPalette(palette);
    auto *figure = new RobotFigure(120, Mood::happy, QStringLiteral("blanco"), &under);
    figure->resize(200, 120);
    const QColor fill = QColor::fromRgb(0x0C, 0x0A, 0x07);
    figure->setBackdrop(fill);
    QVERIFY(figure->testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage painted = figure->grab().toImage();
    QCOMPARE(painted.pixelColor(0, 0), fill);
    QCOMPARE(painted.pixelColor(painted.width() - 1, painted.height() - 1), fill);

    figure->setBackdrop(QColor(0, 0, 0, 128));
    QVERIFY(!figure->testAttribute(Qt::WA_OpaquePaintEvent));
}

QTEST_MAIN(TestRobotFigure)
#include "test_robot_figure.moc"
