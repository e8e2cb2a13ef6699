// The workspace folder on a private home: its layout and read-me, the confinement of every
// write, rename, move to the Trash and new file (hostile paths refused with the exact message,
// nothing written outside), free names, no replacing on rename, links acted on as links, the
// index walk with its limits and the watch that keeps it current.

#include "engine/method_channel.h"
#include "services/workspace/workspace_canal.h"
#include "services/workspace/workspace_service.h"
#include "services/workspace/ws_file.h"
#include "tests/support/temp_preferences.h"
#include "tests/support/test_env.h"
#include "tests/support/workspace_wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using tavik::FinDeLinea;
using tavik::TextoArchivo;
using tavik::WorkspaceService;
using tavik::WsFile;
using tavik::WsKind;
using tavik::testing::TempPreferences;
using tavik::testing::TestEnv;

// QTest::addColumn and QFETCH carry values through the meta-type system, so both enums are
// declared to it. The macro has to stand outside every namespace and before the first use of the
// type.
Q_DECLARE_METATYPE(tavik::WsKind)
Q_DECLARE_METATYPE(tavik::FinDeLinea)

namespace {

// The host side of "tavik/workspace" as far as the workspace uses it.
struct Host {
    // The handler keeps a pointer to this object, so a Host must stay at its address for as long
    // as calls can arrive.
    explicit Host(engine::ChannelRegistry &registry)
    {
        // Each call is recorded before it is answered, so a test can also see the ones answered
        // with a failure. The reply is given within the call itself.
        registry.setHandler(u"tavik/workspace"_s, [this](const QString &method, const QVariant &args, engine::ReplyCallback reply) {
            calls.append({method, args.toMap()});
            // The file is removed rather than moved, which is enough to see that it left the
            // workspace. With trashWorks off the removal is not even tried, so the file stays and
            // the answer is false.
            if (method == u"trash"_s) {
                const QString path = args.toMap().value(u"path"_s).toString();
                const bool ok = trashWorks && QFile::remove(path);
                reply(engine::MethodReply::success(ok));
            } else if (method == u"pickFiles"_s) {
                // An empty list is the answer of a user who cancelled the choice.
                reply(engine::MethodReply::success(picked));
            } else if (method == u"setFolderIcon"_s) {
                reply(engine::MethodReply::success(iconAnswer));
            } else {
                reply(engine::MethodReply::success(true));
            }
        });
    }
    int count(const QString &method) const
    {
        int n = 0;
        for (const auto &c : calls)
            n += c.first == method;
        return n;
    }
    // Kept in order of arrival: tests read the last entry to learn which path the host was given.
    QList<QPair<QString, QVariantMap>> calls;
    QStringList picked;
    QVariant iconAnswer = true;
    bool trashWorks = true;
};

// A file that cannot be opened gives a marker text instead of an empty array, so a missing file
// and an empty one differ in a comparison.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the missing parent folders first and replaces what the file held. A failed QVERIFY in here
// leaves only this helper; the calling test goes on, already marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every entry under `folder` except those under `except`, with the content of files.
QMap<QString, QByteArray> snapshot(const QString &folder, const QString &except)
{
    // Sorted by path, so two snapshots compare equal whatever order the iterator lists the entries
    // in.
    QMap<QString, QByteArray> out;
    // Hidden and System bring in dot files and broken links. Links are not followed, so a folder
    // reached only through one is not entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p == except || p.startsWith(except + u'/'))
            continue;
        // The slash in the test above matters: without it, excluding Tavik would also exclude its
        // sibling Tavik2, which the hostile rows try to change.
        const QFileInfo info(p);
        out.insert(p, info.isFile() && !info.isSymLink() ? readAll(p) : QByteArray("<dir-or-link>"));
    }
    return out;
}

// Holds a service with everything it talks to, and turns its operations, which answer through a
// callback, into calls that return the answer. It makes no home of its own, so a test creates its
// TestEnv first.
struct Rig {
    explicit Rig(WorkspaceService::Settings settings = quick())
        : host(registry)
        , ws(&prefs.prefs(), tavik::CanalWorkspace(&registry), nullptr, settings)
    {
    }
    static WorkspaceService::Settings quick()
    {
        WorkspaceService::Settings s;
        s.demoraMs = 30;
        return s;
    }
    // Can be called again on the same Rig; the icon test does so to see what a later start asks of
    // the host.
    bool start() { return tavik::testing::startWorkspace(ws); }
    // Runs one guarded operation and answers (path, error).
    template<typename Call>
    QPair<QString, QString> wait(Call call)
    {
        return tavik::testing::waitForPathAnswer(call);
    }
    QString borrar(const QString &path)
    {
        // Deleting answers with an error alone. An empty path is put in front so that the same
        // wait serves, and only the error is handed on.
        return wait([&](auto done) { ws.borrar(path, nullptr, [done](const QString &e) { done(QString(), e); }); }).second;
    }
    QPair<QString, QString> renombrar(const QString &path, const QString &name)
    {
        return wait([&](auto done) { ws.renombrar(path, name, nullptr, done); });
    }
    QPair<QString, QString> escribir(const QString &path, const QByteArray &bytes)
    {
        return wait([&](auto done) { ws.escribirBytes(path, bytes, nullptr, done); });
    }
    QPair<QString, QString> crear(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        return wait([&](auto done) { ws.crearArchivo(folder, name, bytes, nullptr, done); });
    }
    // Paths relative to the root, sorted by name. The index itself runs from newest to oldest, so
    // tests that care about that order read archivos() instead.
    QStringList indexNames() const
    {
        QStringList out;
        // One more than the root's length also cuts the slash after it: "/h/Tavik/Notas/a.md" with
        // root "/h/Tavik" gives "Notas/a.md".
        for (const WsFile &f : ws.archivos())
            out.append(f.path.mid(ws.root().size() + 1));
        out.sort();
        return out;
    }

    // The order of these members matters. They are built from top to bottom, so the preferences,
    // the registry and the host's handler exist before the service receives them, and they are
    // destroyed in reverse, so the service goes first.
    TempPreferences prefs;
    engine::ChannelRegistry registry;
    Host host;
    WorkspaceService ws;
};

// The expected bytes, written with escapes so that they do not depend on how this source is
// encoded. The literal is broken after the last escape in "bitácoras" because the "c" that follows
// is a hexadecimal digit and would be read as part of the escape.
const QByteArray kLeeme =
    "# Workspace de Tavik\n\nEsta carpeta es el espacio de trabajo de Tavik. Todo lo que crea, guarda o recibe\n"
    "queda ac\xc3\xa1, en archivos normales que puedes abrir con cualquier app.\n\n"
    "- **Documentos** \xe2\x80\x94 documentos, hojas de c\xc3\xa1lculo y presentaciones.\n"
    "- **Ideas** \xe2\x80\x94 ideas sueltas y notas r\xc3\xa1pidas.\n"
    "- **Notas** \xe2\x80\x94 apuntes, reuniones y bit\xc3\xa1" "coras.\n"
    "- **Im\xc3\xa1genes** \xe2\x80\x94 im\xc3\xa1genes y capturas.\n"
    "- **Recibidos** \xe2\x80\x94 lo que traes desde otras carpetas.\n\n"
    "Tavik solo borra o modifica archivos que est\xc3\xa9n ac\xc3\xa1 adentro. Puede *buscar* y\n"
    "*abrir* archivos del resto de tus carpetas, pero no los toca.\n";

