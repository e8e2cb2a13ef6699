// Searching by name: the index scope, the machine-wide search in its macOS form (mdfind
// arguments captured byte for byte by the fake runner, hostile texts included) and in its Linux
// form (a bounded walk), the user-file filter, the project test, the word root and the tolerant
// retry.

#include "platform/name_search.h"
#include "platform/process_runner.h"
#include "services/workspace/workspace_service.h"
#include "tests/support/fake_process_runner.h"
#include "tests/support/search_rig.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using tavik::MdfindNameSearch;
using tavik::ProcessRequest;
using tavik::WalkNameSearch;
using tavik::WorkspaceService;
using tavik::WsFile;
using tavik::WsScope;
using tavik::testing::FakeProcessRunner;
using tavik::testing::ScriptedAnswer;
using tavik::testing::TestEnv;
using tavik::testing::writeFile;
using Rig = tavik::testing::SearchRig;

namespace {

// Order and duplicates of the hits survive, so comparing the result with a list also checks the
// order in which they came back.
QStringList paths(const QList<WsFile> &list)
{
    QStringList out;
    for (const WsFile &f : list)
        out.append(f.path);
    return out;
}

}  // namespace

// Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row. The
// slots that need a disk build their own TestEnv and Rig as locals, so no files, cached answers or
// recorded requests pass from one to the next.
class TestWorkspaceSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void raizDeLaPalabra_data();
    void raizDeLaPalabra();
    void userFiles_data();
    void userFiles();
    void projectsAreCached();
    void mdfindArguments_data();
    void mdfindArguments();
    void mdfindOutputRead();
    void limitStopsLaterRoots();
    void blankTextStartsNothing();
    void tolerantRetry();
    void indexScope();
    void linuxWalk();
};

// An empty root means that the word gives none. The rows fix how much is cut: 1 letter from words
// of 5 and 6, 2 from 7, and 3 from 10 and 11, while 4 letters are too few.
void TestWorkspaceSearch::raizDeLaPalabra_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("root");
    QTest::newRow("11 letters") << u"presupuesto"_s << u"presupue"_s;
    QTest::newRow("10 letters") << u"vacaciones"_s << u"vacacio"_s;
    QTest::newRow("5 letters") << u"fotos"_s << u"foto"_s;
    QTest::newRow("6 letters") << u"musica"_s << u"music"_s;
    QTest::newRow("4 letters") << u"casa"_s << QString();
    QTest::newRow("with a space") << u"mis fotos"_s << QString();
    // Nine characters are typed but five are left after trimming, so the row gives the same root
    // as the plain word.
    QTest::newRow("trimmed first") << u"  fotos  "_s << u"foto"_s;
    // Seven characters, but eight bytes in UTF-8; the root keeps the first five characters.
    QTest::newRow("accented counted as characters") << u"canción"_s << u"canci"_s;
}

void TestWorkspaceSearch::raizDeLaPalabra()
{
    QFETCH(QString, text);
    QFETCH(QString, root);
    QCOMPARE(WorkspaceService::raizDeLaPalabra(text), root);
}

