#include "utils/zona_del_sistema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QtGlobal>

#include <sys/stat.h>
#include <time.h>

namespace tavik::zona {

namespace {

// What the C library compares to decide that the zone file is the one it read (the file the
// path leads to, links followed).
struct Identidad {
    bool existe = false;
    dev_t dev = 0;
    ino_t ino = 0;
    qint64 mtimeNs = 0;
    qint64 size = 0;
    bool operator==(const Identidad &) const = default;
};

Identidad identidadDe(const QByteArray &archivo)
{
    Identidad id;
    struct stat st {};
    if (::stat(archivo.constData(), &st) != 0)
        return id;
    id.existe = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.size = qint64(st.st_size);
    return id;
}

struct Estado {
    QMutex mutex;
    QByteArray archivo;  // empty: not pinned
    QByteArray valor;    // ":" + archivo
    Identidad leida;
};

Estado &estado()
{
    static Estado e;
    return e;
}

}  // namespace

void fijar(const QString &archivo)
{
#if defined(Q_OS_MACOS)
    Q_UNUSED(archivo);
#else
    Estado &e = estado();
    if (qEnvironmentVariableIsSet("TZ")) {
        const QMutexLocker lock(&e.mutex);
        e.archivo.clear();
        e.valor.clear();
        return;
    }
    {
        const QMutexLocker lock(&e.mutex);
        e.archivo = QFile::encodeName(archivo);
        e.valor = ':' + e.archivo;
        e.leida = identidadDe(e.archivo);
        qputenv("TZ", e.valor);
        ::tzset();
    }
    // The folder too: a zone is usually chosen by replacing the link, which the file's own watch
    // (on what the link led to) does not see.
    if (QCoreApplication::instance()) {
        auto *watcher = new QFileSystemWatcher(QCoreApplication::instance());
        if (QFileInfo::exists(archivo))
            watcher->addPath(archivo);
        watcher->addPath(QFileInfo(archivo).absolutePath());
        const auto mirar = [watcher, archivo](const QString &) {
            releerSiCambio();
            // A replaced file is no longer watched under its path.
            if (!watcher->files().contains(archivo) && QFileInfo::exists(archivo))
                watcher->addPath(archivo);
        };
        QObject::connect(watcher, &QFileSystemWatcher::fileChanged, watcher, mirar);
        QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, watcher, mirar);
    }
#endif
}

bool releerSiCambio()
{
    Estado &e = estado();
    const QMutexLocker lock(&e.mutex);
    if (e.archivo.isEmpty())
        return false;
    const Identidad ahora = identidadDe(e.archivo);
    if (ahora == e.leida)
        return false;
    e.leida = ahora;
    // The C library reads the file again only when TZ reads differently from the last time: a
    // second spelling of the same path for one read, then the usual one back (the file is then
    // the one just read, and is kept). Both name the same file, so a conversion made meanwhile on
    // another thread gets the new zone too.
    const qsizetype barra = e.archivo.lastIndexOf('/');
    const QByteArray otra = barra < 0 ? ":./" + e.archivo
                                      : ':' + e.archivo.left(barra) + "/." + e.archivo.mid(barra);
    qputenv("TZ", otra);
    ::tzset();
    qputenv("TZ", e.valor);
    ::tzset();
    return true;
}

QByteArray valorFijado()
{
    Estado &e = estado();
    const QMutexLocker lock(&e.mutex);
    return e.valor;
}

}  // namespace tavik::zona
