#pragma once

// What is sounding on the computer, told from one audio snapshot: whether something plays, whether
// a call or meeting goes on (sound played and recorded by the same process), and which kind of
// sound it is with the application that makes it. Browsers are told apart by the title of their
// window; the class a browser's title gave is remembered while something keeps playing.

#include "host/platform/host_platform.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavik {

// In order of priority: a later class wins over an earlier one.
enum class ClaseAudio { Nada = 0, Desconocido = 1, Video = 2, Navegador = 3, Musica = 4 };

QString nombreDeClase(ClaseAudio clase);

// "video" or "musica" from words in a window title, or nothing.
std::optional<ClaseAudio> claseDeTitulo(const QString &titulo);

enum class TipoDeApp { Otra, Musica, Video, Navegador };
// The kind of an application by its identifier (macOS bundle identifiers, and on Linux desktop
// and Flatpak ids and executable names).
TipoDeApp tipoDeApp(const QString &id);

struct EstadoAudio {
    bool sonando = false;
    bool reunion = false;
    ClaseAudio clase = ClaseAudio::Nada;
    QString app;

    // The channel's answer: {"sonando", "reunion", "clase", "app"}.
    QVariantMap toMap() const;
    bool operator==(const EstadoAudio &) const = default;
};

class AudioClassifier {
public:
    // The processes that play without recording, in output order.
    static QList<qint64> soloSalida(const AudioSnapshot &snapshot);

    // The browsers whose window title the classification of `snapshot` reads: each browser's
    // identifier once, with its first output-only process, in output order.
    static QList<QPair<QString, qint64>> navegadoresPorLeer(const AudioSnapshot &snapshot);

    // The full answer. `titulos` maps a browser's identifier to its window title (only the
    // titles that could be read). Updates the remembered browser classes.
    EstadoAudio estado(const AudioSnapshot &snapshot, const QHash<QString, QString> &titulos);

    // The answer when no audio system answers: nothing plays (the memory stays).
    static EstadoAudio nadaSonando();

    // The playing flag alone; remembers and forgets nothing.
    static bool sonando(const AudioSnapshot &snapshot);

    const QHash<QString, ClaseAudio> &claseRecordada() const { return m_claseRecordada; }

private:
    QPair<ClaseAudio, QString> clasificar(const QList<qint64> &pids, const AudioSnapshot &snapshot,
                                          const QHash<QString, QString> &titulos);
    std::optional<ClaseAudio> claseDeNavegador(const QString &id, const QHash<QString, QString> &titulos);

    QHash<QString, ClaseAudio> m_claseRecordada;
};

}  // namespace tavik