// One field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 statusKiB(const QByteArray &field)
{
    // For a line such as "VmRSS:    5120 kB", the name and colon are cut, the rest is trimmed and
    // its first word gives 5120.
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the peak resident memory (VmHWM) again from the present one.
bool resetPeakMemory()
{
    QFile f(u"/proc/self/clear_refs"_s);
    // False where the file cannot be opened or written; the caller then skips its test, since an
    // old peak would say nothing about the copy.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

}  // namespace

// Each slot that starts a service makes its own TestEnv, and with it a new private home, so the
// tests can run alone or in any order. Slots ending in _data supply the rows of the slot they are
// named after.
class TestWorkspaceService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutAndReadme();
    void iconOnlyOnceAndStoredRoot();
    void initFailure();
    void kinds_data();
    void kinds();
    void dentroDelRoot_data();
    void dentroDelRoot();
    void hostilePathsRefused_data();
    void hostilePathsRefused();
    void encodedDotsStayLiteral();
    void freeNames_data();
    void freeNames();
    void newFilesAreExclusive();
    void renameNeverReplaces();
    void linksAreActedOnAsLinks();
    void writeReplacesAtomically();
    void trash();
    void indexWalk();
    void indexFollowsTheFolder();
    void watchUpdatesWithoutAWalk();
    void operationsUpdateWithoutAWalk();
    void latestRebuildWins();
    void supersededCallerSeesItsChange();
    void folderChangesWhileAnnounced();
    void importIntoRecibidos();
    void importCopiesInPieces_data();
    void importCopiesInPieces();
    void readText_data();
    void readText();
    void readRefusesWhatIsNotAFile();
    void editKeepsTheRest_data();
    void editKeepsTheRest();
};

// Covers the first start on an empty home and a second one on a home that the user has already
// changed.
void TestWorkspaceService::layoutAndReadme()
{
    TestEnv env;
    QCOMPARE(WorkspaceService::textoLeeme(), kLeeme);
    // The 18 bytes between the two sizes are the accents and dashes: eight accented letters take
    // one byte more than their one character, and five dashes take two more each.
    QCOMPARE(kLeeme.size(), 579);
    QCOMPARE(QString::fromUtf8(kLeeme).size(), 561);

    Rig rig;
    // The spy is attached before the start, because the first announcement comes during it.
    QSignalSpy changed(&rig.ws, &WorkspaceService::cambiado);
    QVERIFY(rig.start());
    const QString root = env.home() + u"/Tavik"_s;
    QCOMPARE(rig.ws.root(), root);
    for (const QString &sub : {u"Documentos"_s, u"Ideas"_s, u"Notas"_s, u"Imágenes"_s, u"Recibidos"_s})
        QVERIFY2(QFileInfo(root + u'/' + sub).isDir(), qPrintable(sub));
    QCOMPARE(readAll(root + u"/Léeme.md"_s), kLeeme);
    QVERIFY(changed.size() >= 1);
    // The index holds the layout (and no temporary file of the write).
    QCOMPARE(rig.indexNames(), (QStringList{u"Documentos"_s, u"Ideas"_s, u"Imágenes"_s, u"Léeme.md"_s, u"Notas"_s,
                                            u"Recibidos"_s}));
    // Without an argument the root itself is listed: the five folders and the read-me.
    QCOMPARE(rig.ws.contenidoDe().size(), 6);
    // Folders do not count as recent, which leaves the read-me.
    QCOMPARE(rig.ws.recientes().size(), 1);

    // A second start keeps an edited read-me and makes a removed folder again.
    writeFile(root + u"/Léeme.md"_s, "mine");
    QVERIFY(QDir(root + u"/Ideas"_s).removeRecursively());
    // A second service with its own preferences on the same home, so what it finds comes from the
    // disk and not from memory.
    Rig again;
    QVERIFY(again.start());
    QCOMPARE(readAll(root + u"/Léeme.md"_s), QByteArray("mine"));
    QVERIFY(QFileInfo(root + u"/Ideas"_s).isDir());
}

// The flag is stored only after the host reports success. The calls therefore go 1, 2, 2 over
// three starts: refused, repeated and accepted, then not asked again.
void TestWorkspaceService::iconOnlyOnceAndStoredRoot()
{
    TestEnv env;
    {
        Rig rig;
        rig.host.iconAnswer = false;
        QVERIFY(rig.start());
        QCOMPARE(rig.host.count(u"setFolderIcon"_s), 1);
        // A refusal leaves no flag at all, which is what lets the next start try once more.
        QVERIFY(!rig.prefs->contains(u"workspaceIcono"_s));
        rig.host.iconAnswer = true;
        QVERIFY(rig.start());
        QCOMPARE(rig.host.count(u"setFolderIcon"_s), 2);
        QCOMPARE(rig.host.calls.last().second.value(u"path"_s).toString(), env.home() + u"/Tavik"_s);
        QCOMPARE(rig.prefs->flag(u"workspaceIcono"_s), std::optional<bool>(true));
        QVERIFY(rig.start());
        QCOMPARE(rig.host.count(u"setFolderIcon"_s), 2);
    }
    // A root kept in the preferences replaces the default one under the home, and the layout is
    // made there.
    Rig stored;
    const QString other = env.root() + u"/otro sitio"_s;
    stored.prefs->setString(u"workspaceRoot"_s, other);
    QVERIFY(stored.start());
    QCOMPARE(stored.ws.root(), other);
    QVERIFY(QFileInfo(other + u"/Recibidos"_s).isDir());
    // The start may leave the preference as it was or without a value, but must not put another
    // folder in it.
    QVERIFY(!stored.prefs->contains(u"workspaceRoot"_s) || stored.prefs->string(u"workspaceRoot"_s) == other);
}

