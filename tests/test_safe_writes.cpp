// Every whole-file write of the workspace and the organiser against a link planted at the name
// it writes: a link to a file outside, to a folder outside, and a dangling one. Whatever the
// write does with the name (replaces the link as a name, or leaves it and takes another name),
// what the link points to is left byte for byte, and nothing appears where a dangling link
// points. Also the shared helper's own promises: no temporary file left behind, permissions
// kept, and the exclusive form never taking a name that anything holds.

#include "engine/method_channel.h"
#include "services/organizer/pc_organizer.h"
#include "services/workspace/workspace_canal.h"
#include "services/workspace/workspace_service.h"
#include "tests/support/temp_preferences.h"
#include "tests/support/test_env.h"
#include "tests/support/workspace_wait.h"
#include "utils/safe_file.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <limits>
#include <optional>
#include <sys/stat.h>
#include <utime.h>

using namespace Qt::Literals::StringLiterals;
using tavik::AtomicWriteMode;
using tavik::AtomicWriteResult;
using tavik::FileReadResult;
using tavik::PcOrganizer;
using tavik::WorkspaceService;
using tavik::testing::TempPreferences;
using tavik::testing::TestEnv;

Q_DECLARE_METATYPE(tavik::FileReadResult::Status)

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void age(const QString &path)
{
    const time_t before = time(nullptr) - 3600;
    struct utimbuf t{before, before};
    ::utime(QFile::encodeName(path).constData(), &t);
}

// Every entry under `folder` (links not followed), with the bytes of plain files.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo info(p);
        out.insert(p, info.isSymLink() ? "<link>" : info.isDir() ? "<dir>" : readAll(p));
    }
    return out;
}

// Temporary files of the helper left in `folder`.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({u".tavik-*.tmp"_s}, QDir::Files | QDir::Hidden | QDir::System);
}

// The host side of "tavik/workspace" as far as these writes use it.
struct Host {
    explicit Host(engine::ChannelRegistry &registry)
    {
        registry.setHandler(u"tavik/workspace"_s, [this](const QString &method, const QVariant &, engine::ReplyCallback reply) {
            if (method == u"pickFiles"_s)
                reply(engine::MethodReply::success(picked));
            else
                reply(engine::MethodReply::success(true));
        });
    }
    QStringList picked;
};

struct Workspace {
    Workspace() : host(registry), ws(&prefs.prefs(), tavik::CanalWorkspace(&registry), nullptr) {}
    bool start() { return tavik::testing::startWorkspace(ws); }
    template<typename Call>
    QPair<QString, QString> wait(Call call)
    {
        return tavik::testing::waitForPathAnswer(call);
    }

    TempPreferences prefs;
    engine::ChannelRegistry registry;
    Host host;
    WorkspaceService ws;
};

}  // namespace

class TestSafeWrites : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plantedLink_data();
    void plantedLink();
    void helperLeavesNothingBehind();
    void helperKeepsPermissions();
    void readsToTheEnd_data();
    void readsToTheEnd();
};

void TestSafeWrites::plantedLink_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("link");
    for (const char *write : {"manifest", "readme", "editor save", "new document", "import"})
        for (const char *link : {"file", "folder", "dangling"})
            QTest::addRow("%s over a link to a %s", write, link) << QString::fromLatin1(write) << QString::fromLatin1(link);
}

