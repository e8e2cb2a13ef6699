// `cmake --install` of this build into a temporary prefix: the program, its two libraries (private,
// with relative run paths), the launcher entry, the hicolor icons and the AppStream metainfo. The
// desktop and AppStream validators accept what is installed, and the installed tree, moved to
// another folder, starts against the fake service with the libraries of the moved tree and
// reaches the shell: the link connects with the pairing token and an order is answered.

#include "tests/support/app_process.h"
#include "tests/support/fake_service.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

using namespace tavik::testing;
using Json = nlohmann::ordered_json;

namespace {

const QString kAppId = QStringLiteral("app.tavik.Tavik");
const QString kProgram = QStringLiteral("Tavik_Workspace");
const QList<int> kIconSizes{16, 22, 24, 32, 48, 64, 128, 256, 512};

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QString output;  // standard output and error together
};

ToolRun runTool(const QString &program, const QStringList &args, int timeoutMs = 60000)
{
    ToolRun result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        result.output = program + QStringLiteral(": ") + process.errorString();
        return result;
    }
    result.finished = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    if (!result.finished)
        process.kill();
    process.waitForFinished(5000);
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// A validator's findings that are more than hints or information (AppStream: "E:"/"W:";
// desktop-file-validate: "error:"/"warning:").
QStringList problems(const QString &output)
{
    QStringList found;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("E:")) || line.startsWith(QLatin1String("W:"))
            || line.contains(QLatin1String("error:")) || line.contains(QLatin1String("warning:")))
            found.append(line);
    return found;
}

QString requireTool(const QString &name, const char *package)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        qWarning("%s is not installed (scripts/setup installs the Debian package %s)", qPrintable(name), package);
    return path;
}

}  // namespace

class TestInstall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void installsTheProgramLibrariesAndDesktopFiles();
    void iconsHaveEachSize();
    void desktopEntryValidates();
    void metainfoValidates();
    void movedTreeReachesTheShell();

private:
    QString path(const QString &relative) const { return m_prefix + QLatin1Char('/') + relative; }
    QString desktopFile() const { return path(QStringLiteral("share/applications/") + kAppId + QStringLiteral(".desktop")); }
    QString metainfoFile() const { return path(QStringLiteral("share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml")); }
    // The installed files whose name is `name`, relative to the prefix.
    QStringList installed(const QString &name) const;

    QTemporaryDir m_dir;
    QString m_prefix;
};

void TestInstall::initTestCase()
{
    const QString build = qEnvironmentVariable("TAVIK_TEST_BUILD_DIR");
    if (build.isEmpty())
        QSKIP("TAVIK_TEST_BUILD_DIR is not set (run through ctest)");
    QString cmake = qEnvironmentVariable("TAVIK_CMAKE_COMMAND");
    if (cmake.isEmpty())
        cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    QVERIFY2(!cmake.isEmpty(), "cmake not found");
    QVERIFY(m_dir.isValid());
    m_prefix = m_dir.path() + QStringLiteral("/prefix");
    const ToolRun install = runTool(cmake, {QStringLiteral("--install"), build, QStringLiteral("--prefix"), m_prefix});
    QVERIFY2(install.finished && install.exitCode == 0, qPrintable(install.output));
}

QStringList TestInstall::installed(const QString &name) const
{
    QStringList found;
    QDirIterator it(m_prefix, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(m_prefix).relativeFilePath(it.next()));
    return found;
}

void TestInstall::installsTheProgramLibrariesAndDesktopFiles()
{
    const QFileInfo program(path(QStringLiteral("bin/") + kProgram));
    QVERIFY(program.isFile());
    QVERIFY(program.isExecutable());
    // The two libraries sit together in a folder of the program's own, out of the system's
    // library path (their names are generic).
    const QStringList app = installed(QStringLiteral("libApp.so"));
    const QStringList engine = installed(QStringLiteral("libTavikEngine.so"));
    QCOMPARE(app.size(), 1);
    QCOMPARE(engine.size(), 1);
    QVERIFY2(app.first().startsWith(QLatin1String("lib")) && app.first().endsWith(QLatin1String("/tavik/libApp.so")),
             qPrintable(app.first()));
    QCOMPARE(QFileInfo(engine.first()).path(), QFileInfo(app.first()).path());
    QVERIFY(QFile::exists(desktopFile()));
    QVERIFY(QFile::exists(metainfoFile()));
    QVERIFY(QFile::exists(path(QStringLiteral("share/icons/hicolor/scalable/apps/") + kAppId + QStringLiteral(".svg"))));
    // Nothing of the build's own tools or tests.
    QVERIFY(installed(QStringLiteral("tavik-fake-service")).isEmpty());
    QVERIFY(installed(QStringLiteral("tavik-app-icon")).isEmpty());
    QVERIFY(installed(QStringLiteral("test_*")).isEmpty());

    // The entry starts the installed program by name, with the installed icon.
    QSettings entry(desktopFile(), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), kProgram);
    QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), kAppId);
    QCOMPARE(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("Tavik"));
}

