// The delete-choice order at the frame limit over the real PC link with the fake service: the
// panel the root view builds for about 18 000 options does not hold the event loop, so an order
// pushed right after it is answered, and the panel shows every option. The time from the big
// order to the small order's answer is printed, never asserted.

#include "app_context.h"
#include "engine/method_channel.h"
#include "platform/sonido.h"
#include "screens/panels/panel_borrar.h"
#include "screens/root/root_screens.h"
#include "screens/root/root_view.h"
#include "services/http/tavik_http.h"
#include "services/link/pc_link_service.h"
#include "services/orders/pc_actions.h"
#include "services/panels/panel_controller.h"
#include "services/workspace/workspace_canal.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_tokens.h"
#include "tests/support/test_env.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using namespace tavik;
using tavik::testing::FakeService;
using tavik::testing::FakeTokens;
using tavik::testing::TestEnv;

namespace {

class NullSound : public Sonido {
public:
    void avisoPanel() override {}
};

// The order's frame with `n` options, short ones, so that 18 000 fit in the frame limit.
QByteArray ordenGrande(const QByteArray &id, int n)
{
    QByteArray frame = R"({"t":"orden","id":")" + id + R"(","accion":"elegir_borrar","args":{"titulo":"¿Cuáles borro?","opciones":[)";
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            frame += ',';
        frame += R"({"id":")" + QByteArray::number(i) + R"(","dom":"fin","label":"Gasto )" + QByteArray::number(i) + R"(")";
        if (i % 2 == 0)
            frame += R"(,"cuando":"ayer")";  // half the rows have a second line
        frame += "}";
    }
    frame += "]}}";
    return frame;
}

}  // namespace

class TestPanelBorrarLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bigOrderKeepsTheLinkAnswering();
};

void TestPanelBorrarLink::bigOrderKeepsTheLinkAnswering()
{
    TestEnv env;
    NullSound sound;
    PanelController::setSonido(&sound);
    FakeService fake;
    QVERIFY(fake.start());
    FakeTokens tokens;
    TavikHttp http(ServiceConfig{fake.baseUrl(), QString()});
    http.setTokenSource(&tokens);
    engine::ChannelRegistry registry;
    PanelController panel;
    PcActions actions;
    // The composition's delete-choice callback.
    actions.elegirBorrar = [&panel](const QString &titulo, const Json &opciones, PcActions::Hecho hecho) {
        QList<OpcionBorrar> lista;
        for (const Json &item : opciones)
            lista.append(OpcionBorrar::fromJson(item));
        panel.mostrarBorrar(titulo, lista);
        hecho();
    };
    PcLinkService::Settings settings;
    settings.limiteConexion = 3000ms;
    settings.primeraEspera = 10ms;
    settings.esperaMaxima = 160ms;
    settings.intervaloAudio = 1h;
    PcLinkService link(&actions, &http, CanalWorkspace(&registry), settings);

    // The root view as the app builds it: the delete-choice panel while the controller asks.
    AppContext ctx;
    ctx.panel = &panel;
    RootScreens screens;
    screens.borrar = RootScreens::app().borrar;
    RootView root(ctx, screens);
    root.resize(560, 460);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));

    link.iniciar(u"tavik-a1b2c3"_s);
    QVERIFY(fake.waitForLinkCount(1));
    QVERIFY(QTest::qWaitFor([&] { return link.conectado(); }, 5000));

    const int n = 18000;
    const QByteArray grande = ordenGrande("b1", n);
    QVERIFY2(grande.size() <= settings.maxFrameBytes, QByteArray::number(grande.size()).constData());
    QElapsedTimer reloj;
    reloj.start();
    QVERIFY(fake.pushFrame(grande));
    QVERIFY(fake.pushFrame(R"({"t":"orden","id":"p2","accion":"elegir_borrar","args":{"opciones":[]}})"));
    QTRY_COMPARE_WITH_TIMEOUT(fake.receivedAnswers().size(), 2, 60000);
    const qint64 ms = reloj.elapsed();
    QCOMPARE(fake.receivedAnswers(),
             (QList<QByteArray>{R"({"id":"b1","ok":true})", R"({"id":"p2","ok":true})"}));
    qInfo().noquote() << "18000 options: the next order answered" << ms << "ms after the big one was pushed";

    auto *borrar = qobject_cast<PanelBorrar *>(root.current());
    QVERIFY(borrar);
    QCOMPARE(borrar->filas(), n);
    QCOMPARE(borrar->tituloMostrado(), u"¿Cuáles borro?"_s);
    QCOMPARE(borrar->botonTodos()->text(), u"Borrar todos (18000)"_s);
    // The last row can be reached and ticked like the first.
    borrar->lista()->scrollToBottom();
    borrar->alternar(u"17999"_s);
    QVERIFY(borrar->filaMarcada(n - 1));
    QCOMPARE(borrar->elegidos(), QStringList{u"17999"_s});
    PanelController::setSonido(nullptr);
}

QTEST_MAIN(TestPanelBorrarLink)
#include "test_panel_borrar_link.moc"
