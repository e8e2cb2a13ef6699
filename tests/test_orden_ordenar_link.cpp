// "ordenar" and "elegir_borrar" answered over the PC link, byte for byte, with the organiser on
// real files under a temporary HOME and the delete-choice panel on a real panel controller.

#include "services/http/tavik_http.h"
#include "services/link/pc_link_service.h"
#include "services/orders/orden_ordenar.h"
#include "services/orders/pc_actions.h"
#include "services/organizer/pc_organizer.h"
#include "services/panels/panel_controller.h"
#include "services/workspace/workspace_canal.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_tokens.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <utime.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using tavik::PcActions;
using tavik::PcLinkService;
using tavik::testing::FakeService;
using tavik::testing::FakeTokens;
using tavik::testing::TestEnv;

namespace {

// Sends "ordenar" and "elegir_borrar" orders through a real PC link and compares the answer bytes,
// the panel shown and the files on disk. Each row builds a Rig that joins the fake service, the
// link, the order table, the organiser and the panel controller. A frame pushed by the fake
// service reaches PcActions, which runs the organiser or the delete-choice callback, and the
// answer travels back over the same link. The folders must exist before the order is pushed,
// because the organiser works on the real temporary home.
void archivoViejo(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // One hour in the past, so that the files are the old ones the table asks for and not ones
    // written this moment.
    const time_t antes = time(nullptr) - 3600;
    struct utimbuf t{antes, antes};
    ::utime(QFile::encodeName(path).constData(), &t);
}

// The constructor wires the callbacks but does not connect; the test calls iniciar() once its
// folders are ready. The lambdas hold a pointer to this object, so it must stay where it was
// built.
struct Rig {
    Rig()
    {
        QVERIFY(fake.start());
        http = std::make_unique<tavik::TavikHttp>(tavik::ServiceConfig{fake.baseUrl(), QString()});
        http->setTokenSource(&tokens);
        PcLinkService::Settings s;
        // Short waits let a reconnection happen within the test's own limits, while the one-hour
        // audio interval keeps that timer out of a run lasting seconds.
        s.limiteConexion = 3000ms;
        s.primeraEspera = 10ms;
        s.esperaMaxima = 160ms;
        s.intervaloAudio = 1h;
        link = std::make_unique<PcLinkService>(&actions, http.get(), tavik::CanalWorkspace(&registry), s);
        organizer.mostrarOrden = [this]() { panel.mostrarOrden(); };
        organizer.pedirPermiso = [this]() { panel.pedirPermiso(); };
        tavik::instalarOrdenOrdenar(actions, organizer);
        // The composition's delete-choice callback.
        actions.elegirBorrar = [this](const QString &titulo, const tavik::Json &opciones, PcActions::Hecho hecho) {
            QList<tavik::OpcionBorrar> lista;
            for (const tavik::Json &item : opciones)
                lista.append(tavik::OpcionBorrar::fromJson(item));
            // The order is finished as soon as the panel has been given its list. The answer
            // therefore says ok without waiting for the owner to choose anything.
            panel.mostrarBorrar(titulo, lista);
            hecho();
        };
    }

    // Members are built from top to bottom and destroyed in reverse. The environment comes first
    // so the temporary home exists before the organiser, and the link comes last so it goes before
    // the client, actions and registry it was given.
    TestEnv env;
    FakeService fake;
    FakeTokens tokens;
    engine::ChannelRegistry registry;
    PcActions actions;
    tavik::PcOrganizer organizer;
    tavik::PanelController panel;
    std::unique_ptr<tavik::TavikHttp> http;
    std::unique_ptr<PcLinkService> link;
};

}  // namespace

class TestOrdenOrdenarLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
};

