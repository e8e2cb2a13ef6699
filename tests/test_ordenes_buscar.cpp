// The find and open orders answered byte for byte over the PC link against the fake service,
// with the workspace on a private home, mdfind and "open -a" captured by the fake runner, the
// host channel answering "openPath" and the URL launcher recording what it opened. Also the
// folding, the panel order and the Linux application stand-in.

#include "engine/method_channel.h"
#include "platform/app_launcher.h"
#include "platform/name_search.h"
#include "services/http/tavik_http.h"
#include "services/link/pc_link_service.h"
#include "services/orders/ordenes_buscar.h"
#include "services/orders/pc_actions.h"
#include "services/workspace/workspace_canal.h"
#include "services/workspace/workspace_service.h"
#include "tests/support/fake_process_runner.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_tokens.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/search_rig.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using tavik::PcActions;
using tavik::PcLinkService;
using tavik::ProcessRequest;
using tavik::WorkspaceService;
using tavik::WsFile;
using tavik::testing::FakeProcessRunner;
using tavik::testing::FakeService;
using tavik::testing::FakeTokens;
using tavik::testing::FakeUrlLauncher;
using tavik::testing::ScriptedAnswer;
using tavik::testing::SearchRig;
using tavik::testing::TestEnv;
using tavik::testing::writeFile;

namespace {

// Sends find and open orders through a real PC link and checks the answer bytes with their side
// effects: processes started, paths opened, addresses launched and the results panel. Rig replaces
// the outside world with recorders, so a frame goes from the fake service through the link and
// PcActions to the workspace search and launchers, and each recorder keeps what reached it.
// Rig::start() must succeed before Rig::order() is used, and the workspace must be refreshed after
// its files are written. The remaining tests call the text folding, sorting and desktop entry
// lookup directly, without a link.
void touch(const QString &path, int daysAgo)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // setFileTime() needs an open file, which is why the file is opened first although nothing is
    // written to it.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-daysAgo), QFileDevice::FileModificationTime));
}

// Short connection waits keep a failed start from stalling the run, and the one-hour audio
// interval never elapses during a test.
PcLinkService::Settings quickSettings()
{
    PcLinkService::Settings s;
    s.limiteConexion = 3000ms;
    s.primeraEspera = 10ms;
    s.esperaMaxima = 160ms;
    s.intervaloAudio = 1h;
    return s;
}

// Applications "installed" for "open -a".
const QStringList kInstaladas{u"Music"_s, u"Calculator"_s, u"Photos"_s, u"Mail"_s};