// A failed start must still call back, or whoever waits for it would wait for good. Here listo()
// means that the start has ended, not that it went well; error() tells the difference and the
// index stays empty.
void TestWorkspaceService::initFailure()
{
    TestEnv env;
    // A plain file under the workspace's name makes it impossible to create the folder.
    writeFile(env.home() + u"/Tavik"_s, "a file where the folder should be");
    Rig rig;
    bool done = false;
    rig.ws.init([&] { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(rig.ws.listo());
    QVERIFY(rig.ws.error().has_value());
    QVERIFY(rig.ws.archivos().isEmpty());
}

// The kind comes from the name and the isDir flag alone: none of these paths exists. Being
// editable is a separate answer, so a CSV file is a sheet and can still be edited in the app.
void TestWorkspaceService::kinds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<WsKind>("kind");
    QTest::addColumn<bool>("editable");
    // Being a folder outweighs the extension, so this is neither a PDF nor editable.
    QTest::newRow("folder named like a pdf") << u"/a/b.pdf"_s << true << WsKind::carpeta << false;
    QTest::newRow("docx upper case") << u"/a/Informe.DOCX"_s << false << WsKind::documento << false;
    QTest::newRow("csv is a sheet, editable") << u"/a/t.csv"_s << false << WsKind::hoja << true;
    QTest::newRow("keynote") << u"/a/k.key"_s << false << WsKind::presentacion << false;
    QTest::newRow("pdf") << u"/a/x.pdf"_s << false << WsKind::pdf << false;
    QTest::newRow("heic") << u"/a/x.heic"_s << false << WsKind::imagen << false;
    QTest::newRow("flac") << u"/a/x.flac"_s << false << WsKind::audio << false;
    QTest::newRow("m4v") << u"/a/x.m4v"_s << false << WsKind::video << false;
    QTest::newRow("markdown") << u"/a/x.markdown"_s << false << WsKind::nota << true;
    QTest::newRow("json is code, editable") << u"/a/x.json"_s << false << WsKind::codigo << true;
    QTest::newRow("no extension") << u"/a/Makefile"_s << false << WsKind::otro << false;
    // A dot at the start makes a hidden name, not an extension, so ".md" is no note.
    QTest::newRow("leading dot only") << u"/a/.md"_s << false << WsKind::otro << false;
    QTest::newRow("unknown") << u"/a/x.zip"_s << false << WsKind::otro << false;
}

void TestWorkspaceService::kinds()
{
    QFETCH(QString, path);
    QFETCH(bool, isDir);
    QFETCH(WsKind, kind);
    QFETCH(bool, editable);
    WsFile f;
    f.path = path;
    f.isDir = isDir;
    QCOMPARE(f.kind(), kind);
    QCOMPARE(f.editableEnLaApp(), editable);
    // Fixes the number behind this kind, so that inserting or reordering values ahead of it is
    // noticed here.
    QCOMPARE(int(WsKind::otro), 10);
}

// The test is made on the cleaned and resolved path, not on the text. The root does not count as
// inside itself, since it must not be renamed, replaced or trashed as one of its own entries.
void TestWorkspaceService::dentroDelRoot_data()
{
    QTest::addColumn<QString>("relative");  // to the home folder
    QTest::addColumn<bool>("inside");
    QTest::newRow("the root itself") << u"Tavik"_s << false;
    QTest::newRow("root with a trailing slash") << u"Tavik/"_s << false;
    QTest::newRow("a folder") << u"Tavik/Notas"_s << true;
    QTest::newRow("missing file deep") << u"Tavik/Notas/a/b/c.md"_s << true;
    // Dots that stay within the root are allowed: the path comes down to Tavik/Ideas/x.md.
    QTest::newRow("into Notas, back, into Ideas") << u"Tavik/Notas/../Ideas/x.md"_s << true;
    QTest::newRow("climbing out") << u"Tavik/Notas/../../x.md"_s << false;
    // Begins with the same letters as the root but is another folder, so a plain prefix comparison
    // would wrongly accept it.
    QTest::newRow("prefix sibling") << u"Tavik2/x.md"_s << false;
    QTest::newRow("repeated separators") << u"Tavik//Notas///x.md"_s << true;
    // The parent folders are resolved through links, which puts x.md in afuera. In the row below
    // the link is the last part of the path and is not resolved, so the link can be acted on while
    // nothing behind it can.
    QTest::newRow("through a link out") << u"Tavik/Documentos/salida/x.md"_s << false;
    QTest::newRow("the link itself") << u"Tavik/Documentos/salida"_s << true;
}

void TestWorkspaceService::dentroDelRoot()
{
    QFETCH(QString, relative);
    QFETCH(bool, inside);
    TestEnv env;
    Rig rig;
    // Before the start there is no root to be inside of, so even a path that will be valid later
    // is answered with false.
    QVERIFY(!rig.ws.dentroDelRoot(env.home() + u"/Tavik/x"_s));  // no root yet
    QVERIFY(rig.start());
    QDir().mkpath(env.home() + u"/afuera"_s);
    // The target exists, so the link works and resolving it really leads outside.
    QVERIFY(QFile::link(env.home() + u"/afuera"_s, env.home() + u"/Tavik/Documentos/salida"_s));
    QCOMPARE(rig.ws.dentroDelRoot(env.home() + u'/' + relative), inside);
}

// The verb is the word expected in the message. Creating a file is reported as writing, so the
// "crear" rows expect "escribir".
void TestWorkspaceService::hostilePathsRefused_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("target");  // "~" is the home folder, "@" the root
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("verb");

    QTest::newRow("write: dot dot") << u"escribir"_s << u"@/Notas/../../fuera.txt"_s << QString() << u"escribir"_s;
    QTest::newRow("write: absolute outside") << u"escribir"_s << u"~/fuera.txt"_s << QString() << u"escribir"_s;
    QTest::newRow("write: prefix sibling") << u"escribir"_s << u"~/Tavik2/x.txt"_s << QString() << u"escribir"_s;
    QTest::newRow("write: through a link out") << u"escribir"_s << u"@/Documentos/salida/x.txt"_s << QString()
                                               << u"escribir"_s;
    QTest::newRow("write: the root") << u"escribir"_s << u"@"_s << QString() << u"escribir"_s;
    // The folder name here is the root's name with a line break added, and the ".." takes that
    // folder away again: what is left is fuera.txt in the home.
    QTest::newRow("write: line break") << u"escribir"_s << u"@\n/../fuera.txt"_s << QString() << u"escribir"_s;
    // Relative to the current folder, which the test sets to the home, so a write that got through
    // would land where the snapshot sees it.
    QTest::newRow("write: relative") << u"escribir"_s << u"fuera.txt"_s << QString() << u"escribir"_s;
    QTest::newRow("rename: dot dot") << u"renombrar"_s << u"@/Notas/a.md"_s << u"../../fuera.md"_s << u"renombrar"_s;
    QTest::newRow("rename: into a link out") << u"renombrar"_s << u"@/Notas/a.md"_s << u"../Documentos/salida/a.md"_s
                                             << u"renombrar"_s;
    // The part "..\n" is an ordinary name, not a step up. From Notas the path goes to the root,
    // into that folder, back to the root and up to the home, so it ends outside.
    QTest::newRow("rename: line break out") << u"renombrar"_s << u"@/Notas/a.md"_s << u"../..\n/../../fuera.md"_s
                                            << u"renombrar"_s;
    QTest::newRow("rename: outside file") << u"renombrar"_s << u"~/afuera/secreto.txt"_s << u"x.txt"_s
                                          << u"renombrar"_s;
    QTest::newRow("rename: the root") << u"renombrar"_s << u"@"_s << u"Otro"_s << u"renombrar"_s;
    QTest::newRow("trash: outside file") << u"borrar"_s << u"~/afuera/secreto.txt"_s << QString() << u"borrar"_s;
    QTest::newRow("trash: through a link") << u"borrar"_s << u"@/Documentos/salida/secreto.txt"_s << QString()
                                           << u"borrar"_s;
    QTest::newRow("trash: prefix sibling") << u"borrar"_s << u"~/Tavik2/x.txt"_s << QString() << u"borrar"_s;
    QTest::newRow("trash: the root") << u"borrar"_s << u"@"_s << QString() << u"borrar"_s;
    // A relative folder starts at the root and the name is joined to it: Notas/../../fuera.txt is
    // fuera.txt in the home.
    QTest::newRow("new file: name climbs") << u"crear"_s << u"Notas"_s << u"../../fuera.txt"_s << u"escribir"_s;
    QTest::newRow("new file: folder climbs") << u"crear"_s << u"../afuera"_s << u"x.txt"_s << u"escribir"_s;
    QTest::newRow("new file: linked folder") << u"crear"_s << u"Documentos/salida"_s << u"x.txt"_s << u"escribir"_s;
    QTest::newRow("new file: absolute folder") << u"crear"_s << u"~/afuera"_s << u"x.txt"_s << u"escribir"_s;
    // Notas/.. is the root itself, which is not a place for a file.
    QTest::newRow("new file: dot dot name") << u"crear"_s << u"Notas"_s << u".."_s << u"escribir"_s;
}

// Runs each hostile path against a workspace with tempting targets around it, then checks the
// refusal's exact text and that the disk is as it was.
void TestWorkspaceService::hostilePathsRefused()
{
    QFETCH(QString, op);
    QFETCH(QString, target);
    QFETCH(QString, name);
    QFETCH(QString, verb);

    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString home = env.home();
    const QString root = rig.ws.root();
    writeFile(home + u"/afuera/secreto.txt"_s, "secret");
    writeFile(home + u"/Tavik2/x.txt"_s, "sibling");
    writeFile(root + u"/Notas/a.md"_s, "a");
    QVERIFY(QFile::link(home + u"/afuera"_s, root + u"/Documentos/salida"_s));
    // The current folder belongs to the whole process, so it is set in each row rather than once.
    QDir::setCurrent(home);
    // The placeholders are filled in here because the home and the root are not known while the
    // rows are built.
    target.replace(u'~', home).replace(u'@', root);
    if (name.startsWith(u'~'))
        name.replace(u'~', home);

    // Taken after all the files and the link are in place. It covers everything around the
    // workspace; the one file inside that the rows aim at is compared separately.
    const auto before = snapshot(env.root(), root);
    const QByteArray rootBefore = readAll(root + u"/Notas/a.md"_s);
    QString error;
    if (op == u"escribir"_s)
        error = rig.escribir(target, "hostile").second;
    else if (op == u"renombrar"_s)
        error = rig.renombrar(target, name).second;
    else if (op == u"borrar"_s)
        error = rig.borrar(target);
    else
        error = rig.crear(target, name, "hostile").second;

    QCOMPARE(error, u"Tavik solo puede "_s + verb + u" dentro de su workspace ("_s + root + u")."_s);
    QCOMPARE(snapshot(env.root(), root), before);
    QCOMPARE(readAll(root + u"/Notas/a.md"_s), rootBefore);
    // The refusal comes before the host is asked, so a forbidden path is not even sent to it.
    QCOMPARE(rig.host.count(u"trash"_s), 0);
}