void TestOrdenOrdenarLink::answers_data()
{
    QTest::addColumn<int>("sueltos");          // old loose files in Downloads
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("tipo");             // the panel shown afterwards

    // The prefix stops inside the id's quotes and each row completes it: adding o1"," and the rest
    // gives {"t":"orden","id":"o1", and so on.
    const QByteArray o = R"({"t":"orden","id":")";
    const int ninguno = int(tavik::PanelTipo::ninguno);
    // The count is spoken through a number clip, "#2", between two word clips.
    QTest::newRow("descargas, two files")
        << 2 << o + R"(o1","accion":"ordenar","args":{"carpeta":"descargas"}})"
        << QByteArray(R"({"id":"o1","ok":true,"voz":"Listo. 2 archivos.","clips":["listo","#2","archivos"]})")
        << int(tavik::PanelTipo::ordenar);
    // The text still says 101, but the clips shrink to "listo" alone.
    QTest::newRow("descargas, 101 files")
        << 101 << o + R"(o2","accion":"ordenar","args":{"carpeta":"descargas"}})"
        << QByteArray(R"({"id":"o2","ok":true,"voz":"Listo. 101 archivos.","clips":["listo"]})")
        << int(tavik::PanelTipo::ordenar);
    // Having nothing to move is a success, though no panel opens for it.
    QTest::newRow("nothing to move") << 0 << o + R"(o3","accion":"ordenar","args":{"carpeta":"descargas"}})"
                                     << QByteArray(R"({"id":"o3","ok":true,"voz":"Todo en orden.","clips":["todo_en_orden"]})")
                                     << ninguno;
    // The test never creates a Desktop folder, so this order fails, with its text repeated under
    // "error".
    QTest::newRow("escritorio missing")
        << 0 << o + R"(o4","accion":"ordenar","args":{"carpeta":"escritorio"}})"
        << QByteArray(R"({"id":"o4","ok":false,"voz":"Revisa, por favor.","clips":["revisa_por_favor"],"error":"Revisa, por favor."})")
        << ninguno;
    QTest::newRow("nothing found")
        << 0 << o + R"(o5","accion":"ordenar","args":{"carpeta":"planetas"}})"
        << QByteArray(R"({"id":"o5","ok":false,"voz":"No encontré nada.","clips":["no_encontre_nada"],"error":"No encontré nada."})")
        << ninguno;
    // "Fotos" is no fixed folder name and is found as "Fotos 2024" by searching. The answer is ok,
    // but the organiser asks for permission first.
    QTest::newRow("found by search")
        << 1 << o + R"(o6","accion":"ordenar","args":{"carpeta":"Fotos"}})"
        << QByteArray(R"({"id":"o6","ok":true,"voz":"Revisa, por favor.","clips":["revisa_por_favor"]})")
        << int(tavik::PanelTipo::confirmar);
    // One id is a number and the other a text, and the second option has no label. Both must be
    // accepted.
    QTest::newRow("elegir_borrar")
        << 0 << o + R"(e1","accion":"elegir_borrar","args":{"titulo":"¿Cuál?","opciones":[{"id":1,"dom":"fin","label":"Luz"},{"id":"b"}]}})"
        << QByteArray(R"({"id":"e1","ok":true})") << int(tavik::PanelTipo::borrar);
    // An empty list is still answered with ok, but leaves the panel closed.
    QTest::newRow("elegir_borrar, no options") << 0 << o + R"(e2","accion":"elegir_borrar","args":{"opciones":[]}})"
                                               << QByteArray(R"({"id":"e2","ok":true})") << ninguno;
}

void TestOrdenOrdenarLink::answers()
{
    QFETCH(int, sueltos);
    QFETCH(QByteArray, order);
    QFETCH(QByteArray, answer);
    QFETCH(int, tipo);

    // The rig comes first because its TestEnv supplies the home in which the folders are made.
    Rig rig;
    QVERIFY(QDir().mkpath(rig.env.home() + u"/Downloads"_s));
    QVERIFY(QDir().mkpath(rig.env.home() + u"/Documents/Fotos 2024"_s));
    for (int i = 0; i < sueltos; ++i)
        archivoViejo(rig.env.home() + u"/Downloads/f"_s + QString::number(i) + u".pdf"_s);

    const int before = rig.fake.linkConnectionCount();
    rig.link->iniciar(u"tavik-a1b2c3"_s);
    QVERIFY(rig.fake.waitForLinkCount(before + 1));
    // The fake service can count the connection before the client considers itself connected, so
    // both sides are awaited before pushing.
    QVERIFY(QTest::qWaitFor([&] { return rig.link->conectado(); }, 5000));
    QVERIFY(rig.fake.pushFrame(order));
    QVERIFY(QTest::qWaitFor([&] { return !rig.fake.receivedAnswers().isEmpty(); }, 5000));
    // Compares the whole list, so a second answer to the same order fails as well.
    QCOMPARE(rig.fake.receivedAnswers(), QList<QByteArray>{answer});
    QTRY_COMPARE(int(rig.panel.tipo()), tipo);
    if (tipo == int(tavik::PanelTipo::borrar)) {
        QCOMPARE(rig.panel.etiqueta(), u"¿Cuál?"_s);
        QCOMPARE(rig.panel.opciones().size(), 2);
        // The numeric id 1 from the frame is held as the text "1".
        QCOMPARE(rig.panel.opciones().first().id, u"1"_s);
    }
    if (tipo == int(tavik::PanelTipo::confirmar)) {
        QCOMPARE(rig.organizer.carpeta(), rig.env.home() + u"/Documents/Fotos 2024"_s);
        // The loose file is still in place: until permission is given nothing moves.
        QVERIFY(QFile::exists(rig.env.home() + u"/Downloads/f0.pdf"_s));
    }
    // The .pdf files end up in a "Documentos" folder inside Downloads, and their number must equal
    // the number created. None may be lost or overwritten, even with 101.
    if (tipo == int(tavik::PanelTipo::ordenar))
        QCOMPARE(QDir(rig.env.home() + u"/Downloads/Documentos"_s).entryList(QDir::Files).size(), sueltos);
}

QTEST_GUILESS_MAIN(TestOrdenOrdenarLink)
#include "test_orden_ordenar_link.moc"