// The rows about projects lean on the package.json files that the test body writes into the home
// folder, into proyecto and into the volume disco. The prefix "X:" puts a file outside both the
// home and the volumes.
void TestWorkspaceSearch::userFiles_data()
{
    QTest::addColumn<QString>("relative");  // to the home folder; "V:" for the volume
    QTest::addColumn<bool>("kept");
    QTest::newRow("a document") << u"Documents/informe.pdf"_s << true;
    QTest::newRow("node_modules") << u"web/node_modules/x/informe.md"_s << false;
    QTest::newRow("build") << u"code/build/informe.txt"_s << false;
    // Folder names are matched with their case: "build" hides its files, "Build" does not. The
    // extension in the DMG row below is matched in upper case too.
    QTest::newRow("build in other case is kept") << u"Build/informe.txt"_s << true;
    QTest::newRow("hidden folder") << u".config/informe.txt"_s << false;
    QTest::newRow("inside a bundle") << u"Apps/Informe.app/Contents/informe.txt"_s << false;
    QTest::newRow("a dmg by its own name") << u"Downloads/informe.DMG"_s << false;
    // Library is hidden, as the caches row shows, yet the iCloud Drive folder inside it is kept.
    QTest::newRow("iCloud Drive") << u"Library/Mobile Documents/com~apple~CloudDocs/informe.pages"_s << true;
    QTest::newRow("Library caches") << u"Library/Caches/informe.txt"_s << false;
    QTest::newRow("keynote is a key") << u"Documents/charla.key"_s << false;
    QTest::newRow("log") << u"Documents/informe.log"_s << false;
    QTest::newRow("tool cache") << u"go/pkg/mod/informe.txt"_s << false;
    QTest::newRow("project folder") << u"proyecto/docs/informe.md"_s << false;
    QTest::newRow("marker at the home itself hides nothing") << u"informe.md"_s << true;
    QTest::newRow("on a volume") << u"V:disco/fotos/informe.jpg"_s << true;
    QTest::newRow("volume top marker hides nothing") << u"V:disco/informe.md"_s << true;
    QTest::newRow("outside every root") << u"X:informe.md"_s << false;
}

// Each row gets a fresh home holding the same three markers, then one file whose path decides the
// answer.
void TestWorkspaceSearch::userFiles()
{
    QFETCH(QString, relative);
    QFETCH(bool, kept);
    TestEnv env;
    Rig rig(env);
    // A marker at the very top of the home must not turn the whole home into a project; if it did,
    // the rows kept under the home would fail. The one on the volume checks the same for a
    // volume's top folder.
    writeFile(env.home() + u"/package.json"_s);
    writeFile(env.home() + u"/proyecto/package.json"_s);
    writeFile(rig.volumes + u"/disco/package.json"_s);
    QString path;
    if (relative.startsWith(u"V:"_s))
        path = rig.volumes + u'/' + relative.mid(2);
    else if (relative.startsWith(u"X:"_s))
        path = env.root() + u"/elsewhere/"_s + relative.mid(2);
    else
        path = env.home() + u'/' + relative;
    // The file is really created, so the answer is about a path that exists on disk.
    writeFile(path);
    QCOMPARE(rig.ws.esArchivoDelUsuario(path), kept);
}

// Shows that the project test remembers its answer for each folder, and which folders it looks at
// between the file and the base.
void TestWorkspaceSearch::projectsAreCached()
{
    TestEnv env;
    Rig rig(env);
    const QString doc = env.home() + u"/a/b/doc.md"_s;
    writeFile(doc);
    // This first question has to come before the marker is written: it is what stores "no project"
    // for the folders a and b.
    QVERIFY(!rig.ws.dentroDeUnProyecto(doc));
    // The answer of each folder stays for the life of the service.
    writeFile(env.home() + u"/a/Cargo.toml"_s);
    // Folder a now holds a marker, but the stored answer still wins.
    QVERIFY(!rig.ws.dentroDeUnProyecto(doc));
    Rig fresh(env);
    // A new service has nothing stored, looks at a again and finds Cargo.toml.
    QVERIFY(fresh.ws.dentroDeUnProyecto(doc));
    QVERIFY(fresh.ws.dentroDeUnProyecto(doc, env.home()));
    QVERIFY(!fresh.ws.dentroDeUnProyecto(doc, env.home() + u"/a"_s));  // the base itself is never tested
}

