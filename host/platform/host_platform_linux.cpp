#include "host/platform/host_platform_linux.h"

#include "host/audio_classifier.h"
#include "platform/process_runner.h"
#include "utils/context_guard.h"
#include "utils/log.h"
#include "utils/unhandled.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaObject>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tavik {

namespace {

// The picture as a PNG file, made by libpng itself. Qt's image writer would first load every
// image-format plugin installed, with their libraries (JPEG, TIFF, WebP...): more than a megabyte
// that would then stay in the process for the whole session. Empty when it cannot be made.
QByteArray pngOf(const QImage &picture)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
        return {};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(rgba.width());
    image.height = png_uint_32(rgba.height());
    image.format = PNG_FORMAT_RGBA;
    const auto stride = png_int_32(rgba.bytesPerLine());  // in bytes, for 8-bit components
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.constBits(), stride, nullptr))
        return {};
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.constBits(), stride, nullptr))
        return {};
    out.truncate(qsizetype(size));
    return out;
}

constexpr int kTimeLimitMs = 1000;
// Showing an item may first have to start the file manager.
constexpr int kRevealLimitMs = 3000;
// A ".directory" or bookmarks file larger than this is not ours to rewrite.
constexpr qint64 kMaxSmallFile = 256 * 1024;

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// An existing folder of the user's (data or configuration home), or empty.
QString existingFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return {};
    return folder;
}

std::optional<QByteArray> readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (file.size() > kMaxSmallFile || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool writeAtomically(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The ".directory" text with its "[Desktop Entry]" section's Icon set; everything else kept.
QByteArray withIcon(const QByteArray &existing, const QString &icon)
{
    const QByteArray iconLine = "Icon=" + icon.toUtf8();
    QList<QByteArray> lines = existing.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    qsizetype section = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == "[Desktop Entry]") {
            section = i;
            break;
        }
    }
    if (section < 0) {
        if (!lines.isEmpty())
            lines.append(QByteArray());
        lines.append("[Desktop Entry]");
        lines.append(iconLine);
    } else {
        qsizetype i = section + 1;
        bool replaced = false;
        for (; i < lines.size() && !lines[i].trimmed().startsWith('['); ++i) {
            const QByteArray key = lines[i].left(lines[i].indexOf('=')).trimmed();
            if (key == "Icon") {
                lines[i] = iconLine;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            lines.insert(section + 1, iconLine);
    }
    return lines.join('\n') + '\n';
}

}  // namespace

HostPlatformLinux::HostPlatformLinux(ProcessRunner &runner, const QDBusConnection &bus, QObject *parent,
                                     PactlAudioWatch::Settings audio)
    : QObject(parent)
    , m_bus(bus)
    , m_mpris(bus, kTimeLimitMs)
    , m_audio(runner, audio)
{
    m_writer.setMaxThreadCount(1);
}

QString HostPlatformLinux::bookmarksFile()
{
    const QString config = existingFolder(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString() : config + QStringLiteral("/gtk-3.0/bookmarks");
}

QString HostPlatformLinux::folderIconName()
{
    const QString generic = QStringLiteral("folder");
    const QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull())
        return generic;
    if (!icon.name().isEmpty())
        return icon.name();
    // A drawn icon has no name: keep a copy where the file manager can read it.
    const QString data = existingFolder(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir(data).mkpath(QStringLiteral("tavik")))
        return generic;
    const QString file = data + QStringLiteral("/tavik/tavik-folder.png");
    const QImage picture = icon.pixmap(QSize(256, 256)).toImage();
    if (picture.isNull())
        return generic;
    // The picture is written on a worker once the start is over. The folder names it at once; a
    // file manager that looks before it is written shows the plain folder until it looks again.
    QTimer::singleShot(m_iconWriteDelay, this, [this, picture, file]() {
        m_writer.start([picture, file]() {
            const QByteArray png = pngOf(picture);
            QSaveFile out(file);
            if (png.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(png) != png.size() || !out.commit())
                logDebug(QStringLiteral("host folder icon: could not write ") + file);
        });
    });
    return file;
}

bool HostPlatformLinux::setFolderIcon(const QString &path)
{
    // File managers read a folder's icon from the ".directory" inside it; files have no such place.
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    const QString file = QDir(absoluteClean(path)).filePath(QStringLiteral(".directory"));
    // Only our own plain file: never written through a link (which could point anywhere), nor
    // over a folder or a device.
    const QFileInfo entry(file);
    if (entry.isSymLink() || (entry.exists() && !entry.isFile())) {
        logDebug(QStringLiteral("host folder icon: \".directory\" is not a plain file, left alone: ") + path);
        return false;
    }
    const auto existing = readSmallFile(file);
    if (!existing)
        return false;
    return writeAtomically(file, withIcon(*existing, folderIconName()));
}

void HostPlatformLinux::addToSidebar(const QString &path, QObject *context, std::function<void(SidebarResult)> done)
{
    auto answer = onceWhileAlive<SidebarResult>(context, std::move(done));
    const QString file = bookmarksFile();
    if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).absolutePath())) {
        answer(SidebarResult::Error);
        return;
    }
    const QByteArray uri = QUrl::fromLocalFile(absoluteClean(path)).toEncoded();
    auto content = readSmallFile(file);
    if (!content) {
        answer(SidebarResult::Error);
        return;
    }
    // One bookmark per line: the URI, then optionally a space and a label.
    for (const QByteArray &line : content->split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if ((space < 0 ? line : line.left(space)) == uri) {
            answer(SidebarResult::Ok);
            return;
        }
    }
    if (!content->isEmpty() && !content->endsWith('\n'))
        content->append('\n');
    content->append(uri + '\n');
    answer(writeAtomically(file, *content) ? SidebarResult::Ok : SidebarResult::Error);
}