// Percent signs are ordinary characters in a path. Nothing decodes "%2e%2e" into "..", so the
// write succeeds, makes two folders of that name inside the root and changes nothing outside.
void TestWorkspaceService::encodedDotsStayLiteral()
{
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString root = rig.ws.root();
    const auto before = snapshot(env.root(), root);
    const auto [path, error] = rig.escribir(root + u"/%2e%2e/%2e%2e/x.txt"_s, "literal");
    QCOMPARE(error, QString());
    QCOMPARE(path, root + u"/%2e%2e/%2e%2e/x.txt"_s);
    QCOMPARE(readAll(path), QByteArray("literal"));
    QCOMPARE(snapshot(env.root(), root), before);
}

// In the column of taken names, a slash at the end asks for a folder and an "@" for a link that
// leads nowhere; other names become files.
void TestWorkspaceService::freeNames_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList{} << u"a.txt"_s << u"a.txt"_s;
    // Numbering starts at 2, and the first number that is free is used: "a 2.txt" exists, so the
    // answer is "a 3.txt".
    QTest::newRow("plain and 2 taken") << QStringList{u"a.txt"_s, u"a 2.txt"_s} << u"a.txt"_s << u"a 3.txt"_s;
    QTest::newRow("no extension") << QStringList{u"Informe"_s} << u"Informe"_s << u"Informe 2"_s;
    QTest::newRow("only a leading dot") << QStringList{u".notas"_s} << u".notas"_s << u".notas 2"_s;
    // Only the part after the last dot is treated as the extension, so the number lands before
    // ".gz".
    QTest::newRow("last dot splits") << QStringList{u"a.tar.gz"_s} << u"a.tar.gz"_s << u"a.tar 2.gz"_s;
    QTest::newRow("a folder takes the name") << QStringList{u"dir/"_s} << u"dir"_s << u"dir 2"_s;
    // An existence check that follows links calls this name free, although a link already occupies
    // it.
    QTest::newRow("a broken link takes the name") << QStringList{u"roto@"_s} << u"roto"_s << u"roto 2"_s;
}

void TestWorkspaceService::freeNames()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, wanted);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // The chopped call removes the "@" marker from the name. The link's target is never created,
    // which is what keeps the link broken.
    for (const QString &t : taken) {
        if (t.endsWith(u'/'))
            QDir().mkpath(dir.filePath(t));
        else if (t.endsWith(u'@'))
            QVERIFY(QFile::link(dir.filePath(u"nowhere"_s), dir.filePath(t.chopped(1))));
        else
            writeFile(dir.filePath(t), "x");
    }
    // A static call that needs no service: it looks at the folder and proposes a path.
    QCOMPARE(WorkspaceService::rutaLibre(dir.filePath(wanted)), dir.filePath(expected));

    // All 98 numbers taken: the epoch milliseconds.
    if (taken.isEmpty()) {
        // The plain name and the numbers 2 to 99 are all taken. This part does not depend on the
        // row, so it runs for the one with nothing taken.
        writeFile(dir.filePath(u"b.md"_s), "x");
        for (int n = 2; n <= 99; ++n)
            writeFile(dir.filePath(u"b "_s + QString::number(n) + u".md"_s), "x");
        const QString got = WorkspaceService::rutaLibre(dir.filePath(u"b.md"_s));
        // The time in milliseconds has had 13 digits since 2001 and keeps them until the year
        // 2286, so the pattern needs no exact value.
        QVERIFY2(QRegularExpression(u"/b \\d{13}\\.md$"_s).match(got).hasMatch(), qPrintable(got));
    }
}

// Asking twice for one name must give two files, the second under a free name, and leave the first
// as it was.
void TestWorkspaceService::newFilesAreExclusive()
{
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString root = rig.ws.root();
    const auto first = rig.crear(u"Documentos"_s, u"Informe.md"_s, "one");
    // The same folder given as an absolute path; a folder in either form leads to the same place.
    const auto second = rig.crear(root + u"/Documentos"_s, u"Informe.md"_s, "two");
    // Neither Nueva nor Sub exists, so both are made on the way.
    const auto third = rig.crear(u"Nueva/Sub"_s, u"Informe.md"_s, "three");
    QCOMPARE(first, qMakePair(root + u"/Documentos/Informe.md"_s, QString()));
    QCOMPARE(second, qMakePair(root + u"/Documentos/Informe 2.md"_s, QString()));
    QCOMPARE(third, qMakePair(root + u"/Nueva/Sub/Informe.md"_s, QString()));
    QCOMPARE(readAll(first.first), QByteArray("one"));
    QCOMPARE(readAll(second.first), QByteArray("two"));
    // This only proposes a path. The listing at the end of the test still shows two files, so no
    // third was created.
    QCOMPARE(rig.ws.rutaPara(u"Informe.md"_s, u"Documentos"_s), root + u"/Documentos/Informe 3.md"_s);
    QVERIFY(rig.indexNames().contains(u"Documentos/Informe 2.md"_s));
    // No temporary file is left behind.
    QCOMPARE(QDir(root + u"/Documentos"_s).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"Informe 2.md"_s, u"Informe.md"_s}));
}

// A rename onto a taken name is refused, unlike a new file, which takes the next free one. Both
// files keep their content and the message names the path that is in the way.
void TestWorkspaceService::renameNeverReplaces()
{
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString notas = rig.ws.root() + u"/Notas"_s;
    writeFile(notas + u"/a.md"_s, "a");
    writeFile(notas + u"/b.md"_s, "b");
    QDir().mkpath(notas + u"/carpeta"_s);

    auto refused = rig.renombrar(notas + u"/a.md"_s, u"b.md"_s);
    QCOMPARE(refused.second, WorkspaceService::mensajeYaExiste(notas + u"/b.md"_s));
    QCOMPARE(readAll(notas + u"/a.md"_s), QByteArray("a"));
    QCOMPARE(readAll(notas + u"/b.md"_s), QByteArray("b"));
    // A folder in the way is refused too; the file is not moved into it.
    refused = rig.renombrar(notas + u"/a.md"_s, u"carpeta"_s);
    QCOMPARE(refused.second, WorkspaceService::mensajeYaExiste(notas + u"/carpeta"_s));
    QVERIFY(QFileInfo(notas + u"/carpeta"_s).isDir());

    const auto done = rig.renombrar(notas + u"/a.md"_s, u"c.md"_s);
    QCOMPARE(done, qMakePair(notas + u"/c.md"_s, QString()));
    QCOMPARE(readAll(notas + u"/c.md"_s), QByteArray("a"));
    // The index already holds the new name when the answer arrives, so there is no waiting here.
    QVERIFY(rig.indexNames().contains(u"Notas/c.md"_s));
    QVERIFY(!rig.indexNames().contains(u"Notas/a.md"_s));
    // Moving inside the workspace with a relative name is allowed; the folder too.
    QCOMPARE(rig.renombrar(notas + u"/c.md"_s, u"../Ideas/c.md"_s).first, rig.ws.root() + u"/Ideas/c.md"_s);
    // Folders are renamed through the same call as files.
    QCOMPARE(rig.renombrar(notas + u"/carpeta"_s, u"otra"_s).first, notas + u"/otra"_s);
}

