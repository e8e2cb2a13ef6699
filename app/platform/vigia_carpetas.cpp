#include "platform/vigia_carpetas.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace tavik {

#ifdef Q_OS_LINUX
namespace {

constexpr uint32_t kMascara = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
                            | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

}  // namespace
#endif

VigiaCarpetas::VigiaCarpetas(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_LINUX
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        m_aviso = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_aviso.get(), &QSocketNotifier::activated, this, &VigiaCarpetas::leer);
    }
#endif
    if (m_fd < 0) {
        m_qt = std::make_unique<QFileSystemWatcher>();
        connect(m_qt.get(), &QFileSystemWatcher::directoryChanged, this, &VigiaCarpetas::carpeta);
    }
}

VigiaCarpetas::~VigiaCarpetas()
{
    m_aviso.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool VigiaCarpetas::nombraEntradas()
{
#ifdef Q_OS_LINUX
    return true;
#else
    return false;
#endif
}

QStringList VigiaCarpetas::carpetas() const
{
    if (m_qt)
        return m_qt->directories();
    return m_porCarpeta.keys();
}

void VigiaCarpetas::vigilar(const QSet<QString> &carpetas)
{
    if (m_qt) {
        QStringList gone;
        QSet<QString> wanted = carpetas;
        for (const QString &d : m_qt->directories())
            if (!wanted.remove(d))
                gone.append(d);
        if (!gone.isEmpty())
            m_qt->removePaths(gone);
        if (!wanted.isEmpty())
            m_qt->addPaths(QStringList(wanted.cbegin(), wanted.cend()));
        return;
    }
#ifdef Q_OS_LINUX
    // The folders that went first: a folder moved elsewhere in the tree keeps its watch (the
    // system watches the folder, not its path), so its old path must let go of it before the new
    // path takes it again.
    for (auto it = m_porCarpeta.begin(); it != m_porCarpeta.end();) {
        if (carpetas.contains(it.key())) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(m_fd, it.value());
        m_porDescriptor.remove(it.value());
        m_movidas.remove(it.value());
        it = m_porCarpeta.erase(it);
    }
    for (const QString &c : carpetas) {
        if (m_porCarpeta.contains(c))
            continue;
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(c).constData(), kMascara);
        if (wd < 0)
            continue;  // gone already, or the system's watches ran out: the folder goes unwatched
        // Two paths of one folder (a hard-linked folder cannot be, but a path reached twice):
        // the later path names it.
        const QString previa = m_porDescriptor.value(wd);
        if (!previa.isEmpty())
            m_porCarpeta.remove(previa);
        m_movidas.remove(wd);
        m_porDescriptor.insert(wd, c);
        m_porCarpeta.insert(c, wd);
    }
#endif
}

void VigiaCarpetas::leer()
{
#ifdef Q_OS_LINUX
    alignas(struct inotify_event) char buf[64 * 1024];
    QStringList rutas;
    bool perdidas = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        for (char *p = buf; p < buf + n;) {
            const auto *e = reinterpret_cast<const struct inotify_event *>(p);
            p += sizeof(struct inotify_event) + e->len;
            if (e->mask & IN_Q_OVERFLOW) {
                perdidas = true;
                continue;
            }
            const auto it = m_porDescriptor.constFind(e->wd);
            if (it == m_porDescriptor.constEnd())
                continue;
            const QString carpeta = it.value();
            if (e->mask & IN_IGNORED) {
                // The system dropped the watch (the folder is gone).
                m_porCarpeta.remove(carpeta);
                m_porDescriptor.remove(e->wd);
                m_movidas.remove(e->wd);
                continue;
            }
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF))
                rutas.append(carpeta);
            if (e->mask & IN_MOVE_SELF) {
                // The folders in it moved with it.
                m_movidas.insert(e->wd);
                const QString dentro = carpeta + QLatin1Char('/');
                for (auto c = m_porCarpeta.cbegin(); c != m_porCarpeta.cend(); ++c)
                    if (c.key().startsWith(dentro))
                        m_movidas.insert(c.value());
            }
            if (e->len == 0 || e->name[0] == '\0')
                continue;
            // A folder moved away is still watched under its old path until it is given again:
            // what happens in it meanwhile cannot be named.
            if (m_movidas.contains(e->wd))
                perdidas = true;
            else
                rutas.append(carpeta + QLatin1Char('/') + QFile::decodeName(e->name));
        }
    }
    if (perdidas)
        Q_EMIT carpeta(QString());
    if (!rutas.isEmpty())
        Q_EMIT entradas(rutas);
#endif
}

}  // namespace tavik