void HostPlatformLinux::openParentFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void HostPlatformLinux::reveal(const QString &path)
{
    const QString absolute = absoluteClean(path);
    if (!m_bus.isConnected()) {
        openParentFolder(absolute);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QString::fromUtf8(QUrl::fromLocalFile(absolute).toEncoded())} << QString();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kRevealLimitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, absolute]() {
        watcher->deleteLater();
        guarded([&]() {
            if (watcher->isError())
                openParentFolder(absolute);
        });
    });
}

bool HostPlatformLinux::openPath(const QString &path)
{
    // The desktop's opener would report success for a missing file; nothing was opened then.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(absoluteClean(path)));
}

bool HostPlatformLinux::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool HostPlatformLinux::trash(const QString &path)
{
    // A link is trashed itself, whether or not what it points to exists.
    const QFileInfo item(path);
    if (path.isEmpty() || (!item.exists() && !item.isSymLink()))
        return false;
    // Qt moves into "<data home>/Trash"; when it cannot have that folder (no data home, or
    // "Trash" there is not a folder) it quietly uses the working directory instead and calls
    // that success. So the folder must be there before Qt is asked.
    const QString data = existingFolder(QStandardPaths::GenericDataLocation);
    const QString trashFolder = data + QStringLiteral("/Trash");
    if (!data.isEmpty() && !QFileInfo::exists(trashFolder) && QDir(data).mkdir(QStringLiteral("Trash")))
        QFile::setPermissions(trashFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (data.isEmpty() || !QFileInfo(trashFolder).isDir()) {
        logDebug(QStringLiteral("host trash: no trash folder, nothing moved: ") + path);
        return false;
    }
    // Qt refuses a link whose target is gone: such a link is moved into the trash here.
    if (item.isSymLink() && !item.exists())
        return trashDanglingLink(absoluteClean(path), trashFolder);
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    fixTrashInfo(absoluteClean(path), inTrash);
    return true;
}

bool HostPlatformLinux::trashDanglingLink(const QString &link, const QString &trashFolder)
{
    const QDir trash(trashFolder);
    if (!trash.mkpath(QStringLiteral("files")) || !trash.mkpath(QStringLiteral("info")))
        return false;
    const QString name = QFileInfo(link).fileName();
    const QByteArray info = "[Trash Info]\nPath=" + QFile::encodeName(link).toPercentEncoding("/")
                            + "\nDeletionDate="
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toUtf8() + '\n';
    // The entry's name is taken by creating its info file exclusively: "name", "name (2)", …
    for (int n = 1; n < 1000; ++n) {
        const QString entry = n == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(n);
        const QString infoFile = trash.filePath(QStringLiteral("info/") + entry + QStringLiteral(".trashinfo"));
        const QString target = trash.filePath(QStringLiteral("files/") + entry);
        QFile file(infoFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        const bool written = file.write(info) == info.size() && file.flush();
        file.close();
        const QFileInfo taken(target);
        if (written && !taken.exists() && !taken.isSymLink()
            && ::rename(QFile::encodeName(link).constData(), QFile::encodeName(target).constData()) == 0)
            return true;
        QFile::remove(infoFile);
        if (!written || !(taken.exists() || taken.isSymLink()))
            return false;  // not a name clash: another place or volume, or a write error
    }
    return false;
}

bool HostPlatformLinux::fixTrashInfo(const QString &original, const QString &inTrash)
{
    // "<trash>/files/<name>" goes with "<trash>/info/<name>.trashinfo".
    const QFileInfo trashed(inTrash);
    const QDir files = trashed.dir();
    if (inTrash.isEmpty() || files.dirName() != QLatin1String("files"))
        return false;
    const QString infoFile =
        QDir::cleanPath(files.absoluteFilePath(QStringLiteral("../info/")) + QLatin1Char('/') + trashed.fileName()
                        + QStringLiteral(".trashinfo"));
    const QFileInfo infoEntry(infoFile);
    if (infoEntry.isSymLink() || !infoEntry.isFile())
        return false;
    const auto content = readSmallFile(infoFile);
    if (!content || !content->startsWith("[Trash Info]\nPath="))
        return false;
    // The value Qt wrote runs up to its own date line, the last one (a name may hold that text).
    const qsizetype valueStart = qsizetype(qstrlen("[Trash Info]\nPath="));
    const qsizetype dateLine = content->lastIndexOf("\nDeletionDate=");
    if (dateLine < valueStart)
        return false;
    const QByteArray written = content->mid(valueStart, dateLine - valueStart);
    const QByteArray originalBytes = QFile::encodeName(original);
    // Qt writes the absolute path (home trash) or the path below the volume's top (its trash).
    QByteArray path;
    if (written == originalBytes)
        path = originalBytes;
    else if (!written.isEmpty() && !written.startsWith('/') && originalBytes.endsWith('/' + written))
        path = written;
    else
        return false;
    // Freedesktop trash: the path's bytes escaped as in URLs.
    const QByteArray fixed = "[Trash Info]\nPath=" + path.toPercentEncoding("/") + content->mid(dateLine);
    if (fixed == *content)
        return true;
    return writeAtomically(infoFile, fixed);
}

void HostPlatformLinux::pickFiles(bool multiple, QObject *context, std::function<void(const QStringList &)> done)
{
    auto answer = onceWhileAlive<const QStringList &>(context, std::move(done));
    auto *dialog = new QFileDialog(m_dialogParent, QStringLiteral("Elige los archivos que quieres traer al workspace de Tavik"),
                                   QDir::homePath());
    dialog->setObjectName(QStringLiteral("tavikPickFiles"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Traer"));
    connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
        answer(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    // A dialog closed without an answer (the window going away) still answers: nothing chosen.
    connect(dialog, &QObject::destroyed, this, [answer]() { answer({}); });
    dialog->show();
}

void HostPlatformLinux::runScript(const QString &, QObject *context, std::function<void(const ScriptResult &)> done)
{
    auto answer = onceWhileAlive<const ScriptResult &>(context, std::move(done));
    answer(ScriptResult{});
}

bool HostPlatformLinux::accessibilityTrusted(bool)
{
    return true;
}

void HostPlatformLinux::postMediaKey(int key, QObject *context, std::function<void(bool)> done)
{
    auto answer = onceWhileAlive<bool>(context, std::move(done));
    QString method;
    switch (key) {
    case 16:
        method = QStringLiteral("PlayPause");
        break;
    case 17:
        method = QStringLiteral("Next");
        break;
    case 18:
        method = QStringLiteral("Previous");
        break;
    default:
        // Linux has no other media keys to post.
        answer(false);
        return;
    }
    m_mpris.players(this, [this, method, answer](const QList<MprisPlayer> &players) {
        const auto player = Mpris::chosen(players);
        if (!player) {
            answer(false);
            return;
        }
        m_mpris.command(player->service, method, this, answer);
    });
}

qint64 HostPlatformLinux::automationStatus(const QString &)
{
    return 0;
}

bool HostPlatformLinux::appRunning(const QString &)
{
    return false;
}

void HostPlatformLinux::readAudio(QObject *context, std::function<void(const std::optional<AudioSnapshot> &)> done)
{
    m_audio.read(context, std::move(done));
}

void HostPlatformLinux::holdAudio()
{
    m_audio.setHeld(true);
}

void HostPlatformLinux::releaseAudio()
{
    m_audio.setHeld(false);
}

ProcessRequest HostPlatformLinux::pactlRequest(const QString &list)
{
    return PactlAudioWatch::listRequest(list);
}

QStringList HostPlatformLinux::mprisNamesFor(const AudioApp &app)
{
    const QString id = app.id.toLower();
    if (id.contains(QLatin1String("firefox")))
        return {QStringLiteral("firefox")};
    if (id.contains(QLatin1String("librewolf")))
        return {QStringLiteral("librewolf")};
    if (id.contains(QLatin1String("epiphany")))
        return {QStringLiteral("org.gnome.epiphany"), QStringLiteral("epiphany")};
    if (id.contains(QLatin1String("falkon")))
        return {QStringLiteral("falkon")};
    if (tipoDeApp(app.id) == TipoDeApp::Navegador) {
        // Browsers built on Chromium all publish as "chromium".
        return {QStringLiteral("chromium"), QStringLiteral("chrome"), QStringLiteral("brave"),
                QStringLiteral("vivaldi"), QStringLiteral("opera"), QStringLiteral("edge")};
    }
    return {};
}

void HostPlatformLinux::windowTitle(qint64, const AudioApp &app, QObject *context,
                                    std::function<void(const std::optional<QString> &)> done)
{
    // Browsers play from helper processes, so their players are found by name, not by process;
    // a player's title is what its page plays, the closest thing to the window title here.
    auto answer = onceWhileAlive<const std::optional<QString> &>(context, std::move(done));
    const QStringList names = mprisNamesFor(app);
    if (names.isEmpty()) {
        answer(std::nullopt);
        return;
    }
    m_mpris.players(this, [names, answer](const QList<MprisPlayer> &players) {
        QList<MprisPlayer> own;
        for (const MprisPlayer &player : players) {
            const QString name = player.name().toLower();
            for (const QString &prefix : names) {
                if (name.startsWith(prefix)) {
                    own.append(player);
                    break;
                }
            }
        }
        const auto player = Mpris::chosen(own);
        if (!player || player->title.isEmpty())
            answer(std::nullopt);
        else
            answer(player->title);
    });
}

}  // namespace tavik