// The link's target lies outside the workspace. Each operation has to change the link alone, so
// the secret file is read again after the write and at the end.
void TestWorkspaceService::linksAreActedOnAsLinks()
{
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString root = rig.ws.root();
    const QString secret = env.home() + u"/afuera/secreto.txt"_s;
    writeFile(secret, "secret");
    const QString link = root + u"/Notas/enlace.txt"_s;
    QVERIFY(QFile::link(secret, link));

    // Writing the link replaces the link with a file; the file it pointed to is untouched.
    QCOMPARE(rig.escribir(link, "new").second, QString());
    QCOMPARE(readAll(secret), QByteArray("secret"));
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(readAll(link), QByteArray("new"));

    // Renaming and trashing a link name the link.
    const QString link2 = root + u"/Notas/enlace2.txt"_s;
    QVERIFY(QFile::link(secret, link2));
    QCOMPARE(rig.renombrar(link2, u"enlace3.txt"_s).second, QString());
    QVERIFY(QFileInfo(root + u"/Notas/enlace3.txt"_s).isSymLink());
    QCOMPARE(rig.borrar(root + u"/Notas/enlace3.txt"_s), QString());
    // The host must be told the link's own path. With the resolved one it would remove the file
    // outside.
    QCOMPARE(rig.host.calls.last().second.value(u"path"_s).toString(), root + u"/Notas/enlace3.txt"_s);
    QCOMPARE(readAll(secret), QByteArray("secret"));
}

// A write puts a finished new file in place of the old one. The test looks at what such a
// replacement could lose or leave behind: the permissions, and a temporary file.
void TestWorkspaceService::writeReplacesAtomically()
{
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    // The folder nueva does not exist yet; the write makes it.
    const QString path = rig.ws.root() + u"/Notas/nueva/diario.md"_s;
    bool done = false;
    // A comparison that fails inside this callback leaves only the callback. As done is set last,
    // the wait below then fails as well.
    rig.ws.escribirTexto(path, u"día uno"_s, nullptr, [&](const QString &p, const QString &e) {
        QCOMPARE(p, path);
        QCOMPARE(e, QString());
        done = true;
    });
    QTRY_VERIFY(done);
    QCOMPARE(readAll(path), u"día uno"_s.toUtf8());
    // Takes reading away from the group and others. A new file with default permissions would
    // usually give it back, so the write has to carry the old mode over.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(rig.escribir(path, "dos").second, QString());
    QCOMPARE(readAll(path), QByteArray("dos"));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // Hidden files are listed too, because a temporary file left behind could well be one.
    QCOMPARE(QDir(rig.ws.root() + u"/Notas/nueva"_s).entryList(QDir::Files | QDir::Hidden), QStringList{u"diario.md"_s});
    // A folder is not a file to write.
    QVERIFY(!rig.escribir(rig.ws.root() + u"/Notas"_s, "x").second.isEmpty());
    QVERIFY(QFileInfo(rig.ws.root() + u"/Notas"_s).isDir());
}

// The service relies on the host's answer: on true the error is empty, on false the message names
// the path and the file is still there.
void TestWorkspaceService::trash()
{
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString path = rig.ws.root() + u"/Ideas/x.md"_s;
    writeFile(path, "x");
    QCOMPARE(rig.borrar(path), QString());
    QVERIFY(!QFile::exists(path));
    writeFile(path, "x");
    rig.host.trashWorks = false;
    QCOMPARE(rig.borrar(path), u"No se pudo mover a la Papelera: "_s + path);
    QVERIFY(QFile::exists(path));
}

// Fills the workspace with entries the walk must leave out, list without opening, or list in full,
// then checks the order and the limit.
void TestWorkspaceService::indexWalk()
{
    TestEnv env;
    WorkspaceService::Settings s = Rig::quick();
    Rig rig(s);
    QVERIFY(rig.start());
    const QString root = rig.ws.root();
    writeFile(root + u"/.oculto"_s, "x");
    writeFile(root + u"/.carpeta/dentro.md"_s, "x");
    // macOS stores a folder's custom icon in a file with this name, ending in a carriage return.
    // The form without it, in the next line, is left out as well.
    writeFile(root + u"/Icon\r"_s, "x");
    writeFile(root + u"/Icon"_s, "x");
    writeFile(root + u"/1/2/3/4/5/hondo.md"_s, "x");  // "5" is five levels down: listed, not opened
    QDir().mkpath(env.home() + u"/afuera/sub"_s);
    QVERIFY(QFile::link(env.home() + u"/afuera"_s, root + u"/enlace"_s));
    // Nothing exists under this target, so the link is broken and is left out, unlike enlace,
    // which leads to a real folder.
    QVERIFY(QFile::link(env.home() + u"/nada"_s, root + u"/roto"_s));
    bool done = false;
    // Asks for a walk and waits for its end, so the checks below do not depend on when the watch
    // notices the new files.
    rig.ws.refrescar([&] { done = true; });
    QTRY_VERIFY(done);
    const QStringList names = rig.indexNames();
    QVERIFY(!names.contains(u".oculto"_s));
    QVERIFY(!names.contains(u".carpeta/dentro.md"_s));
    QVERIFY(!names.contains(u"Icon"_s));
    QVERIFY(!names.contains(u"Icon\r"_s));
    QVERIFY(names.contains(u"1/2/3/4/5"_s));
    QVERIFY(!names.contains(u"1/2/3/4/5/hondo.md"_s));
    QVERIFY(names.contains(u"enlace"_s));       // a linked folder is an entry...
    QVERIFY(!names.contains(u"enlace/sub"_s));  // ...not opened
    QVERIFY(!names.contains(u"roto"_s));
    for (const WsFile &f : rig.ws.archivos()) {
        QVERIFY(f.insideWorkspace);
        // Folders report size 0, whatever size the file system gives them.
        if (f.isDir)
            QCOMPARE(f.size, 0);
    }
    // Newest first. Equal times are accepted, since entries made together may share one.
    for (qsizetype i = 1; i < rig.ws.archivos().size(); ++i)
        QVERIFY(rig.ws.archivos().at(i - 1).modified >= rig.ws.archivos().at(i).modified);
    QCOMPARE(rig.ws.contenidoDe(root + u"/1/2"_s).size(), 1);

    // The entry limit: once passed, the folder being listed is finished, no further one opened.
    const auto limited = WorkspaceService::recorrer(root, 4, 3);
    // With a limit of 3, the root's own listing is still completed and gives its eight visible
    // entries. The full index has twelve, because it adds the four folders below "1".
    QVERIFY(limited.size() > 3);
    QVERIFY(limited.size() < rig.ws.archivos().size());
}

