// The host's Linux stand-ins against real files in private XDG folders: trash, GTK bookmarks,
// the ".directory" icon, opening, the non-modal file picker, the audio server through pactl, and
// the probes that Linux answers without a gate.

#include "host/platform/host_platform_linux.h"
#include "tests/support/fake_process_runner.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <vector>
#include <optional>

using tavik::AudioSnapshot;
using tavik::HostPlatformLinux;
using tavik::ProcessRequest;
using tavik::ScriptResult;
using tavik::SidebarResult;
using tavik::testing::FakeProcessRunner;
using tavik::testing::ScriptedAnswer;
using tavik::testing::TestEnv;

namespace {

// Decodes as UTF-8, so the accented names and labels in the tests can be written as plain
// literals.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as a failure too, so a test does not go on with half a file.
    return file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that is not there, or cannot be opened, apart from an empty one:
    // comparing against an empty array fails for the first and passes for the second.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// Receives the URLs that the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // In the order of the calls. The tests compare the whole list, so an extra URL fails them as
    // much as a missing one.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

class TestHostLinux : public QObject {
    Q_OBJECT

private:
    // These four are built anew by init() and released by cleanup() around each data row, so no
    // row sees the files of another. The recorder lives as long as the test object, which is why
    // init() empties it.
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QTemporaryDir> work;
    FakeProcessRunner *runner = nullptr;
    HostPlatformLinux *platform = nullptr;
    UrlRecorder recorder;

    QString workPath(const char *name) const { return work->filePath(s(name)); }

    // Turns the callback into a return value by running the event loop until it answers, for five
    // seconds at most. SidebarResult(-1) stands for no answer in that time.
    SidebarResult pin(const QString &path)
    {
        std::optional<SidebarResult> result;
        platform->addToSidebar(path, this, [&result](SidebarResult r) { result = r; });
        if (!QTest::qWaitFor([&result]() { return result.has_value(); }, 5000))
            return SidebarResult(-1);
        return *result;
    }

    // The dialog is not handed out by pickFiles(), so it is looked up by object name among the
    // top-level windows. The visibility check skips one that was closed but is not deleted yet.
    static QFileDialog *openPicker()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("tavikPickFiles") && w->isVisible())
                return qobject_cast<QFileDialog *>(w);
        }
        return nullptr;
    }

    // Two levels of optional: the outer one is empty when no answer came within five seconds, the
    // inner one when the answer was that there is no audio information. Assigning an empty inner
    // value still fills the outer one, which noAudioServer() relies on.
    std::optional<std::optional<AudioSnapshot>> audio()
    {
        std::optional<std::optional<AudioSnapshot>> result;
        platform->readAudio(this, [&result](const std::optional<AudioSnapshot> &s) { result = s; });
        if (!QTest::qWaitFor([&result]() { return result.has_value(); }, 5000))
            return std::nullopt;
        return result;
    }