// Handlers are installed in the constructor and the connection is made in start(), so no order can
// arrive before the recorders are in place. The lambdas capture this object, so it must not be
// moved.
struct Rig {
    explicit Rig(TestEnv &env)
        : home(env.home())
        , search(env, 200, tavik::CanalWorkspace(&registry))
        , apps(&runner)
    {
        registry.setHandler(u"tavik/workspace"_s, [this](const QString &method, const QVariant &args, engine::ReplyCallback reply) {
            if (method == u"openPath"_s) {
                // The path is recorded before the reply, so a refused opening still shows what was
                // asked for.
                opened.append(args.toMap().value(u"path"_s).toString());
                reply(engine::MethodReply::success(openWorks));
                return;
            }
            // Other channel methods get a plain "not implemented" reply and leave no trace in the
            // lists.
            reply(engine::MethodReply::notImplemented());
        });
        runner.setHandler([this](const ProcessRequest &r) {
            // The arguments are "-a" and the name, so the name is at index 1. A name outside
            // kInstaladas exits with 1, as for an application that is not there.
            if (r.program == u"open"_s)
                return kInstaladas.contains(r.arguments.value(1)) ? ScriptedAnswer::output() : ScriptedAnswer::exit(1);
            // For "mdfind -onlyin <home> -name <text>" the searched text is at index 3. A text
            // with no entry gives empty output, which stands for a search without hits.
            return ScriptedAnswer::output(spotlight.value(r.arguments.value(3)).toUtf8());
        });
        actions.mostrarResultados = [this](const QList<WsFile> &lista, const QString &consulta) {
            for (const WsFile &f : lista)
                panel.append(f.path.mid(home.size() + 1));
            panelQuery = consulta;
        };
        tavik::instalarOrdenesBuscar(actions, ws, &urls, &apps);
    }
    // Prepares the workspace, then the fake service, then the link, and returns false if a step
    // fails or times out. The service must be running before its base URL is read for the client.
    bool start()
    {
        bool done = false;
        // init() reports through a callback, so the flag is awaited with the event loop running.
        ws.init([&] { done = true; });
        if (!QTest::qWaitFor([&] { return done; }, 5000) || !fake.start())
            return false;
        http = std::make_unique<tavik::TavikHttp>(tavik::ServiceConfig{fake.baseUrl(), QString()});
        http->setTokenSource(&tokens);
        link = std::make_unique<PcLinkService>(&actions, http.get(), tavik::CanalWorkspace(&registry), quickSettings());
        link->iniciar(u"tavik-a1b2c3"_s);
        // The service has to see the connection and the client has to consider itself connected;
        // only then is a pushed frame sure of a reader.
        return fake.waitForLinkCount(1) && QTest::qWaitFor([&] { return link->conectado(); }, 5000);
    }
    // Answers pile up in the fake service, so the count is taken before pushing and the newest one
    // is returned once it grows. On failure the placeholder text matches no expected answer, and
    // the comparison shows it.
    QByteArray order(const QByteArray &frame)
    {
        const qsizetype before = fake.receivedAnswers().size();
        if (!fake.pushFrame(frame) || !QTest::qWaitFor([&] { return fake.receivedAnswers().size() > before; }, 5000))
            return "<no answer>";
        return fake.receivedAnswers().constLast();
    }
    // Writes each request as the program, a space and the arguments joined with "|", for example
    // "mdfind -onlyin|~|-name|factura". The separator shows where one argument ends, and "~" hides
    // the temporary path.
    QStringList processes() const
    {
        QStringList out;
        for (const ProcessRequest &r : runner.requests()) {
            QStringList args = r.arguments;
            for (QString &a : args)
                a.replace(home, u"~"_s);
            out.append(r.program + u' ' + args.join(u'|'));
        }
        return out;
    }
    QStringList openedPaths() const
    {
        QStringList out;
        for (const QString &p : opened)
            out.append(p.mid(home.size() + 1));
        return out;
    }

    // Declaration order matters: members are initialised from top to bottom, so the registry
    // precedes the search rig that receives it, and the rig precedes the references into it. The
    // link is last and is destroyed before the objects it points to.
    QString home;
    FakeService fake;
    FakeTokens tokens;
    engine::ChannelRegistry registry;
    SearchRig search;
    // The runner and workspace belong to the search rig; these references only shorten their use.
    FakeProcessRunner &runner = search.runner;
    WorkspaceService &ws = search.ws;
    tavik::OpenAppLauncher apps;
    FakeUrlLauncher urls;
    PcActions actions;
    std::unique_ptr<tavik::TavikHttp> http;
    std::unique_ptr<PcLinkService> link;

    QHash<QString, QString> spotlight;  // mdfind's output per searched text ("~" is the home)
    // This is the value carried by the channel's reply. False is still a successful call, but one
    // saying that the path was not opened.
    bool openWorks = true;
    QStringList opened;
    QStringList panel;
    QString panelQuery;
};

// These endings start with a comma because each row puts its own id in front: {"id":"u3" followed
// by kNoPude gives the full answer.
const QByteArray kNoPude = R"(,"ok":false,"voz":"No pude hacerlo.","clips":["no_pude","hacerlo"],"error":"No pude hacerlo."})";
const QByteArray kListo = R"(,"ok":true,"voz":"Listo.","clips":["listo"]})";
const QByteArray kNada = R"(,"ok":false,"voz":"No encontré nada.","clips":["no_encontre_nada"],"error":"No encontré nada."})";
const QByteArray kNoEntendi = R"(,"ok":false,"voz":"No entendí.","clips":["noentendi"],"error":"No entendí."})";

}  // namespace