// No refresh is asked for in this test, so each change can reach the index only through the watch.
// The waits poll, because a notice comes at no fixed moment.
void TestWorkspaceService::indexFollowsTheFolder()
{
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString root = rig.ws.root();
    writeFile(root + u"/Notas/nuevo.md"_s, "x");
    QTRY_VERIFY_WITH_TIMEOUT(rig.indexNames().contains(u"Notas/nuevo.md"_s), 3000);
    // A folder made after the start is watched too.
    QDir().mkpath(root + u"/Notas/sub"_s);
    // Waiting for the folder to be indexed comes first, so that the next step tests a file made in
    // a folder that is already known.
    QTRY_VERIFY_WITH_TIMEOUT(rig.indexNames().contains(u"Notas/sub"_s), 3000);
    writeFile(root + u"/Notas/sub/hondo.md"_s, "x");
    QTRY_VERIFY_WITH_TIMEOUT(rig.indexNames().contains(u"Notas/sub/hondo.md"_s), 3000);
    QVERIFY(QFile::remove(root + u"/Notas/nuevo.md"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.indexNames().contains(u"Notas/nuevo.md"_s), 3000);

    // After dispose nothing changes any more.
    rig.ws.dispose();
    writeFile(root + u"/Notas/tarde.md"_s, "x");
    // An absence cannot be polled for: the test has to let some time pass and then look once.
    QTest::qWait(200);
    QVERIFY(!rig.indexNames().contains(u"Notas/tarde.md"_s));
}

void TestWorkspaceService::watchUpdatesWithoutAWalk()
{
    // What the watch names is looked at again and put into the index in place: after each change
    // the index is the one a walk gives, and no walk was made for it.
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString root = rig.ws.root();
    // The same depth and entry limits are given to the comparison walk, or the two lists could
    // differ for that reason alone.
    const WorkspaceService::Settings &s = rig.ws.settings();
    // One line of text for each entry with its path, size and time, in index order. A wrong order
    // or an old size fails like a missing entry, and the failure prints readable text.
    const auto resumen = [](const QList<WsFile> &archivos) {
        QStringList out;
        for (const WsFile &f : archivos)
            out.append(f.path + u' ' + QString::number(f.size) + u' ' + QString::number(f.modified.toMSecsSinceEpoch()));
        return out;
    };
    // A direct walk for comparison. It must not raise the counter read below, or the comparison of
    // the two counts at the end could not hold.
    const auto porRecorrer = [&] { return resumen(WorkspaceService::recorrer(root, s.profundidadMaxima, s.limiteEntradas)); };
    const auto indice = [&] { return resumen(rig.ws.archivos()); };
    const quint64 recorridos = WorkspaceService::recorridos();
    // The order matters, since later changes build on earlier ones: the folder sub is made in
    // Ideas, gets a file, moves to Documentos, is linked to and is then removed, which breaks the
    // link.
    const std::vector<std::function<bool()>> cambios{
        [&] { writeFile(root + u"/Notas/nuevo.md"_s, "x"); return true; },
        [&] { writeFile(root + u"/Notas/nuevo.md"_s, "un contenido más largo"); return true; },
        [&] { return QDir().mkpath(root + u"/Ideas/sub/más hondo"_s); },
        [&] { writeFile(root + u"/Ideas/sub/más hondo/idea.md"_s, "x"); return true; },
        [&] { return QDir(root).rename(u"Ideas/sub"_s, u"Documentos/sub"_s); },
        [&] { return QFile::link(root + u"/Documentos/sub"_s, root + u"/enlace"_s); },
        [&] { return QDir(root + u"/Documentos/sub"_s).removeRecursively(); },
    };
    for (size_t i = 0; i < cambios.size(); ++i) {
        QVERIFY2(cambios[i](), qPrintable(QString::number(i)));
        // Both sides are worked out again on each try. The waiting ends when the index has caught
        // up with the disk, before the next change is made.
        QTRY_COMPARE_WITH_TIMEOUT(indice(), porRecorrer(), 3000);
    }
    // Equal counts show that the index was brought up to date in place and not by a walk.
    QCOMPARE(WorkspaceService::recorridos(), recorridos);
    // The folder went with all it held, and the link to it, broken now, with it.
    QVERIFY(!rig.indexNames().contains(u"Documentos/sub"_s));
    QVERIFY(!rig.indexNames().contains(u"enlace"_s));
}

void TestWorkspaceService::operationsUpdateWithoutAWalk()
{
    // A write or a rename answers once the index holds it, made from the paths it changed (its
    // new folders included), not from a walk.
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString root = rig.ws.root();
    const quint64 recorridos = WorkspaceService::recorridos();
    // Two folders on the way are new, so one write adds three entries to the index.
    const auto escrito = rig.escribir(root + u"/Nuevo/más hondo/idea.md"_s, "hola");
    QCOMPARE(escrito.second, QString());
    // Checked right after the answer with no further wait, because the operation promises the
    // index is ready by then.
    for (const QString &name : {u"Nuevo"_s, u"Nuevo/más hondo"_s, u"Nuevo/más hondo/idea.md"_s})
        QVERIFY2(rig.indexNames().contains(name), qPrintable(name));
    const auto renombrado = rig.renombrar(root + u"/Nuevo/más hondo/idea.md"_s, u"otra idea.md"_s);
    QCOMPARE(renombrado.second, QString());
    QVERIFY(rig.indexNames().contains(u"Nuevo/más hondo/otra idea.md"_s));
    QVERIFY(!rig.indexNames().contains(u"Nuevo/más hondo/idea.md"_s));
    QCOMPARE(WorkspaceService::recorridos(), recorridos);
    const WorkspaceService::Settings &s = rig.ws.settings();
    // Compares complete entries and their order, so a change made in place must also put the entry
    // where a walk would.
    QCOMPARE(rig.ws.archivos(), WorkspaceService::recorrer(root, s.profundidadMaxima, s.limiteEntradas));
}

// Twenty refreshes overlap, each asked for after one more file. All twenty callers must be
// answered, and the index left at the end must hold the last file, even if an older walk ends
// late.
void TestWorkspaceService::latestRebuildWins()
{
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString root = rig.ws.root();
    int finished = 0;
    for (int i = 0; i < 20; ++i) {
        writeFile(root + u"/f"_s + QString::number(i), "x");
        rig.ws.refrescar([&] { ++finished; });
    }
    // Waiting for exactly 20 means that no request was dropped when a later one replaced it.
    QTRY_COMPARE(finished, 20);
    QVERIFY(rig.indexNames().contains(u"f19"_s));
}

void TestWorkspaceService::supersededCallerSeesItsChange()
{
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString root = rig.ws.root();
    writeFile(root + u"/nuevo.md"_s, "x");
    // The first walk is overtaken by a second one: its caller is answered only once an index
    // that holds the new file is in place, never with the older list.
    std::optional<bool> visto;
    rig.ws.refrescar([&] { visto = rig.indexNames().contains(u"nuevo.md"_s); });
    // Asked for at once, while the first request is still unanswered, so that it overtakes it.
    rig.ws.refrescar();
    QTRY_VERIFY(visto.has_value());
    // The value was taken inside the callback, so it tells what the index held when the caller was
    // answered, not later.
    QVERIFY(*visto);
}

// The change of a folder is available only while the new index is being announced, so the test
// reads it inside the signal and keeps the results for the checks afterwards.
void TestWorkspaceService::folderChangesWhileAnnounced()
{
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString root = rig.ws.root();
    const QString notas = root + u"/Notas"_s;
    writeFile(notas + u"/a.md"_s, "x");
    bool done = false;
    rig.ws.refrescar([&] { done = true; });
    QTRY_VERIFY(done);
    // These copies share their data with the service's lists. Later, isSharedWith can tell whether
    // the very same list is handed out again, which is stricter than equal content.
    const QList<WsFile> antes = rig.ws.contenidoDe(notas);
    const QList<WsFile> ideas = rig.ws.contenidoDe(root + u"/Ideas"_s);
    QCOMPARE(antes.size(), 1);

    // While the new index is announced, a changed folder tells how it changed from the listing
    // before; an unchanged one gives the same list and no change.
    writeFile(notas + u"/b.md"_s, "y");
    std::optional<tavik::WsCambio> cambio;
    bool ideasIgual = false;
    bool ideasSinCambio = false;
    // (The watch may announce it before the walk asked for here.)
    const QMetaObject::Connection c = QObject::connect(&rig.ws, &WorkspaceService::cambiado, &rig.ws, [&] {
        // Skips announcements that come before b.md is in the index and those after the first
        // match, so what was recorded is not overwritten.
        if (cambio || rig.ws.contenidoDe(notas).size() != 2)
            return;
        cambio = rig.ws.cambioDe(notas);
        // Ideas did not change, so its old list must be given out again rather than an equal one
        // built anew, and it must report no change.
        ideasIgual = rig.ws.contenidoDe(root + u"/Ideas"_s).isSharedWith(ideas);
        ideasSinCambio = !rig.ws.cambioDe(root + u"/Ideas"_s);
    });
    done = false;
    rig.ws.refrescar([&] { done = true; });
    QTRY_VERIFY(done);
    // The lambda refers to local variables of this test, so it is disconnected once they have
    // their values.
    QObject::disconnect(c);
    QVERIFY(cambio);
    // The change holds the earlier listing itself, not a copy of its entries.
    QVERIFY(cambio->antes.isSharedWith(antes));
    // From one file to two is a single step, an insertion.
    QCOMPARE(cambio->pasos.size(), 1);
    QCOMPARE(cambio->pasos.first().tipo, tavik::WsPaso::insertar);
    QCOMPARE(rig.ws.contenidoDe(notas).size(), 2);
    QVERIFY(ideasIgual);
    QVERIFY(ideasSinCambio);
    // Once announced, the changes (and the older lists they hold) are gone.
    QVERIFY(!rig.ws.cambioDe(notas));
}

// Copies the files the host reports as picked into Recibidos. The answer carries both the copied
// paths and an error, and the last case fills both at once.
void TestWorkspaceService::importIntoRecibidos()
{
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString root = rig.ws.root();
    writeFile(env.home() + u"/a/foto.png"_s, "one");
    writeFile(env.home() + u"/b/foto.png"_s, "two");
    // The folder is removed first, so the import has to make it again.
    QVERIFY(QDir(root + u"/Recibidos"_s).removeRecursively());

    std::optional<QPair<QStringList, QString>> answer;
    // Two sources from different folders with the same name: the second copy takes the free name
    // "foto 2.png".
    rig.host.picked = {env.home() + u"/a/foto.png"_s, env.home() + u"/b/foto.png"_s};
    rig.ws.importar(nullptr, [&](const QStringList &p, const QString &e) { answer = {p, e}; });
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(answer->second, QString());
    QCOMPARE(answer->first, (QStringList{root + u"/Recibidos/foto.png"_s, root + u"/Recibidos/foto 2.png"_s}));
    QCOMPARE(readAll(answer->first.at(1)), QByteArray("two"));
    QVERIFY(rig.indexNames().contains(u"Recibidos/foto 2.png"_s));

    // Cancelled: nothing.
    answer.reset();
    rig.host.picked = {};
    rig.ws.importar(nullptr, [&](const QStringList &p, const QString &e) { answer = {p, e}; });
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(answer->first, QStringList());

    // A missing source stops there with its message; what was copied before stays.
    answer.reset();
    // The first source is good and the second does not exist, so the copying stops halfway.
    rig.host.picked = {env.home() + u"/a/foto.png"_s, env.home() + u"/no/hay.png"_s};
    rig.ws.importar(nullptr, [&](const QStringList &p, const QString &e) { answer = {p, e}; });
    QTRY_VERIFY(answer.has_value());
    // The two names used by the first import are still taken, so this copy becomes "foto 3.png".
    // It is reported together with the error.
    QCOMPARE(answer->first, QStringList{root + u"/Recibidos/foto 3.png"_s});
    QVERIFY(answer->second.startsWith(u"No se pudo leer "_s));
}

void TestWorkspaceService::importCopiesInPieces_data()
{
    // A file longer than its status says (a /proc file says it is empty) and a file far larger
    // than the memory a copy may take (sparse: it costs no disk).
    QTest::addColumn<QString>("source");
    QTest::addColumn<qint64>("size");
    // The size 0 is what the file's status reports, not its length; a copy that trusted it would
    // come out empty.
    QTest::newRow("proc file") << u"/proc/self/cmdline"_s << qint64(0);
    // An empty source asks the test to make the file itself, since the home is not known yet while
    // the rows are built.
    QTest::newRow("64 MiB") << QString() << qint64(64) * 1024 * 1024;
}

// Measures the memory taken by an import and then compares the copy. Reading the expected content
// comes before the measurement and reading the copy after it, so that neither counts as memory
// used by the import.
void TestWorkspaceService::importCopiesInPieces()
{
    QFETCH(QString, source);
    QFETCH(qint64, size);
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    QByteArray expected;
    if (source.isEmpty()) {
        source = env.home() + u"/descargas/video.mp4"_s;
        QVERIFY(QDir().mkpath(QFileInfo(source).path()));
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Growing an empty file leaves a hole that reads as zero bytes, which is why the check at
        // the end looks for zeros.
        QVERIFY(f.resize(size));
    } else {
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadOnly));
        expected = f.readAll();
        QVERIFY(!expected.isEmpty());
    }

    // The peak would otherwise still hold the highest value since the process began, perhaps from
    // an earlier test.
    if (!resetPeakMemory())
        QSKIP("the peak resident memory cannot be reset here");
    const qint64 before = statusKiB("VmRSS");
    std::optional<QPair<QStringList, QString>> answer;
    rig.host.picked = {source};
    rig.ws.importar(nullptr, [&](const QStringList &p, const QString &e) { answer = {p, e}; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30000);
    // Read before the copy is opened for checking, since that reading uses memory of its own.
    const qint64 peak = statusKiB("VmHWM");
    QCOMPARE(answer->second, QString());
    const QString target = rig.ws.root() + u"/Recibidos/"_s + QFileInfo(source).fileName();
    QCOMPARE(answer->first, QStringList{target});

    // The copy never held the whole file: the peak stayed well under its size.
    QVERIFY2(peak >= 0 && before >= 0, "no /proc/self/status");
    // The memory figures are in KiB and are turned into bytes here. For 64 MiB the bound is 16 +
    // 16 = 32 MiB, half the file, so a copy held whole in memory fails; for the proc file it is 16
    // MiB.
    QVERIFY2((peak - before) * 1024 < 16 * 1024 * 1024 + size / 4,
             qPrintable(u"peak grew by %1 KiB"_s.arg(peak - before)));
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // Both ways of checking fit their source: the proc file is short and compared whole, while the
    // large one is read in pieces of 1 MiB to spare memory.
    if (size == 0) {
        QCOMPARE(copy.readAll(), expected);
        return;
    }
    QCOMPARE(copy.size(), size);
    while (!copy.atEnd()) {
        const QByteArray piece = copy.read(1 << 20);
        QVERIFY(!piece.isEmpty());
        QVERIFY(piece.count('\0') == piece.size());
    }
}

