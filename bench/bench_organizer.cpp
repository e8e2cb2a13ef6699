// Tidies a folder of 10 000 old files into its category folders and undoes it, on a temporary
// folder; prints each time. Run by hand (scripts/bench); nothing is asserted.

#include "services/organizer/pc_organizer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <utime.h>

// Fills a temporary folder with small files dated an hour back, then times two rounds over it. The
// first round tidies the folder and undoes that from the list of moves still in memory. The second
// tidies the restored folder again and undoes it from the moves read back from disk, so it depends
// on the first undo having put the files back.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0, and no files are made.
    const int total = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir tmp;
    const QString d = tmp.path() + QStringLiteral("/Descargas");
    QDir().mkpath(d);
    const char *exts[] = {"pdf", "jpg", "zip", "mp3", "mp4", "dmg", "docx", "txt", "cpp", ""};
    const time_t antes = time(nullptr) - 3600;
    struct utimbuf t{antes, antes};
    for (int i = 0; i < total; ++i) {
        // The ten endings take turns: file 0 is "archivo 0.pdf", file 9 is "archivo 9" with no
        // dot.
        const QString ext = QString::fromLatin1(exts[i % 10]);
        const QString path = d + QStringLiteral("/archivo ") + QString::number(i) + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QByteArray::number(i));
        // Closing flushes the buffered write; done after the back-dating, it would set the
        // modification time to now again.
        f.close();
        ::utime(QFile::encodeName(path).constData(), &t);
    }

    QElapsedTimer timer;
    timer.start();
    const auto moves = tavik::PcOrganizer::repartir(d, QDateTime::currentMSecsSinceEpoch());
    const qint64 tidyMs = timer.elapsed();
    timer.restart();
    const int back = tavik::PcOrganizer::devolver(d, *moves, true);
    const qint64 undoMs = timer.elapsed();
    timer.restart();
    // The undo after a restart: the moves read back from the manifest.
    const auto again = tavik::PcOrganizer::repartir(d, QDateTime::currentMSecsSinceEpoch());
    const auto leidos = tavik::PcOrganizer::leerManifiesto(d);
    // Leaves the second tidy and the manifest read out of the printed time.
    timer.restart();
    const int back2 = tavik::PcOrganizer::devolver(d, leidos.value_or(QList<tavik::OrgMovimiento>()), true);
    const qint64 undoManifestMs = timer.elapsed();

    std::printf("organizer: tidy %d files: %lld ms (%lld moved)\n", total, static_cast<long long>(tidyMs),
                static_cast<long long>(moves ? moves->size() : -1));
    std::printf("organizer: undo from memory: %lld ms (%d back)\n", static_cast<long long>(undoMs), back);
    std::printf("organizer: undo from the manifest: %lld ms (%d back, %lld moved again)\n",
                static_cast<long long>(undoManifestMs), back2, static_cast<long long>(again ? again->size() : -1));
    return 0;
}
