#pragma once

// Requests to open one of the shell's screens from code that does not know the shell (the
// robot's "abrir_pantalla" order). One instance for the whole process. The shell listens to
// tickChanged and selects the entry named by destino; the planner reads fecha when it is
// created and at every tick, and consumes it.

#include "app_export.h"
#include "utils/json_fwd.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace tavik {

class TAVIK_APP_EXPORT DesktopNav : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 tick READ tick NOTIFY tickChanged)
public:
    static DesktopNav &instancia();

    qint64 tick() const { return m_tick; }
    const QString &destino() const { return m_destino; }
    // Local time; a date without a time is that day's midnight.
    const std::optional<QDateTime> &fecha() const { return m_fecha; }
    const QString &vista() const { return m_vista; }

    // Records a request: destino unchanged, "fecha" and "vista" of args (an object; anything
    // else counts as empty), then tick + 1. An empty destino is ignored.
    void abrir(const QString &destino, const Json &args);
    // The same with empty args.
    void abrir(const QString &destino);

    // Takes the pending date (the planner shows it once) and leaves none.
    std::optional<QDateTime> tomarFecha();
    void setFecha(const std::optional<QDateTime> &fecha) { m_fecha = fecha; }

    // Back to the initial state, without notifying (tests only).
    void reiniciar();

    // An ISO-8601 date or date and time as local time; none when it does not parse.
    static std::optional<QDateTime> leerFecha(const QString &text);

Q_SIGNALS:
    void tickChanged(qint64 tick);

private:
    DesktopNav();

    qint64 m_tick = 0;
    QString m_destino;
    std::optional<QDateTime> m_fecha;
    QString m_vista;
};

}  // namespace tavik