void TestWorkspaceService::readText_data()
{
    // The file's bytes; the text the editor gets and the line ends reported (or the end of the
    // refusal's message).
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<FinDeLinea>("fin");
    QTest::addColumn<QString>("refused");
    const QString noUtf8 = u": no es texto UTF-8."_s;
    QTest::newRow("utf-8") << u"ñandú\n"_s.toUtf8() << u"ñandú\n"_s << FinDeLinea::lf << QString();
    QTest::newRow("empty") << QByteArray() << QString() << FinDeLinea::lf << QString();
    // The byte e9 opens a three-byte sequence in UTF-8, and here the file ends right after it. The
    // decoder must report the unfinished sequence instead of dropping it.
    QTest::newRow("latin-1, last byte") << QByteArray("Nota: pasar por el caf\xe9") << QString() << FinDeLinea::lf
                                        << noUtf8;
    // The literal is split after the second escape because the "a" that follows is a hexadecimal
    // digit.
    QTest::newRow("latin-1, inside") << QByteArray("caf\xe9 ma\xf1" "ana\n") << QString() << FinDeLinea::lf
                                     << noUtf8;
    // The first two bytes of a three-byte character, with the last one missing.
    QTest::newRow("sequence cut at the end") << QByteArray("5 \xe2\x82") << QString() << FinDeLinea::lf << noUtf8;
    // A slash written in two bytes instead of one. UTF-8 forbids such longer forms, so the file is
    // refused.
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QString() << FinDeLinea::lf << noUtf8;
    // When every line ends in CRLF, the editor gets plain LF and the kind of line end is reported
    // apart, so that saving can put it back.
    QTest::newRow("crlf") << QByteArray("uno\r\ndos\r\n") << u"uno\ndos\n"_s << FinDeLinea::crlf << QString();
    QTest::newRow("crlf, no final one") << QByteArray("a\r\n\r\nb") << u"a\n\nb"_s << FinDeLinea::crlf << QString();
    // Two LF against one CRLF: LF is reported and the text keeps its carriage return, as removing
    // it would lose the difference on saving.
    QTest::newRow("mostly lf") << QByteArray("a\nb\nc\r\n") << u"a\nb\nc\r\n"_s << FinDeLinea::lf << QString();
    // A file of exactly the limit is accepted; the next row has one byte more and is refused.
    QTest::newRow("the bound") << QByteArray(WorkspaceService::kLimiteEditor, 'a')
                               << QString(WorkspaceService::kLimiteEditor, u'a') << FinDeLinea::lf << QString();
    QTest::newRow("past the bound") << QByteArray(WorkspaceService::kLimiteEditor + 1, 'a') << QString()
                                    << FinDeLinea::lf
                                    << u": es demasiado grande para el editor (más de 2 MB)."_s;
}