// The second column is the one argument expected after "-name". Only the blanks around the text
// go; quotes, operators and line breaks inside it arrive unchanged, because no shell or query
// parser stands between.
void TestWorkspaceSearch::mdfindArguments_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("passed");
    QTest::newRow("plain") << u"  informe "_s << u"informe"_s;
    QTest::newRow("quotes and backslashes") << u"it's \"a\" \\ b"_s << u"it's \"a\" \\ b"_s;
    QTest::newRow("query syntax stays text") << u"kMDItemFSName == '*' || *"_s << u"kMDItemFSName == '*' || *"_s;
    // The text follows "-name" as its value, so a leading dash has to reach mdfind as typed,
    // neither escaped nor dropped.
    QTest::newRow("a dash first") << u"-onlyin /"_s << u"-onlyin /"_s;
    QTest::newRow("shell characters") << u"$(rm -rf ~); `x` | y"_s << u"$(rm -rf ~); `x` | y"_s;
    QTest::newRow("inner line break") << u"a\nb"_s << u"a\nb"_s;
}

void TestWorkspaceSearch::mdfindArguments()
{
    QFETCH(QString, typed);
    QFETCH(QString, passed);
    TestEnv env;
    Rig rig(env);
    QDir().mkpath(rig.volumes + u"/Disco"_s);
    QVERIFY(QFile::link(env.home(), rig.volumes + u"/Enlace"_s));  // a link there is not a root
    writeFile(rig.volumes + u"/archivo"_s);                        // nor a file
    // The home comes first, then the real folders among the volumes. The requests below follow
    // this same order.
    QCOMPARE(rig.ws.raicesDeBusqueda(), (QStringList{env.home(), rig.volumes + u"/Disco"_s}));

    QVERIFY(rig.buscar(typed).isEmpty());
    // One process for each root, run with the same text and the same time limit. Comparing the
    // complete list also shows that nothing else was started.
    const QList<ProcessRequest> expected{
        {u"mdfind"_s, {u"-onlyin"_s, env.home(), u"-name"_s, passed}, MdfindNameSearch::kLimiteMs},
        {u"mdfind"_s, {u"-onlyin"_s, rig.volumes + u"/Disco"_s, u"-name"_s, passed}, MdfindNameSearch::kLimiteMs},
    };
    QCOMPARE(rig.runner.requests(), expected);
}

// Feeds mdfind output with mixed line ends, padding, an empty line and unwanted paths through the
// service, and checks what is left of it.
void TestWorkspaceSearch::mdfindOutputRead()
{
    TestEnv env;
    Rig rig(env);
    QDir().mkpath(rig.volumes + u"/Disco"_s);
    const QString home = env.home();
    const QString root = home + u"/Tavik"_s;
    writeFile(home + u"/viejo.txt"_s);
    {
        QFile old(home + u"/viejo.txt"_s);
        QVERIFY(old.open(QIODevice::ReadWrite));
        // Files written moments apart may have nearly equal times. Three days make this one surely
        // the oldest, so its place at the end of the hits is certain.
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    }
    writeFile(home + u"/nuevo.txt"_s);
    writeFile(root + u"/Notas/dentro.md"_s);
    writeFile(home + u"/Icon"_s);
    writeFile(rig.volumes + u"/Disco/fuera.txt"_s);
    QDir().mkpath(home + u"/carpeta"_s);
    // The workspace root is read from the preference-less default.
    bool started = false;
    rig.ws.init([&] { started = true; });
    // The search marks hits as inside the workspace by its root, which is known only once init has
    // finished.
    QTRY_VERIFY(started);

    rig.runner.setHandler([&](const ProcessRequest &r) {
        // Argument 1 is the folder after "-onlyin", so the fake can answer each root differently.
        if (r.arguments.value(1) == home)
            return ScriptedAnswer::output(
                (home + u"/viejo.txt\r\n  "_s + home + u"/nuevo.txt  \r\n\n"_s + home + u"/falta.txt\r"_s + home
                 + u"/Icon\n"_s + root + u"/Notas/dentro.md\n"_s + home + u"/.x/y.txt\n"_s + home + u"/carpeta"_s)
                    .toUtf8());
        if (r.arguments.value(1).endsWith(u"/Disco"_s))
        {
            // Output together with exit status 1 and a warning: the path must still be taken.
            ScriptedAnswer failed = ScriptedAnswer::output((rig.volumes + u"/Disco/fuera.txt\n"_s).toUtf8());
            failed.exitCode = 1;
            failed.standardError = "warning";
            return failed;
        }
        return ScriptedAnswer::cannotStart();
    });
    const QList<WsFile> hits = rig.buscar(u"x"_s);
    // Eight paths are named in all. Dropped are falta.txt, which is not on disk, Icon, and the
    // hidden .x/y.txt; left are viejo, nuevo, dentro, carpeta and fuera.
    QCOMPARE(paths(hits).size(), 5);
    QCOMPARE(hits.last().path, home + u"/viejo.txt"_s);  // newest first
    for (const WsFile &f : hits) {
        QCOMPARE(f.insideWorkspace, f.path.startsWith(root + u'/'));
        QVERIFY(f.path != home + u"/Icon"_s);
    }
    QVERIFY(paths(hits).contains(home + u"/carpeta"_s));
    QVERIFY(paths(hits).contains(rig.volumes + u"/Disco/fuera.txt"_s));  // exit status ignored

    // A root whose mdfind cannot start gives nothing.
    rig.runner.setHandler([](const ProcessRequest &) { return ScriptedAnswer::cannotStart(); });
    QVERIFY(rig.buscar(u"x"_s).isEmpty());
}