// Rows in the _data slots are run one at a time by the slot they are named after, each with new
// objects.
class TestOrdenesBuscar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plano_data();
    void plano();
    void sinExt_data();
    void sinExt();
    void panelOrder();
    void orders_data();
    void orders();
    void openFailureIsReported();
    void desktopEntries();
};

// Folding trims the ends, lowers the case and strips the acute accents, ü and ñ of Spanish.
void TestOrdenesBuscar::plano_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("accents and case") << u"  ÁéÍóÚ Ü ñÑ "_s << u"aeiou u nn"_s;
    // Grave, circumflex and cedilla are left alone, so the folding is not a general removal of
    // marks.
    QTest::newRow("others stay") << u"àâç"_s << u"àâç"_s;
    QTest::newRow("música") << u"Música"_s << u"musica"_s;
}

void TestOrdenesBuscar::plano()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(tavik::ordenes_buscar::plano(text), folded);
}

void TestOrdenesBuscar::sinExt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("one dot") << u"Informe.docx"_s << u"Informe"_s;
    // Only the last extension is cut, so "a.tar.gz" keeps ".tar".
    QTest::newRow("two dots") << u"a.tar.gz"_s << u"a.tar"_s;
    QTest::newRow("no dot") << u"informe"_s << u"informe"_s;
    // A dot in first position begins a hidden file's name, not an extension; cutting there would
    // leave nothing.
    QTest::newRow("leading dot only") << u".bashrc"_s << u".bashrc"_s;
}

void TestOrdenesBuscar::sinExt()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    QCOMPARE(tavik::ordenes_buscar::sinExt(name), base);
}

void TestOrdenesBuscar::panelOrder()
{
    // One shared moment for all the entries makes their dates exactly equal, except for the one
    // moved back two days.
    const QDateTime now = QDateTime::currentDateTime();
    const QList<WsFile> hits{
        {u"/h/a/b/informe viejo.pdf"_s, false, 1, now, true},
        {u"/h/a/b/c/Informe.docx"_s, false, 1, now, true},
        {u"/h/a/informe.txt"_s, false, 1, now.addDays(-2), true},
        {u"/h/b/INFORME.md"_s, false, 1, now, true},
        {u"/h/informes"_s, true, 0, now, true},
    };
    QStringList order;
    for (const WsFile &f : tavik::ordenes_buscar::ordenados(hits, u"Informe"_s))
        order.append(f.path);
    // Exact base names come first, whatever their case. Among them the less deep path wins before
    // the date: informe.txt is two days older than Informe.docx but goes ahead of it. At equal
    // depth the newer wins, so INFORME.md precedes informe.txt.
    QCOMPARE(order, (QStringList{u"/h/b/INFORME.md"_s, u"/h/a/informe.txt"_s, u"/h/a/b/c/Informe.docx"_s,
                                 u"/h/informes"_s, u"/h/a/b/informe viejo.pdf"_s}));
}

