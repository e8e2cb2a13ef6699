// Memory of an SD-music upload: a file of several hundred MiB (sparse, so it costs no disk) goes
// up through MusicaSdService to a loopback sink that reads the body and throws it away, then
// answers 200 {"id": ...}. Reported: the time, the throughput, the process's resident memory
// before and its peak during the upload (the peak is reset first through /proc/self/clear_refs).
// The sink runs in the same process but keeps nothing. Never asserted.
//
//   build-bench/bench/bench_musica_upload [-mib N]

#include "services/http/tavik_http.h"
#include "services/music/musica_sd_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>

namespace {

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return 0;
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Reads a request's head, then counts and discards Content-Length bytes and answers.
class Sink : public QTcpServer {
public:
    qint64 received = 0;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        auto head = std::make_shared<QByteArray>();
        auto remaining = std::make_shared<qint64>(-1);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, remaining]() {
            while (socket->bytesAvailable() > 0) {
                if (*remaining < 0) {
                    head->append(socket->read(4096));
                    const qsizetype end = head->indexOf("\r\n\r\n");
                    if (end < 0)
                        continue;
                    qint64 length = 0;
                    for (const QByteArray &line : head->left(end).split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    const qint64 already = head->size() - (end + 4);
                    received += already;
                    *remaining = length - already;
                    head->clear();
                } else {
                    const QByteArray chunk = socket->read(std::min<qint64>(*remaining, 1 << 20));
                    received += chunk.size();
                    *remaining -= chunk.size();
                }
                if (*remaining == 0) {
                    const QByteArray body = R"({"id":"bench-1","estado":"en_cola"})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                    *remaining = -2;
                }
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qint64 mib = 512;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("-mib"));
    if (at >= 0 && at + 1 < args.size())
        mib = args.at(at + 1).toLongLong();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.wav"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(mib * 1024 * 1024)) {
            std::fprintf(stderr, "cannot make the test file\n");
            return 1;
        }
    }
    Sink sink;
    if (!sink.listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    tavik::TavikHttp http(tavik::ServiceConfig{QStringLiteral("http://127.0.0.1:%1").arg(sink.serverPort()), {}});
    tavik::MusicaSdTiming timing;
    timing.sondeo = std::chrono::hours(1);
    tavik::MusicaSdService service(http, nullptr, timing);
    // Bound without reading anything: the merge and the poll go to the sink's port and fail.
    service.iniciar(QStringLiteral("tavik-bench"));

    const qint64 rssBefore = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    bool over = false;
    service.agregar({path}, QString(), [&over] { over = true; });
    while (!over)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const double seconds = clock.elapsed() / 1000.0;
    const qint64 peak = statusKb("VmHWM:");

    const auto &pistas = service.pistas();
    const QString estado = pistas.isEmpty() ? QStringLiteral("?") : pistas.last().estado;
    std::printf("SD-music upload of %lld MiB to a loopback sink\n", mib);
    std::printf("  received by the sink: %lld bytes; track state: %s\n", sink.received, qPrintable(estado));
    std::printf("  time: %.2f s (%.0f MiB/s)\n", seconds, seconds > 0 ? mib / seconds : 0.0);
    std::printf("  resident before: %lld KiB; peak during the upload: %lld KiB (+%lld KiB)\n", rssBefore, peak,
                peak - rssBefore);
    return 0;
}