// The Rig's second argument is the limit of hits. The home alone names eight files, so five are
// kept and the second root, Disco, needs no process.
void TestWorkspaceSearch::limitStopsLaterRoots()
{
    TestEnv env;
    Rig rig(env, 5);
    QDir().mkpath(rig.volumes + u"/Disco"_s);
    QByteArray out;
    for (int i = 0; i < 8; ++i) {
        writeFile(env.home() + u"/f"_s + QString::number(i) + u".txt"_s);
        out += (env.home() + u"/f"_s + QString::number(i) + u".txt\n"_s).toUtf8();
    }
    rig.runner.setHandler([out](const ProcessRequest &) { return ScriptedAnswer::output(out); });
    QCOMPARE(rig.buscar(u"f"_s).size(), 5);
    QCOMPARE(rig.runner.requests().size(), 1);
}

// Text that is blank after trimming ends the search before any process, in both scopes and in the
// tolerant form.
void TestWorkspaceSearch::blankTextStartsNothing()
{
    TestEnv env;
    Rig rig(env);
    QVERIFY(rig.buscar(u"   "_s).isEmpty());
    QVERIFY(rig.buscar(u" \t "_s, WsScope::workspace).isEmpty());
    QVERIFY(rig.tolerante(u"  "_s).isEmpty());
    QVERIFY(rig.runner.requests().isEmpty());
}

// The tolerant search tries the full word first and, when the filter keeps nothing, once more with
// the word's root.
void TestWorkspaceSearch::tolerantRetry()
{
    TestEnv env;
    Rig rig(env);
    writeFile(env.home() + u"/presupuestos 2024/hoja.xlsx"_s);
    writeFile(env.home() + u"/presupuesto.pdf"_s);
    rig.runner.setHandler([&](const ProcessRequest &r) {
        // Argument 3 is the text after "-name". The full word gets empty output, so only the retry
        // with "presupue" can bring hits.
        if (r.arguments.value(3) == u"presupue"_s)
            return ScriptedAnswer::output(
                (env.home() + u"/presupuestos 2024\n"_s + env.home() + u"/presupuesto.pdf\n"_s).toUtf8());
        return ScriptedAnswer::output();
    });
    const auto folders = [](const WsFile &f) { return f.isDir; };
    // The retry names a folder and a PDF; the filter is applied to it too and leaves the folder.
    QCOMPARE(paths(rig.tolerante(u"presupuesto"_s, folders)), QStringList{env.home() + u"/presupuestos 2024"_s});
    QCOMPARE(rig.runner.requests().size(), 2);
    QCOMPARE(rig.runner.requests().at(1).arguments.value(3), u"presupue"_s);

    // Something kept at once: no retry. A short word: no retry.
    rig.runner.clearRequests();
    rig.runner.setHandler([&](const ProcessRequest &) {
        return ScriptedAnswer::output((env.home() + u"/presupuesto.pdf\n"_s).toUtf8());
    });
    QCOMPARE(rig.tolerante(u"presupuesto"_s).size(), 1);
    QCOMPARE(rig.runner.requests().size(), 1);
    rig.runner.clearRequests();
    // The fake still names the PDF, which the folder filter rejects. A retry would be due, but
    // "casa" has four letters and gives no root, so one request is all.
    QVERIFY(rig.tolerante(u"casa"_s, folders).isEmpty());
    QCOMPARE(rig.runner.requests().size(), 1);
}