void TestOrdenesBuscar::orders_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("processes");  // "program arg|arg", "~" for the home
    QTest::addColumn<QStringList>("opened");     // paths sent to "openPath", relative to the home
    QTest::addColumn<QString>("url");            // address the launcher opened
    QTest::addColumn<QStringList>("panel");      // paths shown in the results panel, relative to the home

    const QStringList none;
    // With no "q" the order ends at once as not understood, and no search is started.
    QTest::newRow("buscar: empty") << QByteArray(R"({"t":"orden","id":"b1","accion":"buscar_archivo","args":{}})")
                                   << QByteArray(R"({"id":"b1")" + kNoEntendi) << none << none << QString() << none;
    // Both files are in the workspace index, so mdfind is not run. The exact name is listed before
    // "informe viejo".
    QTest::newRow("buscar: index hits, panel")
        << QByteArray(R"({"t":"orden","id":"b2","accion":"buscar_archivo","args":{"q":"INFORME"}})")
        << QByteArray(R"({"id":"b2","ok":true,"voz":"Encontré 2 archivos.","clips":["encontre","#2","archivos"]})")
        << none << none << QString() << QStringList{u"Tavik/Documentos/Informe.docx"_s, u"Tavik/Notas/informe viejo.pdf"_s};
    // factura.pdf lies outside the workspace, so it is found only by the machine search that
    // follows an empty index result. The spoken text keeps the plural even for one.
    QTest::newRow("buscar: one machine hit, same plural")
        << QByteArray(R"({"t":"orden","id":"b3","accion":"buscar_archivo","args":{"q":"factura"}})")
        << QByteArray(R"({"id":"b3","ok":true,"voz":"Encontré 1 archivos.","clips":["encontre","#1","archivos"]})")
        << QStringList{u"mdfind -onlyin|~|-name|factura"_s} << none << QString()
        << QStringList{u"Descargas/factura.pdf"_s};
    // After an empty search the word is shortened and tried again: "presupuesto" has 11 letters
    // and is retried as the 8 of "presupue". Finding nothing is still ok for this order.
    QTest::newRow("buscar: nothing, root retried")
        << QByteArray(R"({"t":"orden","id":"b4","accion":"buscar_archivo","args":{"q":"presupuesto"}})")
        << QByteArray(R"({"id":"b4","ok":true,"voz":"No encontré nada.","clips":["no_encontre_nada"]})")
        << QStringList{u"mdfind -onlyin|~|-name|presupuesto"_s, u"mdfind -onlyin|~|-name|presupue"_s} << none
        << QString() << none;
    // The JSON number 2024 is searched as the text "2024", and there is no second, shortened
    // attempt.
    QTest::newRow("buscar: number searched as text")
        << QByteArray(R"({"t":"orden","id":"b5","accion":"buscar_archivo","args":{"q":2024}})")
        << QByteArray(R"({"id":"b5","ok":true,"voz":"No encontré nada.","clips":["no_encontre_nada"]})")
        << QStringList{u"mdfind -onlyin|~|-name|2024"_s} << none << QString() << none;
    // The quotes, backslash and dollar sign reach mdfind unchanged inside a single argument. The
    // raw string needs the delimiter j because the frame itself contains a closing parenthesis
    // followed by a quote.
    QTest::newRow("buscar: hostile name is one argument")
        << QByteArray(R"j({"t":"orden","id":"b6","accion":"buscar_archivo","args":{"q":"it's \"x\" \\ $(y)"}})j")
        << QByteArray(R"({"id":"b6","ok":true,"voz":"No encontré nada.","clips":["no_encontre_nada"]})")
        << QStringList{u"mdfind -onlyin|~|-name|it's \"x\" \\ $(y)"_s}
        << none << QString() << none;

    QTest::newRow("abrir: empty") << QByteArray(R"({"t":"orden","id":"a0","accion":"abrir","args":{"q":""}})")
                                  << QByteArray(R"({"id":"a0")" + kNoEntendi) << none << none << QString() << none;
    // A known folder word wins even when a file was asked for, and it is opened without a search.
    QTest::newRow("abrir: fotos is the Pictures folder")
        << QByteArray(R"({"t":"orden","id":"a1","accion":"abrir","args":{"q":"Fotos","tipo":"archivo"}})")
        << QByteArray(R"({"id":"a1")" + kListo) << none << QStringList{u"Pictures"_s} << QString() << none;
    // The test creates no Music folder, so the order falls through to applications: first the name
    // as given, which fails, then "Music", which is in kInstaladas.
    QTest::newRow("abrir: música without its folder opens the app")
        << QByteArray(R"({"t":"orden","id":"a2","accion":"abrir","args":{"q":"Música"}})")
        << QByteArray(R"({"id":"a2")" + kListo) << QStringList{u"open -a|Música"_s, u"open -a|Music"_s} << none
        << QString() << none;
    // "Mail" is among the installed applications, yet no process is started because the site is
    // chosen first.
    QTest::newRow("abrir: Correo is the web site before the app")
        << QByteArray(R"({"t":"orden","id":"a3","accion":"abrir","args":{"q":"Correo"}})")
        << QByteArray(R"({"id":"a3","ok":true,"voz":"Correo","clips":["hecho"]})") << none << none
        << u"https://mail.google.com"_s << none;
    // Asking for a folder rules the site out. The mdfind output lists a folder and youtube.txt,
    // and only the folder is opened.
    QTest::newRow("abrir: youtube as a folder skips the site")
        << QByteArray(R"({"t":"orden","id":"a4","accion":"abrir","args":{"q":"youtube","tipo":"carpeta"}})")
        << QByteArray(R"({"id":"a4")" + kListo) << QStringList{u"mdfind -onlyin|~|-name|youtube"_s}
        << QStringList{u"Videos/youtube"_s} << QString() << none;
    // The application attempt fails first. The index then holds two hits, but only Informe.docx
    // has exactly this base name, so it opens without showing the panel.
    QTest::newRow("abrir: one exact name among hits opens it")
        << QByteArray(R"({"t":"orden","id":"a5","accion":"abrir","args":{"q":"informe"}})")
        << QByteArray(R"({"id":"a5")" + kListo) << QStringList{u"open -a|informe"_s}
        << QStringList{u"Tavik/Documentos/Informe.docx"_s} << QString() << none;
    // Here plan.md and Plan.txt both match exactly, so the owner has to choose. plan.md is the
    // older of the two but less deep, so it leads, and planes.md follows as a partial match.
    QTest::newRow("abrir: several, panel in order")
        << QByteArray(R"({"t":"orden","id":"a6","accion":"abrir","args":{"q":"plan","tipo":"archivo"}})")
        << QByteArray(R"({"id":"a6","ok":true,"voz":"Acá tengo varias, elige cuál.","clips":["varias_elige"]})") << none
        << none << QString()
        << QStringList{u"Tavik/Ideas/plan.md"_s, u"Tavik/Ideas/viejo/Plan.txt"_s, u"Tavik/Notas/planes.md"_s};
    // With a file requested the search and its shortened retry come first, and applications are
    // tried only after both are empty. The name given fails, then "Calculator" succeeds.
    QTest::newRow("abrir: file wanted, none, app tried")
        << QByteArray(R"({"t":"orden","id":"a7","accion":"abrir","args":{"q":"calculadora","tipo":"archivo"}})")
        << QByteArray(R"({"id":"a7")" + kListo)
        << QStringList{u"mdfind -onlyin|~|-name|calculadora"_s, u"mdfind -onlyin|~|-name|calculad"_s,
                       u"open -a|calculadora"_s, u"open -a|Calculator"_s}
        << none << QString() << none;
    // Without a type the application is tried before the machine search. Unlike a find order, an
    // open order that finds nothing answers ok false.
    QTest::newRow("abrir: nothing at all")
        << QByteArray(R"({"t":"orden","id":"a8","accion":"abrir","args":{"q":"zzz"}})") << QByteArray(R"({"id":"a8")" + kNada)
        << QStringList{u"open -a|zzz"_s, u"mdfind -onlyin|~|-name|zzz"_s} << none << QString() << none;
    // The same word with a folder type reverses the two steps; the answer differs only in its id.
    QTest::newRow("abrir: folder wanted, app tried last")
        << QByteArray(R"({"t":"orden","id":"a9","accion":"abrir","args":{"q":"zzz","tipo":"carpeta"}})")
        << QByteArray(R"({"id":"a9")" + kNada) << QStringList{u"mdfind -onlyin|~|-name|zzz"_s, u"open -a|zzz"_s}
        << none << QString() << none;

    QTest::newRow("abrir_url: web with title")
        << QByteArray(R"({"t":"orden","id":"u1","accion":"abrir_url","args":{"url":"https://ejemplo.cl/a?b=1","titulo":"Ahí está"}})")
        << QByteArray(R"({"id":"u1","ok":true,"voz":"Ahí está","clips":["hecho"]})") << none << none
        << u"https://ejemplo.cl/a?b=1"_s << none;
    // Without a title the spoken text falls back to "¡Hecho!", while the clip stays the same.
    QTest::newRow("abrir_url: no title")
        << QByteArray(R"({"t":"orden","id":"u2","accion":"abrir_url","args":{"url":"http://ejemplo.cl"}})")
        << QByteArray(R"({"id":"u2","ok":true,"voz":"¡Hecho!","clips":["hecho"]})") << none << none
        << u"http://ejemplo.cl"_s << none;
    QTest::newRow("abrir_url: no scheme")
        << QByteArray(R"({"t":"orden","id":"u3","accion":"abrir_url","args":{"url":"www.google.com"}})")
        << QByteArray(R"({"id":"u3")" + kNoPude) << none << none << QString() << none;
    // The empty expected address shows that the refusal comes before the launcher is called.
    QTest::newRow("abrir_url: file address refused")
        << QByteArray(R"({"t":"orden","id":"u4","accion":"abrir_url","args":{"url":"file:///etc/passwd"}})")
        << QByteArray(R"({"id":"u4")" + kNoPude) << none << none << QString() << none;
    QTest::newRow("abrir_url: app scheme refused")
        << QByteArray(R"({"t":"orden","id":"u5","accion":"abrir_url","args":{"url":"x-app://run?cmd=1"}})")
        << QByteArray(R"({"id":"u5")" + kNoPude) << none << none << QString() << none;
    // The whole "args" object is absent here, not only the address, and the order still gets a
    // normal answer.
    QTest::newRow("abrir_url: missing")
        << QByteArray(R"({"t":"orden","id":"u6","accion":"abrir_url"})") << QByteArray(R"({"id":"u6")" + kNoPude)
        << none << none << QString() << none;
}

void TestOrdenesBuscar::orders()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, processes);
    QFETCH(QStringList, opened);
    QFETCH(QString, url);
    QFETCH(QStringList, panel);

    TestEnv env;
    const QString home = env.home();
    // Only Pictures, Videos and Descargas are made in the home. Rows such as the one for "Música"
    // depend on the other usual folders being absent.
    QDir().mkpath(home + u"/Pictures"_s);
    QDir().mkpath(home + u"/Videos/youtube"_s);
    writeFile(home + u"/Descargas/factura.pdf"_s);
    Rig rig(env);
    QVERIFY(rig.start());
    const QString root = rig.ws.root();
    writeFile(root + u"/Documentos/Informe.docx"_s);
    writeFile(root + u"/Notas/informe viejo.pdf"_s);
    // The date is moved back after writing, since writing sets it to the present.
    touch(root + u"/Notas/informe viejo.pdf"_s, 2);
    writeFile(root + u"/Notas/planes.md"_s);
    writeFile(root + u"/Ideas/viejo/Plan.txt"_s);
    touch(root + u"/Ideas/viejo/Plan.txt"_s, 1);
    writeFile(root + u"/Ideas/plan.md"_s);
    touch(root + u"/Ideas/plan.md"_s, 3);
    bool indexed = false;
    // The index has to be rebuilt because these files were written after init(). Without waiting
    // for it, the rows that expect index hits could run against the old one.
    rig.ws.refrescar([&] { indexed = true; });
    QTRY_VERIFY(indexed);
    rig.spotlight.insert(u"factura"_s, home + u"/Descargas/factura.pdf\n"_s);
    // One path per line, in the form mdfind prints them.
    rig.spotlight.insert(u"youtube"_s, home + u"/Videos/youtube\n"_s + home + u"/Videos/youtube.txt\n"_s);

    // The order runs first and waits for its answer; the recorders compared below are filled by
    // then.
    QCOMPARE(rig.order(frame), answer);
    QCOMPARE(rig.processes(), processes);
    QCOMPARE(rig.openedPaths(), opened);
    // An untouched launcher is turned into an empty text, so that rows without an address can use
    // the same column.
    QCOMPARE(rig.urls.opened.isEmpty() ? QString() : rig.urls.opened.constFirst().toString(), url);
    QCOMPARE(rig.panel, panel);
    if (!panel.isEmpty())
        QVERIFY(!rig.panelQuery.isEmpty());
}

void TestOrdenesBuscar::openFailureIsReported()
{
    TestEnv env;
    QDir().mkpath(env.home() + u"/Downloads"_s);
    Rig rig(env);
    QVERIFY(rig.start());
    // Set after start(), and only the reply's value changes; the channel itself goes on answering.
    rig.openWorks = false;
    QCOMPARE(rig.order(R"({"t":"orden","id":"f1","accion":"abrir","args":{"q":"descargas"}})"),
             QByteArray(R"({"id":"f1")" + kNoPude));
    // "descargas" leads to the Downloads folder, and the attempt is recorded although it failed.
    QCOMPARE(rig.openedPaths(), QStringList{u"Downloads"_s});
    rig.urls.result = false;
    // The same link serves a second order, now failing in the URL launcher, and it gives the same
    // spoken answer as a failed path.
    QCOMPARE(rig.order(R"({"t":"orden","id":"f2","accion":"abrir","args":{"q":"YouTube"}})"),
             QByteArray(R"({"id":"f2")" + kNoPude));
    QCOMPARE(rig.urls.opened, QList<QUrl>{QUrl(u"https://www.youtube.com"_s)});
}

void TestOrdenesBuscar::desktopEntries()
{
    QTemporaryDir dir;
    const auto entry = [&](const char *file, const QByteArray &body) { writeFile(dir.filePath(QString::fromLatin1(file)), body); };
    // The entry's file name differs from its Name, so a match on "Calculator" has to read the
    // file's content or split its name.
    entry("org.gnome.Calculator.desktop", "[Desktop Entry]\nType=Application\nName=Calculator\nExec=gnome-calculator\n");
    entry("notas.desktop", "[Desktop Entry]\nType=Application\nName=Notas Rápidas\nNoDisplay=true\nExec=x\n");
    // A Name in an action group stands before the real one. The later lookup of "Reproductor"
    // shows that the main group's Name is the one used.
    entry("musica.desktop", "[Desktop Action x]\nName=Música\n[Desktop Entry]\nType=Application\nName=Reproductor\n");
    FakeProcessRunner runner;
    tavik::DesktopEntryAppLauncher apps(&runner, {dir.path()});
    // Spaces around the name and its case are ignored in the comparison.
    QCOMPARE(apps.entradaPara(u" calculator "_s), dir.filePath(u"org.gnome.Calculator.desktop"_s));
    QCOMPARE(apps.entradaPara(u"Calculator"_s), dir.filePath(u"org.gnome.Calculator.desktop"_s));
    QCOMPARE(apps.entradaPara(u"Notas Rápidas"_s), QString());    // hidden entry
    QCOMPARE(apps.entradaPara(u"Música"_s), dir.filePath(u"musica.desktop"_s));  // by its file name
    QCOMPARE(apps.entradaPara(u"Reproductor"_s), dir.filePath(u"musica.desktop"_s));

    // An optional separates "no callback yet" from "called with false", which a plain bool could
    // not do.
    std::optional<bool> opened;
    apps.abrirApp(u"calculator"_s, nullptr, [&](bool ok) { opened = ok; });
    QTRY_VERIFY(opened.has_value());
    QVERIFY(*opened);
    // The process receives the path of the entry that was found, never the text that was asked
    // for, and it runs under the launcher's time limit.
    QCOMPARE(runner.requests(), (QList<ProcessRequest>{{u"gio"_s, {u"launch"_s, dir.filePath(u"org.gnome.Calculator.desktop"_s)},
                                                        tavik::DesktopEntryAppLauncher::kLimiteMs}}));
    // A name that matches nothing starts nothing, whatever it says.
    opened.reset();
    apps.abrirApp(u"rm -rf ~"_s, nullptr, [&](bool ok) { opened = ok; });
    QTRY_VERIFY(opened.has_value());
    QVERIFY(!*opened);
    // Still the single request from the first call: a name without an entry ends in a false result
    // and no process.
    QCOMPARE(runner.requests().size(), 1);
}

// A core application is enough, because the panel and launchers are recorders without windows.
QTEST_GUILESS_MAIN(TestOrdenesBuscar)
#include "test_ordenes_buscar.moc"