private Q_SLOTS:
    void init()
    {
        // Real XDG folder rules (not Qt's test folders), all inside a private temporary home.
        env = std::make_unique<TestEnv>();
        QStandardPaths::setTestModeEnabled(false);
        // Confirms that Qt follows the private variables before anything is written. On a mismatch
        // init() fails and QTest does not run the test on the wrong folders.
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), env->dataHome());
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), env->configHome());
        // Placed under the environment's root, next to the data and configuration folders, so it
        // has to be removed before env.
        work = std::make_unique<QTemporaryDir>(env->root() + QStringLiteral("/work-XXXXXX"));
        QVERIFY(work->isValid());
        runner = new FakeProcessRunner;
        // This names a D-Bus connection that was not opened, so whatever needs the bus fails at
        // once. The reveal and media key tests count on that.
        platform = new HostPlatformLinux(*runner, QDBusConnection(QStringLiteral("no-bus")));
        // With no delay, the picture written on the worker arrives within the time QTRY_VERIFY
        // waits.
        platform->setIconWriteDelay(std::chrono::milliseconds(0));
        recorder.opened.clear();
        // Both schemes go to the recorder, so a test run opens no file manager or browser. Qt
        // calls the slot by its name, so "open" has to match it.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    }

    void cleanup()
    {
        // The handlers are global to the process and would otherwise stay set after the test.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // The platform goes first, because it was built on the runner and uses it for its
        // processes.
        delete platform;
        delete runner;
        work.reset();
        env.reset();
        // Set by folderIconUsesTheApplicationIcon(). Left in place, it would make later rows of
        // folderIcon() write the path of a picture where they expect "Icon=folder".
        QApplication::setWindowIcon(QIcon());
    }

    void trashMovesIntoTheHomeTrash_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }
    void trashMovesIntoTheHomeTrash()
    {
        QFETCH(bool, folder);
        // The space in the name checks that the entry in the trash keeps it as it is, without
        // encoding.
        const QString item = workPath("Informe final");
        if (folder)
            QVERIFY(QDir().mkpath(item + QStringLiteral("/dentro")));
        else
            QVERIFY(writeFile(item, "contenido"));
        // The folder row holds a subfolder, so the move has to work for a folder that is not
        // empty.
        QVERIFY(platform->trash(item));
        QVERIFY(!QFileInfo::exists(item));
        const QString trashed = env->dataHome() + QStringLiteral("/Trash/files/Informe final");
        QVERIFY(QFileInfo::exists(trashed));
        QCOMPARE(QFileInfo(trashed).isDir(), folder);
        if (!folder)
            QCOMPARE(readFile(trashed), QByteArray("contenido"));
        // The trash keeps two files for an item, its content under "files" and its origin under
        // "info". Without the second it could not be restored to its place.
        QVERIFY(QFileInfo::exists(env->dataHome() + QStringLiteral("/Trash/info/Informe final.trashinfo")));
    }

    // The trash entry's original path, read back as the freedesktop trash reads it: one "Path="
    // line, percent-decoded, giving the very path that was trashed.
    void trashInfoPathIsEncoded_data()
    {
        QTest::addColumn<QString>("name");
        // Left unencoded, "%41" would be read back as "A" and the path would become "100A
        // seguro.txt". The percent sign itself has to be written as "%25".
        QTest::newRow("percent sequence") << s("100%41 seguro.txt");
        // Written raw, this name would break the Path line and add a false DeletionDate line of
        // its own.
        QTest::newRow("line break") << s("dos\nlíneas\nDeletionDate=2000-01-01T00:00:00");
        // Here a raw name would decode to "../../etc", a path other than the one that was trashed.
        QTest::newRow("encoded dot-dot-slash") << s("%2E%2E%2F%2E%2E%2Fetc");
        QTest::newRow("spaces and accents") << s("Presupuesto año 2025 #1.ods");
        QTest::newRow("plain") << s("nota.txt");
    }
    void trashInfoPathIsEncoded()
    {
        QFETCH(QString, name);
        const QString item = work->filePath(name);
        QVERIFY(writeFile(item, "x"));
        QVERIFY(platform->trash(item));
        QVERIFY(!QFileInfo::exists(item));
        // Only the Path value is encoded. The .trashinfo file itself carries the name as it is,
        // line break included.
        const QString info = env->dataHome() + QStringLiteral("/Trash/info/") + name + QStringLiteral(".trashinfo");
        const QByteArray content = readFile(info);
        const QList<QByteArray> lines = content.split('\n');
        QCOMPARE(lines.size(), 4);  // three lines and the final newline
        QCOMPARE(lines[0], QByteArray("[Trash Info]"));
        QVERIFY2(lines[1].startsWith("Path="), content.constData());
        QVERIFY(lines[2].startsWith("DeletionDate="));
        // "DeletionDate=" has 13 characters, so the rest of the line is the date.
        QVERIFY(QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), Qt::ISODate).isValid());
        QCOMPARE(lines[3], QByteArray());
        const QByteArray encoded = lines[1].mid(5);
        QVERIFY(!encoded.contains('\n'));
        // Decoded once, as a file manager would do, and then from bytes to a file name. A value
        // encoded twice would still hold percent sequences and fail here.
        QCOMPARE(QFile::decodeName(QByteArray::fromPercentEncoding(encoded)), QDir::cleanPath(item));
        QCOMPARE(readFile(env->dataHome() + QStringLiteral("/Trash/files/") + name), QByteArray("x"));
    }

    void trashTakesADanglingLink()
    {
        const QString link = workPath("enlace");
        QVERIFY(QFile::link(workPath("no-existe"), link));
        // QFileInfo::exists() follows links and says no for a dangling one, so this test asks
        // isSymLink() before and after the move.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(platform->trash(link));
        QVERIFY(!QFileInfo(link).isSymLink());
        const QFileInfo trashed(env->dataHome() + QStringLiteral("/Trash/files/enlace"));
        QVERIFY(trashed.isSymLink());
        const QByteArray info = readFile(env->dataHome() + QStringLiteral("/Trash/info/enlace.trashinfo"));
        // The slashes stay unencoded in the Path value; the link's own path is recorded, not that
        // of its target.
        QVERIFY2(info.contains("\nPath=" + QUrl::toPercentEncoding(QDir::cleanPath(link), "/") + '\n'), info.constData());

        // Another one of the same name takes the next free entry; the first stays as it was.
        QVERIFY(QFile::link(workPath("tampoco"), link));
        QVERIFY(platform->trash(link));
        QVERIFY(!QFileInfo(link).isSymLink());
        // The target tells the two links apart: "tampoco" under the numbered name and "no-existe"
        // still under the first show that neither replaced the other.
        QCOMPARE(QFileInfo(env->dataHome() + QStringLiteral("/Trash/files/enlace (2)")).symLinkTarget(), workPath("tampoco"));
        QCOMPARE(trashed.symLinkTarget(), workPath("no-existe"));
        QVERIFY(QFileInfo::exists(env->dataHome() + QStringLiteral("/Trash/info/enlace (2).trashinfo")));
    }

    void trashRefusesWithoutATrashFolder_data()
    {
        QTest::addColumn<bool>("dataFolder");
        QTest::newRow("no data folder") << false;
        QTest::newRow("\"Trash\" is a file") << true;
    }
    void trashRefusesWithoutATrashFolder()
    {
        QFETCH(bool, dataFolder);
        const QString item = workPath("a.txt");
        QVERIFY(writeFile(item, "x"));
        // Two ways to have no usable trash: a plain file sits where the folder should be, or
        // XDG_DATA_HOME points to a folder that does not exist.
        if (dataFolder)
            QVERIFY(writeFile(env->dataHome() + QStringLiteral("/Trash"), "no soy una carpeta"));
        else
            env->setVariable("XDG_DATA_HOME", (env->root() + QStringLiteral("/no-such-folder")).toUtf8());
        // Moves into the work folder so that a trash path built from an empty base, and so
        // relative, would leave its traces there, where the listing below finds them.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work->path()));
        // The result is kept and checked later: a QVERIFY here would return on failure and leave
        // the process in a temporary folder.
        const bool trashed = platform->trash(item);
        QDir::setCurrent(previous);
        QVERIFY(!trashed);
        QCOMPARE(readFile(item), QByteArray("x"));
        // Nothing was "trashed" into the working directory instead (Qt's "files" and "info").
        QCOMPARE(QDir(work->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{s("a.txt")});
        // The refusal must not create the missing data folder either.
        QVERIFY(!QFileInfo::exists(env->root() + QStringLiteral("/no-such-folder")));
    }

    void trashOfAMissingItemFails()
    {
        QVERIFY(!platform->trash(workPath("no-existe")));
        // An empty path is refused as well and not taken for the current folder.
        QVERIFY(!platform->trash(QString()));
    }

    void sidebarBookmarks_data()
    {
        QTest::addColumn<QByteArray>("before");  // "<none>": no bookmarks file yet
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QByteArray>("addedLine");  // relative to file://<work>; empty: nothing added

        QTest::newRow("first bookmark") << QByteArray("<none>") << s("Tavik Workspace") << QByteArray("/Tavik%20Workspace");
        QTest::newRow("after others") << QByteArray("file:///home/ana/M%C3%BAsica\nsftp://servidor/srv Servidor\n")
                                      << s("Tavik") << QByteArray("/Tavik");
        QTest::newRow("after a last line without newline") << QByteArray("file:///tmp/x Equis") << s("Tavik")
                                                           << QByteArray("/Tavik");
        QTest::newRow("non-ASCII name") << QByteArray() << s("Imágenes #1") << QByteArray("/Im%C3%A1genes%20%231");
    }
    void sidebarBookmarks()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, folderName);
        QFETCH(QByteArray, addedLine);
        const QString bookmarks = env->configHome() + QStringLiteral("/gtk-3.0/bookmarks");
        QCOMPARE(HostPlatformLinux::bookmarksFile(), bookmarks);
        if (before != "<none>") {
            QVERIFY(QDir().mkpath(env->configHome() + QStringLiteral("/gtk-3.0")));
            QVERIFY(writeFile(bookmarks, before));
        }
        const QString folder = work->filePath(folderName);
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(pin(folder), SidebarResult::Ok);

        QByteArray expected = before == "<none>" ? QByteArray() : before;
        if (!expected.isEmpty() && !expected.endsWith('\n'))
            expected += '\n';
        // The name of the work folder is random, so the URL is put together here and the data rows
        // give only its end.
        expected += QUrl::fromLocalFile(work->path()).toEncoded() + addedLine + '\n';
        QCOMPARE(readFile(bookmarks), expected);

        // Pinning again adds nothing.
        QCOMPARE(pin(folder + QLatin1Char('/')), SidebarResult::Ok);
        QCOMPARE(readFile(bookmarks), expected);
    }

    void sidebarKeepsALabelledBookmark()
    {
        const QString folder = workPath("Tavik");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(env->configHome() + QStringLiteral("/gtk-3.0")));
        // In this format the label follows the URL after a space. The folder has to be recognised
        // by its URL alone, or it would be added a second time without the label.
        const QByteArray before = QUrl::fromLocalFile(folder).toEncoded() + " Mi Tavik\n";
        QVERIFY(writeFile(HostPlatformLinux::bookmarksFile(), before));
        QCOMPARE(pin(folder), SidebarResult::Ok);
        QCOMPARE(readFile(HostPlatformLinux::bookmarksFile()), before);
    }

    void sidebarWithoutAConfigurationFolder()
    {
        const QString folder = workPath("Tavik");
        QVERIFY(QDir().mkpath(folder));
        env->setVariable("XDG_CONFIG_HOME", (env->root() + QStringLiteral("/no-config")).toUtf8());
        // HOME is moved too, so that a fallback to the home's own configuration folder finds
        // nothing either.
        env->setVariable("HOME", (env->root() + QStringLiteral("/no-home")).toUtf8());
        QCOMPARE(pin(folder), SidebarResult::Error);
        // The failure must not leave a configuration folder behind.
        QVERIFY(!QFileInfo::exists(env->root() + QStringLiteral("/no-config")));
    }

    void folderIcon_data()
    {
        QTest::addColumn<QByteArray>("before");  // "<none>": no .directory yet
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("new") << QByteArray("<none>") << QByteArray("[Desktop Entry]\nIcon=folder\n");
        QTest::newRow("icon replaced, the rest kept")
            << QByteArray("[Desktop Entry]\nName=Trabajo\nIcon=folder-blue\n\n[Dolphin]\nViewMode=1\n")
            << QByteArray("[Desktop Entry]\nName=Trabajo\nIcon=folder\n\n[Dolphin]\nViewMode=1\n");
        // The Icon key of another section is a trap: it stays as it is, and the new key goes right
        // under the [Desktop Entry] header.
        QTest::newRow("icon added to the section")
            << QByteArray("[Dolphin]\nIcon=x\n[Desktop Entry]\nName=Trabajo\n")
            << QByteArray("[Dolphin]\nIcon=x\n[Desktop Entry]\nIcon=folder\nName=Trabajo\n");
        // The last line has no newline, so one is added, then an empty line, then the new section.
        QTest::newRow("section added") << QByteArray("[Dolphin]\nViewMode=1")
                                       << QByteArray("[Dolphin]\nViewMode=1\n\n[Desktop Entry]\nIcon=folder\n");
    }
    void folderIcon()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString folder = workPath("Tavik");
        QVERIFY(QDir().mkpath(folder));
        const QString entry = folder + QStringLiteral("/.directory");
        if (before != "<none>")
            QVERIFY(writeFile(entry, before));
        // No application icon is set here, so the entry names the theme's "folder" icon and not a
        // file.
        QVERIFY(platform->setFolderIcon(folder));
        QCOMPARE(readFile(entry), after);
    }

    void folderIconUsesTheApplicationIcon()
    {
        QPixmap drawn(64, 64);
        drawn.fill(Qt::yellow);
        // With an application icon set, the entry must point to a picture made from it and no
        // longer to a themed name.
        QApplication::setWindowIcon(QIcon(drawn));
        const QString folder = workPath("Tavik");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(platform->setFolderIcon(folder));
        const QString icon = env->dataHome() + QStringLiteral("/tavik/tavik-folder.png");
        // The entry is compared as soon as the call returns, so it is already complete with the
        // picture's absolute path, even if the picture itself is still being written.
        QCOMPARE(readFile(folder + QStringLiteral("/.directory")), "[Desktop Entry]\nIcon=" + icon.toUtf8() + '\n');
        // The picture is written on a worker, soon after (the file appears whole, by a rename).
        QTRY_VERIFY(QFileInfo::exists(icon));
        // Writing it loaded none of the image-format plugins (they would stay for the session).
        const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
        for (const QString &name : plugins.entryList({QStringLiteral("*.so")}, QDir::Files)) {
            // RTLD_NOLOAD loads nothing: dlopen() gives a handle only if the plugin is already in
            // the process, so null is the wanted answer. This has to come before the QImageReader
            // below, which may load the plugins itself.
            const QByteArray path = plugins.filePath(name).toLocal8Bit();
            QVERIFY2(!dlopen(path.constData(), RTLD_LAZY | RTLD_NOLOAD), path.constData());
        }
        QCOMPARE(QImageReader(icon).format(), QByteArray("png"));
        const QImage written(icon);
        // The size of the picture is not fixed here, so the middle pixel is taken; it is yellow at
        // any scale.
        QCOMPARE(written.pixelColor(written.width() / 2, written.height() / 2), QColor(Qt::yellow));
    }

    // ".directory" is written only as a plain file of its own: never through a link, wherever
    // the link points, nor over a folder.
    void folderIconNeverThroughALink_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file outside") << s("link");
        QTest::newRow("link to a missing file") << s("dangling");
        QTest::newRow("link to a folder") << s("folder-link");
        QTest::newRow("a folder") << s("folder");
    }
    void folderIconNeverThroughALink()
    {
        QFETCH(QString, kind);
        const QString folder = workPath("Tavik");
        QVERIFY(QDir().mkpath(folder));
        const QString entry = folder + QStringLiteral("/.directory");
        const QString outside = workPath("ajeno.conf");
        const QString otherFolder = workPath("otra");
        // A known content to compare afterwards: a write through the link would change it.
        QVERIFY(writeFile(outside, "secreto=1\n"));
        QVERIFY(QDir().mkpath(otherFolder));
        // Each kind puts something other than a plain file where ".directory" goes, and all four
        // must be refused.
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(outside, entry));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(workPath("nuevo.conf"), entry));
        else if (kind == QLatin1String("folder-link"))
            QVERIFY(QFile::link(otherFolder, entry));
        else
            QVERIFY(QDir().mkpath(entry));
        QVERIFY(!platform->setFolderIcon(folder));
        QCOMPARE(readFile(outside), QByteArray("secreto=1\n"));
        // Opening a dangling link for writing would create its target, so the target must still be
        // missing.
        QVERIFY(!QFileInfo::exists(workPath("nuevo.conf")));
        // Hidden is asked for because a file such as ".directory" would otherwise not count, and
        // the folder would pass as empty.
        QVERIFY(QDir(otherFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        // The link must still be a link: replacing it with a plain file is not allowed either.
        if (kind != QLatin1String("folder"))
            QVERIFY(QFileInfo(entry).isSymLink());
    }

    void folderIconOnlyForFolders()
    {
        const QString file = workPath("nota.txt");
        QVERIFY(writeFile(file, "x"));
        QVERIFY(!platform->setFolderIcon(file));
        QVERIFY(!platform->setFolderIcon(workPath("no-existe")));
        // A failed call must not create the folder it was asked about.
        QVERIFY(!QFileInfo::exists(workPath("no-existe")));
    }

    void opening()
    {
        const QString file = workPath("nota.txt");
        QVERIFY(writeFile(file, "x"));
        // A missing path is refused before it reaches the desktop, so the recorder stays empty.
        QVERIFY(!platform->openPath(workPath("no-existe")));
        QVERIFY(recorder.opened.isEmpty());
        QVERIFY(platform->openPath(file));
        QVERIFY(platform->openUrl(QUrl(QStringLiteral("https://example.com/a"))));
        // The local path arrives as a file URL, and both calls appear in order with nothing else
        // between them.
        QCOMPARE(recorder.opened, (QList<QUrl>{QUrl::fromLocalFile(file), QUrl(QStringLiteral("https://example.com/a"))}));
    }

    void revealWithoutAFileManagerOpensTheParentFolder()
    {
        const QString file = workPath("Sub/nota.txt");
        // Neither the file nor "Sub" exists: the parent is worked out from the path alone. With no
        // bus there is no file manager to ask, and the fallback opens that folder before the call
        // returns, so nothing is polled.
        platform->reveal(file);
        QCOMPARE(recorder.opened, (QList<QUrl>{QUrl::fromLocalFile(workPath("Sub"))}));
    }

    void pickFiles_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<bool>("accept");
        QTest::newRow("several, chosen") << true << true;
        QTest::newRow("one, chosen") << false << true;
        QTest::newRow("cancelled") << true << false;
    }
    void pickFiles()
    {
        QFETCH(bool, multiple);
        QFETCH(bool, accept);
        const QString file = workPath("foto.png");
        QVERIFY(writeFile(file, "x"));

        std::optional<QStringList> chosen;
        platform->pickFiles(multiple, this, [&chosen](const QStringList &paths) { chosen = paths; });
        // The call returned while the dialog is open: nothing waits for the user.
        QVERIFY(!chosen);
        QFileDialog *dialog = openPicker();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // Not modal, so the application's other windows stay usable while the dialog is open.
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), s("Elige los archivos que quieres traer al workspace de Tavik"));
        QCOMPARE(dialog->labelText(QFileDialog::Accept), s("Traer"));
        // ExistingFiles allows several and ExistingFile just one; neither accepts a name that does
        // not exist.
        QCOMPARE(dialog->fileMode(), multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);

        if (accept) {
            dialog->setDirectory(work->path());
            dialog->selectFile(file);
            QPushButton *traer = nullptr;
            // The button is found by the label the platform gave it, so a change of that text must
            // be made here too.
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("Traer"))
                    traer = button;
            }
            QVERIFY(traer);
            // A click on a disabled button does nothing, so the test waits for the dialog to take
            // up the selection.
            QTRY_VERIFY(traer->isEnabled());
            QTest::mouseClick(traer, Qt::LeftButton);
        } else {
            dialog->reject();
        }
        QTRY_VERIFY(chosen.has_value());
        // Cancelling answers with an empty list; it does not leave the caller waiting.
        QCOMPARE(*chosen, accept ? QStringList{file} : QStringList());
    }

    void pickFilesAnswersWhenTheDialogIsClosed()
    {
        std::optional<QStringList> chosen;
        platform->pickFiles(true, this, [&chosen](const QStringList &paths) { chosen = paths; });
        QFileDialog *dialog = openPicker();
        QVERIFY(dialog);
        // Closing the window is another way out than the Cancel button, and it has to answer with
        // an empty list as well.
        dialog->close();
        QTRY_VERIFY(chosen.has_value());
        QVERIFY(chosen->isEmpty());
    }

    void audioFromPactl()
    {
        runner->setHandler([](const ProcessRequest &request) {
            // Both runs differ in their last argument, so that is what picks the answer: one
            // playing stream for the outputs and an empty list for the recordings.
            if (request.arguments.constLast() == QLatin1String("sink-inputs"))
                return ScriptedAnswer::output(
                    "[{\"index\":5,\"corked\":false,\"properties\":{\"application.process.id\":\"31\","
                    "\"application.name\":\"Spotify\",\"application.process.binary\":\"spotify\"}}]");
            return ScriptedAnswer::output("[]");
        });
        const auto result = audio();
        // The first check says that an answer came, the second that it holds a snapshot.
        QVERIFY(result.has_value());
        QVERIFY(result->has_value());
        // The process id is the text "31" in the JSON and has to come out as a number, both in
        // this list and as the key of apps.
        QCOMPARE((*result)->salida, QList<qint64>{31});
        // AudioApp takes the binary's name first and the visible name second, here "spotify" and
        // "Spotify".
        QCOMPARE((*result)->apps.value(31), (tavik::AudioApp{s("spotify"), s("Spotify")}));
        // Two bounded runs, separate arguments, no shell.
        // Under the C locale, whatever the owner's: the output is parsed.
        const QList<ProcessRequest> expected{
            {s("pactl"), {s("-f"), s("json"), s("list"), s("sink-inputs")}, 1000, {s("LC_ALL=C")}},
            {s("pactl"), {s("-f"), s("json"), s("list"), s("source-outputs")}, 1000, {s("LC_ALL=C")}},
        };
        // The whole list is compared, so the order of the runs, their time limit and their
        // environment count, and so does any extra run.
        QCOMPARE(runner->requests(), expected);
    }

    // The real runner with a stand-in pactl first on PATH that prints numbers the way the locale
    // says: LC_ALL=C reaches it, and the rest of the environment is kept.
    void pactlRunsUnderTheCLocale()
    {
        const QString bin = workPath("bin");
        QVERIFY(QDir().mkpath(bin));
        const QString script = bin + QStringLiteral("/pactl");
        // Outside the C locale it prints 0,00 for the balance, which is not valid JSON, so the
        // reading would fail. It also returns what it sees of the environment: TAVIK_KEPT as the
        // binary and LC_ALL as the application name. The kind of list is the fourth argument,
        // after -f, json and list.
        QVERIFY(writeFile(script,
                          "#!/bin/sh\n"
                          "[ \"$1\" = subscribe ] && exec sleep 60\n"
                          "sep=.\n"
                          "[ \"$LC_ALL\" = C ] || sep=,\n"
                          "if [ \"$4\" = sink-inputs ]; then\n"
                          "  printf '[{\"corked\":false,\"balance\":0%s00,\"properties\":{\"application.process.id\":\"31\","
                          "\"application.process.binary\":\"%s\",\"application.name\":\"%s\"}}]' \"$sep\" \"$TAVIK_KEPT\" \"$LC_ALL\"\n"
                          "else echo '[]'; fi\n"));
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env->setVariable("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
        // A comma locale in the test's own environment, which the runner has to replace for the
        // child.
        env->setVariable("LC_ALL", QByteArray("es_ES.UTF-8"));
        env->setVariable("TAVIK_KEPT", QByteArray("kept-value"));

        // Declared before the host, which is built on it and so has to be destroyed first. The
        // shared platform has the fake runner and cannot be used here.
        tavik::QtProcessRunner real;
        HostPlatformLinux host(real, QDBusConnection(QStringLiteral("no-bus")));
        std::optional<std::optional<AudioSnapshot>> result;
        host.readAudio(this, [&result](const std::optional<AudioSnapshot> &snapshot) { result = snapshot; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
        QVERIFY(result->has_value());
        QCOMPARE((*result)->salida, QList<qint64>{31});
        // "kept-value" shows that the child got the rest of the environment, and "C" that the
        // es_ES value was replaced.
        QCOMPARE((*result)->apps.value(31), (tavik::AudioApp{s("kept-value"), s("C")}));
    }

    void noAudioServer_data()
    {
        QTest::addColumn<int>("failing");  // 0: sink-inputs, 1: source-outputs
        QTest::addColumn<int>("how");      // 0 cannot start, 1 exit 1, 2 timed out, 3 not JSON
        // Two commands by four ways of failing make eight rows, each with one failure.
        for (int failing : {0, 1}) {
            for (int how : {0, 1, 2, 3})
                QTest::addRow("%s, case %d", failing ? "source-outputs" : "sink-inputs", how) << failing << how;
        }
    }
    void noAudioServer()
    {
        QFETCH(int, failing);
        QFETCH(int, how);
        runner->setHandler([failing, how](const ProcessRequest &request) {
            // True for the command this row breaks. With failing 0, sink-inputs gives false ==
            // false, so it fails; with failing 1, source-outputs gives true == true. The other
            // command gets a valid empty list.
            const bool isFailing = (request.arguments.constLast() == QLatin1String("source-outputs")) == (failing == 1);
            if (!isFailing)
                return ScriptedAnswer::output("[]");
            switch (how) {
            case 0:
                return ScriptedAnswer::cannotStart();
            case 1:
                return ScriptedAnswer::exit(1, "Connection failure: Connection refused");
            case 2:
                return ScriptedAnswer::timedOut();
            // Here the process ends well but prints plain text, so the failure shows up only in
            // the parsing.
            default:
                return ScriptedAnswer::output("Connection failure: Connection refused");
            }
        });
        const auto result = audio();
        QVERIFY(result.has_value());
        // One failed command is enough for no snapshot at all. An empty one would mean that
        // nothing is playing, which is a different answer.
        QVERIFY(!result->has_value());
    }

    void probesWithoutAGate()
    {
        // The answer is yes for both values of the argument, as Linux has no such permission to
        // ask for.
        QVERIFY(platform->accessibilityTrusted(false));
        QVERIFY(platform->accessibilityTrusted(true));
        QCOMPARE(platform->automationStatus(s("com.apple.systemevents")), qint64(0));
        QVERIFY(!platform->appRunning(s("com.spotify.client")));

        std::optional<ScriptResult> script;
        platform->runScript(s("tell application \"Mail\" to activate"), this, [&script](const ScriptResult &r) { script = r; });
        // The refusal also comes through the callback, so a caller needs no separate path for
        // Linux.
        QTRY_VERIFY(script.has_value());
        QCOMPARE(script->kind, ScriptResult::Kind::Unavailable);
        // The fake runner records what it is asked to run, so an empty list shows that none of
        // these probes started a process.
        QVERIFY(runner->requests().isEmpty());
    }

    void mediaKeysWithoutABus_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("play/pause, no bus") << 16;
        QTest::newRow("brightness: no such key here") << 2;
        QTest::newRow("negative") << -1;
    }
    void mediaKeysWithoutABus()
    {
        QFETCH(int, key);
        std::optional<bool> posted;
        platform->postMediaKey(key, this, [&posted](bool ok) { posted = ok; });
        // The callback has to come even when no key could be posted, including for the key that is
        // not supported and the negative one; a caller would otherwise wait for good.
        QTRY_VERIFY(posted.has_value());
        QVERIFY(!*posted);
    }
};

// The file picker and the window icon need a widgets application, which this macro creates before
// the tests run.
QTEST_MAIN(TestHostLinux)
#include "test_host_linux.moc"