void TestWorkspaceSearch::indexScope()
{
    TestEnv env;
    Rig rig(env);
    bool started = false;
    rig.ws.init([&] { started = true; });
    QTRY_VERIFY(started);
    // Folders included, case folded, in index order; the machine is not asked.
    const QList<WsFile> hits = rig.buscar(u" IMÁG "_s, WsScope::workspace);
    QCOMPARE(paths(hits), QStringList{rig.ws.root() + u"/Imágenes"_s});
    // The index holds six entries after a start; Notas is the one without an "e".
    QCOMPARE(rig.buscar(u"e"_s, WsScope::workspace).size(), 5);  // Documentos, Ideas, Imágenes, Léeme.md, Recibidos
    QVERIFY(rig.runner.requests().isEmpty());
}

// First the walk by itself, as a static call, then the same walk behind the service.
void TestWorkspaceSearch::linuxWalk()
{
    TestEnv env;
    const QString home = env.home();
    writeFile(home + u"/Documents/Informe Anual.pdf"_s);
    writeFile(home + u"/a/b/c/informe.txt"_s);
    writeFile(home + u"/.oculto/informe.txt"_s);
    writeFile(home + u"/otro.txt"_s);
    // If the walk followed this link, informe.txt would be found a second time under enlace.
    QVERIFY(QFile::link(home + u"/a"_s, home + u"/enlace"_s));
    QStringList found = WalkNameSearch::recorrer(home, u"INFORME"_s, {});
    found.sort();
    QCOMPARE(found, (QStringList{home + u"/Documents/Informe Anual.pdf"_s, home + u"/a/b/c/informe.txt"_s}));
    // Bounded: by depth and by the number of entries looked at.
    QCOMPARE(WalkNameSearch::recorrer(home, u"informe"_s, {1, 300000, 5000}).size(), 1);
    // Which three entries are looked at first depends on how the folder is listed, so the test can
    // only bound the number of hits, not fix it.
    QVERIFY(WalkNameSearch::recorrer(home, u"informe"_s, {12, 3, 5000}).size() <= 1);

    // Through the service, with the same filter: the hidden hit never comes back.
    WalkNameSearch walk;
    WorkspaceService::Settings s;
    // This folder does not exist, so the home is the one root searched.
    s.carpetaVolumenes = env.root() + u"/none"_s;
    WorkspaceService ws(nullptr, tavik::CanalWorkspace(), &walk, s);
    std::optional<QList<WsFile>> answer;
    ws.buscar(u"informe"_s, WsScope::maquina, nullptr, [&](const QList<WsFile> &l) { answer = l; });
    // The optional tells "not answered yet" from an answer with an empty list.
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(answer->size(), 2);
}

// Provides a QCoreApplication without a display; the waits above need its event loop for answers
// that come on a later turn.
QTEST_GUILESS_MAIN(TestWorkspaceSearch)
#include "test_workspace_search.moc"