void TestInstall::iconsHaveEachSize()
{
    for (int size : kIconSizes) {
        const QString file = path(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + kAppId
                                  + QStringLiteral(".png"));
        const QImage icon(file);
        QVERIFY2(!icon.isNull(), qPrintable(file));
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
        // Transparent corners around the robot, and the robot drawn in the middle.
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(icon.pixel(size - 1, size - 1)), 0);
        QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    }
    QSvgRenderer scalable(path(QStringLiteral("share/icons/hicolor/scalable/apps/") + kAppId + QStringLiteral(".svg")));
    QVERIFY(scalable.isValid());
    QCOMPARE(scalable.viewBoxF().width(), scalable.viewBoxF().height());
}

void TestInstall::desktopEntryValidates()
{
    const QString validator = requireTool(QStringLiteral("desktop-file-validate"), "desktop-file-utils");
    QVERIFY(!validator.isEmpty());
    const ToolRun run = runTool(validator, {desktopFile()});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(problems(run.output).isEmpty(), qPrintable(run.output));
}

void TestInstall::metainfoValidates()
{
    const QString validator = requireTool(QStringLiteral("appstreamcli"), "appstream");
    QVERIFY(!validator.isEmpty());
    // The file alone, then the installed tree (the entry it launches, the icon, the program).
    const ToolRun file = runTool(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfoFile()});
    QVERIFY2(file.finished && file.exitCode == 0, qPrintable(file.output));
    QVERIFY2(problems(file.output).isEmpty(), qPrintable(file.output));
    const ToolRun tree = runTool(validator, {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), m_prefix});
    QVERIFY2(tree.finished && tree.exitCode == 0, qPrintable(tree.output));
    QVERIFY2(problems(tree.output).isEmpty(), qPrintable(tree.output));
}

void TestInstall::movedTreeReachesTheShell()
{
    // The tree moves; nothing of it is left where it was installed.
    const QString libraryFolder = QFileInfo(installed(QStringLiteral("libApp.so")).value(0)).path();
    const QString moved = m_dir.path() + QStringLiteral("/moved");
    QVERIFY(QDir().rename(m_prefix, moved));
    QVERIFY(!QFileInfo::exists(m_prefix));
    const QString libraries = moved + QLatin1Char('/') + libraryFolder;

    FakeService service;
    QVERIFY(service.start());
    service.setGreeting([](const LinkHandshake &) {
        return QList<QByteArray>{QByteArray(R"({"t":"estado","estado":{"dev":"tavik-0a1b2c","batt":80}})")};
    });
    service.setJson("GET", QStringLiteral("/correo/popup"), Json{{"hay", false}});
    service.setJson("GET", QStringLiteral("/musica/pendiente"), Json{{"hay", false}});
    AppProcess app;
    app.setProgram(moved + QStringLiteral("/bin/") + kProgram);
    app.setPreference(QStringLiteral("robotDeviceId"), QStringLiteral("tavik-0a1b2c"));
    app.setPreference(QStringLiteral("permisosVersion"), 2);
    app.setPreference(QStringLiteral("vinculo_tokens"), QStringLiteral(R"({"tavik-0a1b2c":"tok-instalado"})"));
    // The libraries are found through the program's own run path only.
    app.setEnv(QStringLiteral("LD_LIBRARY_PATH"), QString());
    QVERIFY(app.start(service.baseUrl()));

    QVERIFY2(service.waitForLinkCount(1, 20000), qPrintable(app.log()));
    QCOMPARE(service.handshakes().first().header("Authorization"), QByteArray("Bearer tok-instalado"));
    QVERIFY(service.pushJson(Json{{"t", "orden"}, {"id", "inst-1"}, {"accion", "abrir_pantalla"},
                                  {"args", Json{{"pantalla", "ideas"}}}}));
    const auto answered = [&service] {
        for (const QByteArray &frame : service.receivedFrames()) {
            const Json j = Json::parse(frame.toStdString(), nullptr, false);
            if (j.is_object() && j.value("id", std::string()) == "inst-1")
                return j == Json{{"id", "inst-1"}, {"ok", true}};
        }
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(answered(), qPrintable(app.log()), 10000);

    // Its libraries are the moved tree's.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.pid()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QStringList loaded;
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.endsWith("/libApp.so") || line.endsWith("/libTavikEngine.so"))
            loaded.append(QString::fromUtf8(line.mid(line.indexOf('/'))));
    loaded.removeDuplicates();
    loaded.sort();
    QCOMPARE(loaded, (QStringList{libraries + QStringLiteral("/libApp.so"), libraries + QStringLiteral("/libTavikEngine.so")}));
    QVERIFY(app.running());
}

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
