// The Multimedia view opening a large library offscreen over the fake service: the track list,
// pushed far below by hundreds or thousands of lines of folder chips, shows no rows when it first
// appears (none is in sight, not even for a moment before the page is laid out), and the chips in
// sight are as wide as each asks.

#include "app_context.h"
#include "screens/multimedia/desktop_multimedia_view.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "widgets/chip.h"
#include "widgets/lazy_rows.h"
#include "tests/support/controller_fixture.h"

#include <QApplication>
#include <QChildEvent>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tavik;
using tavik::testing::CannedAnswer;
using tavik::testing::ControllerFixture;
using Json = nlohmann::ordered_json;

namespace {

const QString kRobot = u"tavik-0a1b2c"_s;

// The widgets inside one object that were ever shown.
class Mostrados : public QObject {
public:
    explicit Mostrados(QObject *dentro) : m_dentro(dentro) { dentro->installEventFilter(this); }
    QSet<QObject *> mostrados;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dentro && event->type() == QEvent::ChildAdded)
            static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
        else if (watched != m_dentro && event->type() == QEvent::Show)
            mostrados.insert(watched);
        return false;
    }

private:
    QObject *m_dentro;
};

}  // namespace

class TestMultimediaApertura : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }
    void listOutOfSightBuildsNoRows_data();
    void listOutOfSightBuildsNoRows();
};

void TestMultimediaApertura::listOutOfSightBuildsNoRows_data()
{
    QTest::addColumn<int>("carpetas");
    QTest::newRow("thousands of folders") << 3000;
    QTest::newRow("hundreds of folders") << 800;
}

void TestMultimediaApertura::listOutOfSightBuildsNoRows()
{
    QFETCH(int, carpetas);
    ControllerFixture f;
    QVERIFY(f.start());
    Json card = Json::array();
    for (int i = 0; i < 6000; ++i)
        card.push_back({{"c", "Carpeta " + std::to_string(i % carpetas)}, {"n", "Canción " + std::to_string(i)}});
    // The list comes a moment after the view is bound, so the rows are counted from the start.
    CannedAnswer lista = CannedAnswer::json({{"pistas", card}});
    lista.delayMs = 300;
    f.service.setAnswer("GET", u"/musica/sd/lista"_s, lista);
    f.service.setJson("GET", u"/musica/sd/estado"_s, {{"trabajos", Json::array()}}, 500);
    AppContext context;
    context.controller = f.controller.get();
    context.http = f.http.get();
    context.prefs = &f.prefs.prefs();
    QWidget window;
    window.resize(960, 720);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    MusicaSdTiming timing;
    timing.sondeo = std::chrono::hours(1);
    auto *view = new DesktopMultimediaView(context, &window, timing);
    layout->addWidget(view);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    f.device.emitStatus(DeviceStatus{.conn = ConnState::connected, .deviceId = kRobot});
    QTRY_VERIFY(view->findChild<LazyRows *>(u"multimediaPistas"_s));
    auto *pistas = view->findChild<LazyRows *>(u"multimediaPistas"_s);
    Mostrados filas(pistas);
    QTRY_COMPARE_WITH_TIMEOUT(view->filas().size(), 6000, 20000);
    QTest::qWait(100);
    QVERIFY(view->filasVivas().isEmpty());
    QVERIFY2(filas.mostrados.isEmpty(), qPrintable(u"%1 widgets shown"_s.arg(filas.mostrados.size())));
    // The chips in sight are as wide as each asks.
    auto *lineas = view->findChild<LazyRows *>(u"multimediaChips"_s);
    for (QWidget *linea : lineas->builtRows())
        for (Chip *c : linea->findChildren<Chip *>(Qt::FindDirectChildrenOnly))
            QCOMPARE(c->width(), std::min(c->sizeHint().width(), linea->width()));
}

QTEST_MAIN(TestMultimediaApertura)
#include "test_multimedia_apertura.moc"