void TestSafeWrites::plantedLink()
{
    QFETCH(QString, write);
    QFETCH(QString, link);
    TestEnv env;
    const QString outside = env.home() + u"/afuera"_s;
    QVERIFY(writeFile(outside + u"/secreto.txt"_s, "secreto\n"));
    QVERIFY(writeFile(outside + u"/carpeta/dentro.txt"_s, "dentro\n"));
    const QString target = link == u"file"_s     ? outside + u"/secreto.txt"_s
                         : link == u"folder"_s   ? outside + u"/carpeta"_s
                                                 : outside + u"/nada.txt"_s;
    const QString root = env.home() + u"/Tavik"_s;
    const auto plant = [&](const QString &at) {
        QDir().mkpath(QFileInfo(at).path());
        return QFile::link(target, at);
    };
    const auto before = snapshot(outside);

    if (write == u"manifest"_s) {
        // The tidy replaces the planted link by its own manifest, in the folder.
        const QString d = env.home() + u"/Desktop"_s;
        QVERIFY(writeFile(d + u"/nota.txt"_s, "nota"));
        age(d + u"/nota.txt"_s);
        const QString manifest = d + u"/"_s + PcOrganizer::kManifiesto;
        QVERIFY(plant(manifest));
        const auto moves = PcOrganizer::repartir(d, QDateTime::currentMSecsSinceEpoch());
        QVERIFY(moves && moves->size() == 1);
        QVERIFY(!QFileInfo(manifest).isSymLink());
        QCOMPARE(PcOrganizer::leerManifiesto(d), moves);
        QCOMPARE(PcOrganizer::devolver(d, *moves, true), 1);
        QCOMPARE(readAll(d + u"/nota.txt"_s), QByteArray("nota"));
    } else if (write == u"readme"_s) {
        // The read-me is written only where nothing is: the link stays as it is.
        QVERIFY(plant(root + u"/Léeme.md"_s));
        Workspace w;
        QVERIFY(w.start());
        QVERIFY(QFileInfo(root + u"/Léeme.md"_s).isSymLink());
    } else if (write == u"editor save"_s) {
        // Saving over a link replaces the link as a name.
        Workspace w;
        QVERIFY(w.start());
        const QString path = root + u"/Notas/nota.md"_s;
        QVERIFY(plant(path));
        const auto [written, error] =
            w.wait([&](auto done) { w.ws.escribirTexto(path, u"guardado"_s, nullptr, done); });
        QCOMPARE(error, QString());
        QCOMPARE(written, path);
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(readAll(path), QByteArray("guardado"));
    } else if (write == u"new document"_s) {
        // A new file never takes a name a link holds.
        Workspace w;
        QVERIFY(w.start());
        QVERIFY(plant(root + u"/Documentos/informe.md"_s));
        const auto [created, error] = w.wait(
            [&](auto done) { w.ws.crearArchivo(u"Documentos"_s, u"informe.md"_s, "# Informe\n", nullptr, done); });
        QCOMPARE(error, QString());
        QCOMPARE(created, root + u"/Documentos/informe 2.md"_s);
        QCOMPARE(readAll(created), QByteArray("# Informe\n"));
        QVERIFY(QFileInfo(root + u"/Documentos/informe.md"_s).isSymLink());
    } else if (write == u"import"_s) {
        Workspace w;
        QVERIFY(w.start());
        QVERIFY(writeFile(env.home() + u"/fotos/foto.png"_s, "png"));
        QVERIFY(plant(root + u"/Recibidos/foto.png"_s));
        w.host.picked = {env.home() + u"/fotos/foto.png"_s};
        std::optional<QPair<QStringList, QString>> answer;
        w.ws.importar(nullptr, [&](const QStringList &p, const QString &e) { answer = {p, e}; });
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(answer->second, QString());
        QCOMPARE(answer->first, QStringList{root + u"/Recibidos/foto 2.png"_s});
        QCOMPARE(readAll(answer->first.value(0)), QByteArray("png"));
        QVERIFY(QFileInfo(root + u"/Recibidos/foto.png"_s).isSymLink());
    }

    // What the link pointed to is exactly as it was, and nothing appeared where it dangled.
    QCOMPARE(snapshot(outside), before);
    QVERIFY(!QFileInfo::exists(outside + u"/nada.txt"_s));
}

