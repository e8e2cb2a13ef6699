// A real top-level window driven through the host's window manager: an order with several hits
// turns it into the results panel (560 by 430, frameless, on top, at the top centre of the usable
// area) and closing gives back exactly the saved frame, also when the window itself is closed
// (Alt+F4). Runs offscreen in the unit suite and on a real X display through
// tests/gui/panel_window.sh.

#include "engine/window_manager.h"
#include "platform/sonido.h"
#include "services/panels/panel_controller.h"

#include <QCloseEvent>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

using namespace tavik;

namespace {

class Silent : public Sonido {
public:
    void avisoPanel() override { ++played; }
    int played = 0;
};

QList<WsFile> hits()
{
    QList<WsFile> out;
    for (const char *p : {"/home/ana/Tavik/informe.docx", "/home/ana/Tavik/informe.pdf", "/home/ana/informe.txt"}) {
        WsFile f;
        f.path = QString::fromLatin1(p);
        f.insideWorkspace = true;
        out << f;
    }
    return out;
}

bool fixedSize(const QWidget &w)
{
    return w.minimumSize() == w.maximumSize();
}

// Answers a close as the host's main window does: it hides instead.
class HidesOnClose : public QWidget {
protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        hide();
    }
};

}  // namespace

class TestPanelWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { PanelController::setSonido(&m_sound); }
    void cleanup() { PanelController::setSonido(nullptr); }
    void resultsPanelAndBack();
    void hiddenWindowHidesAgain();
    void closedPanelComesBackFramed();

private:
    Silent m_sound;
};

void TestPanelWindow::resultsPanelAndBack()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tavik"));
    window.setMinimumSize(400, 300);
    window.setGeometry(150, 140, 900, 620);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect saved = window.geometry();
    const QSize savedMin = window.minimumSize();

    engine::WidgetWindowManager manager(&window);
    PanelController panel;
    panel.setWindowManager(&manager);
    QSignalSpy adjusted(&panel, &PanelController::ventanaAjustada);

    panel.mostrarResultados(hits(), QStringLiteral("informe"));
    QVERIFY(adjusted.wait(5000));
    QCOMPARE(m_sound.played, 1);
    QTRY_COMPARE(window.size(), QSize(560, 430));
    const QRect area = manager.visibleAreaUnderPointer();
    QVERIFY(!area.isEmpty());
    QTRY_COMPARE(window.pos(), PanelController::colocacion(area, QSize(560, 430)));
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(fixedSize(window));
    QVERIFY(window.isVisible());
    QCOMPARE(panel.marcoGuardado(), std::optional<QRect>(saved));

    // A close right after a second search: the steps run in order and end in the normal window.
    panel.mostrarResultados(hits().mid(0, 2), QStringLiteral("informe pdf"));
    panel.cerrar();
    QVERIFY(adjusted.wait(5000));
    QTRY_COMPARE(window.geometry(), saved);
    QVERIFY(!window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!fixedSize(window));
    QCOMPARE(window.minimumSize(), savedMin);
    QVERIFY(window.isVisible());
    QCOMPARE(m_sound.played, 1);
}

void TestPanelWindow::hiddenWindowHidesAgain()
{
    QWidget window;
    window.setGeometry(200, 160, 800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect saved = window.geometry();
    window.hide();

    engine::WidgetWindowManager manager(&window);
    PanelController panel;
    panel.setWindowManager(&manager);
    QSignalSpy adjusted(&panel, &PanelController::ventanaAjustada);
    panel.mostrarOrden();
    QVERIFY(adjusted.wait(5000));
    QTRY_VERIFY(window.isVisible());
    QCOMPARE(window.size(), QSize(600, 460));
    panel.cerrar();
    QVERIFY(adjusted.wait(5000));
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(window.geometry(), saved);
}

void TestPanelWindow::closedPanelComesBackFramed()
{
    HidesOnClose window;
    window.setGeometry(180, 150, 860, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect saved = window.geometry();

    engine::WidgetWindowManager manager(&window);
    PanelController panel;
    panel.setWindowManager(&manager);
    QSignalSpy adjusted(&panel, &PanelController::ventanaAjustada);
    panel.mostrarResultados(hits(), QStringLiteral("informe"));
    QVERIFY(adjusted.wait(5000));
    QTRY_COMPARE(window.size(), QSize(560, 430));
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));

    // Alt+F4 reaches the window as a close request.
    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
    QCOMPARE(panel.tipo(), PanelTipo::ninguno);
    QVERIFY(adjusted.wait(5000));
    QVERIFY(!window.isVisible());
    QVERIFY(!window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!fixedSize(window));

    // Shown again later (from the tray): the normal window, framed, on its saved frame.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.geometry(), saved);
    QVERIFY(!window.windowFlags().testFlag(Qt::FramelessWindowHint));
}

QTEST_MAIN(TestPanelWindow)
#include "test_panel_window.moc"