// Reads a file for the editor and, if it was accepted, saves it again unchanged. Text and line end
// together must be enough to rebuild the same bytes.
void TestWorkspaceService::readText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(FinDeLinea, fin);
    QFETCH(QString, refused);
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString path = rig.ws.root() + u"/Notas/nota.txt"_s;
    writeFile(path, bytes);

    struct Answer {
        QString text;
        FinDeLinea fin;
        QString error;
    };
    std::optional<Answer> answer;
    rig.ws.leerTexto(path, nullptr, [&](const QString &t, FinDeLinea f, const QString &e) { answer = Answer{t, f, e}; });
    QVERIFY(!answer);  // always on a later turn
    QTRY_VERIFY(answer.has_value());
    if (!refused.isEmpty()) {
        // The message starts with the file's name, without its folder.
        QCOMPARE(answer->error, QFileInfo(path).fileName() + refused);
        QCOMPARE(answer->text, QString());
        // A refusal returns no text, so nothing half-decoded can be saved over the file, and the
        // file itself is unchanged.
        QCOMPARE(readAll(path), bytes);
        return;
    }
    QCOMPARE(answer->error, QString());
    QCOMPARE(answer->text, text);
    QCOMPARE(answer->fin, fin);
    // "Guardar" without a change writes the file back byte for byte.
    const auto [written, error] =
        rig.wait([&](auto done) { rig.ws.escribirTexto(path, answer->text, answer->fin, nullptr, done); });
    QCOMPARE(error, QString());
    // This is where a line end reported wrongly in a CRLF file would show: the text alone holds
    // only LF.
    QCOMPARE(readAll(path), bytes);
}

// The reader has to find out what kind of thing the path names before it waits for content, as a
// path inside the workspace need not be a regular file.
void TestWorkspaceService::readRefusesWhatIsNotAFile()
{
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString fifo = rig.ws.root() + u"/Notas/tubo.txt"_s;
    // The mode gives the owner reading and writing, so the refusal cannot come from missing
    // permission. encodeName turns the path into the bytes the system call expects.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // A FIFO nobody writes to is refused at once instead of blocking a thread for good; a folder
    // and a missing file are refused too.
    const QList<QPair<QString, QString>> cases{
        {fifo, u": no es un archivo de texto."_s},
        {rig.ws.root() + u"/Notas"_s, u": no es un archivo de texto."_s},
        {rig.ws.root() + u"/no-hay.txt"_s, QString()},  // the system's own words follow
    };
    for (const auto &[path, end] : cases) {
        std::optional<QString> error;
        rig.ws.leerTexto(path, nullptr, [&](const QString &, FinDeLinea, const QString &e) { error = e; });
        QTRY_VERIFY(error.has_value());
        // The system's wording varies, so only the start of the message is fixed. After the name
        // come a colon and a space, and the length test asks for at least three characters more.
        if (end.isEmpty())
            QVERIFY2(error->startsWith(QFileInfo(path).fileName() + u": "_s)
                         && error->size() > QFileInfo(path).fileName().size() + 4,
                     qPrintable(*error));
        else
            QCOMPARE(*error, QFileInfo(path).fileName() + end);
    }
}

void TestWorkspaceService::editKeepsTheRest_data()
{
    // The file's bytes, the editor's text after the edit (lines joined with LF) and the bytes
    // saved: the lines around the edit keep their own ends, new line ends take the file's usual
    // one, and a byte-order mark stays.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("editado");
    QTest::addColumn<QByteArray>("guardado");
    // The added line has no end of its own in the file, so it takes CRLF, the one used by the
    // others.
    QTest::newRow("a line added inside a CRLF file") << QByteArray("a\r\nb\r\n") << u"a\nx\nb\n"_s
                                                     << QByteArray("a\r\nx\r\nb\r\n");
    // Each remaining line keeps its own end: "a" its LF and "c" its CR. The CRLF goes away with
    // the line "b".
    QTest::newRow("a line removed from mixed ends") << QByteArray("a\nb\r\nc\rd") << u"a\nc\nd"_s
                                                    << QByteArray("a\nc\rd");
    // The last line is typed without an end and is saved without one; the CR after "b" stays.
    QTest::newRow("a line added at the end of a CR file") << QByteArray("a\rb\r") << u"a\nb\nc"_s
                                                          << QByteArray("a\rb\rc");
    // The mark is not part of the text in the editor, yet it is written back before the changed
    // line, and both old line ends survive.
    QTest::newRow("the first line edited, with a mark") << QByteArray("\xef\xbb\xbf" "uno\r\ndos\n") << u"UNO\ndos\n"_s
                                                        << QByteArray("\xef\xbb\xbf" "UNO\r\ndos\n");
    // The typed character is saved as its two UTF-8 bytes, not turned into a plain space.
    QTest::newRow("no-break space typed") << QByteArray("1 250\n") << u"1\u00a0" "250\n"_s
                                          << QByteArray("1\xc2\xa0" "250\n");
    // No old line is left to copy an end from, but the file's usual CRLF is still used between the
    // new ones.
    QTest::newRow("everything replaced in a CRLF file") << QByteArray("a\r\nb\r\n") << u"x\ny"_s
                                                        << QByteArray("x\r\ny");
    // With all the text gone, the mark remains as the whole content.
    QTest::newRow("emptied") << QByteArray("\xef\xbb\xbf" "a\nb") << QString() << QByteArray("\xef\xbb\xbf");
    // An empty file has no usual line end, so the LF of the editor is written as it is.
    QTest::newRow("an empty file written") << QByteArray() << u"uno\ndos"_s << QByteArray("uno\ndos");
}

// Saves twice from a single reading: first the untouched text, then the edited one.
void TestWorkspaceService::editKeepsTheRest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, editado);
    QFETCH(QByteArray, guardado);
    TestEnv env;
    Rig rig;
    QVERIFY(rig.start());
    const QString path = rig.ws.root() + u"/Notas/nota.txt"_s;
    writeFile(path, bytes);

    std::optional<QPair<TextoArchivo, QString>> leido;
    // Unlike leerTexto, this gives an object that also remembers the file's original line ends and
    // mark; saving needs it together with the edited text.
    rig.ws.leerParaEditar(path, nullptr, [&](const TextoArchivo &t, const QString &e) { leido = {t, e}; });
    QTRY_VERIFY(leido.has_value());
    QCOMPARE(leido->second, QString());
    // Saved untouched first: the same bytes.
    auto guardar = [&](const QString &texto) {
        // Both saves pass the object from the first reading. That fits the second one because the
        // first left the file byte for byte the same.
        return rig.wait([&](auto done) { rig.ws.guardarEditado(path, leido->first, texto, nullptr, done); });
    };
    QCOMPARE(guardar(leido->first.texto()).second, QString());
    QCOMPARE(readAll(path), bytes);
    QCOMPARE(guardar(editado).second, QString());
    QCOMPARE(readAll(path), guardado);
}

// Runs with a QCoreApplication and no display. Its event loop delivers the watch's notices and the
// answers that the tests wait for.
QTEST_GUILESS_MAIN(TestWorkspaceService)
#include "test_workspace_service.moc"