void TestSafeWrites::helperLeavesNothingBehind()
{
    TestEnv env;
    const QString d = env.home() + u"/d"_s;
    QVERIFY(QDir().mkpath(d + u"/carpeta"_s));
    QVERIFY(QFile::link(env.home() + u"/nada"_s, d + u"/roto"_s));

    // Written, taken (a dangling link counts as taken), failed (a folder is not replaced).
    QCOMPARE(tavik::atomicWrite(d + u"/a.txt"_s, "a", AtomicWriteMode::Exclusive).status, AtomicWriteResult::Written);
    QCOMPARE(tavik::atomicWrite(d + u"/a.txt"_s, "b", AtomicWriteMode::Exclusive).status, AtomicWriteResult::Taken);
    QCOMPARE(tavik::atomicWrite(d + u"/roto"_s, "c", AtomicWriteMode::Exclusive).status, AtomicWriteResult::Taken);
    const AtomicWriteResult folder = tavik::atomicWrite(d + u"/carpeta"_s, "d", AtomicWriteMode::Replace);
    QCOMPARE(folder.status, AtomicWriteResult::Failed);
    QVERIFY(!folder.errorString().isEmpty());
    QCOMPARE(tavik::atomicWrite(d + u"/no/hay/b.txt"_s, "e", AtomicWriteMode::Replace).status, AtomicWriteResult::Failed);
    QCOMPARE(readAll(d + u"/a.txt"_s), QByteArray("a"));
    QVERIFY(QFileInfo(d + u"/roto"_s).isSymLink());
    QVERIFY(QFileInfo(d + u"/carpeta"_s).isDir());
    QCOMPARE(leftovers(d), QStringList());

    // Replace: a plain file gets its whole new content.
    QCOMPARE(tavik::atomicWrite(d + u"/a.txt"_s, "nuevo", AtomicWriteMode::Replace).status, AtomicWriteResult::Written);
    QCOMPARE(readAll(d + u"/a.txt"_s), QByteArray("nuevo"));
    QCOMPARE(leftovers(d), QStringList());
}

void TestSafeWrites::helperKeepsPermissions()
{
    TestEnv env;
    const QString path = env.home() + u"/p.txt"_s;
    QVERIFY(writeFile(path, "x"));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY(tavik::atomicWrite(path, "y", AtomicWriteMode::Replace).ok());
    struct stat st;
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0640));

    // A new file takes the default permissions, less the umask.
    const mode_t mask = ::umask(022);
    QVERIFY(tavik::atomicWrite(env.home() + u"/n.txt"_s, "n", AtomicWriteMode::Exclusive).ok());
    ::umask(mask);
    QVERIFY(::lstat(QFile::encodeName(env.home() + u"/n.txt"_s).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0644));
}

void TestSafeWrites::readsToTheEnd_data()
{
    // Files whose status says they are empty though they are not (the system makes /proc files up
    // as they are read), and a plain file larger than the first guess, each read with no bound,
    // with a bound above its length and with one below it.
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<FileReadResult::Status>("status");
    const qint64 none = std::numeric_limits<qint64>::max();
    for (const char *path : {"/proc/self/cmdline", "/proc/self/environ", "/proc/version", "<3 MiB>"}) {
        const QString p = QString::fromLatin1(path);
        QTest::addRow("%s, no bound", path) << p << none << FileReadResult::Read;
        QTest::addRow("%s, 8 MiB", path) << p << qint64(8 << 20) << FileReadResult::Read;
        QTest::addRow("%s, 4 bytes", path) << p << qint64(4) << FileReadResult::TooLarge;
    }
}

void TestSafeWrites::readsToTheEnd()
{
    QFETCH(QString, path);
    QFETCH(qint64, limit);
    QFETCH(FileReadResult::Status, status);
    TestEnv env;
    if (path == u"<3 MiB>"_s) {
        path = env.home() + u"/grande.bin"_s;
        QByteArray bytes(3 << 20, 'x');
        bytes[bytes.size() - 1] = 'z';
        QVERIFY(writeFile(path, bytes));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    QVERIFY(whole.size() > 4);

    const FileReadResult r = tavik::readRegularFile(path, limit, true);
    QVERIFY2(r.status == status, qPrintable(r.errorString()));
    QCOMPARE(r.bytes, status == FileReadResult::Read ? whole : QByteArray());
}

QTEST_GUILESS_MAIN(TestSafeWrites)
#include "test_safe_writes.moc"
