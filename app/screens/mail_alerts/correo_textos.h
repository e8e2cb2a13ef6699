#pragma once

// What the mail-alerts view computes, with no widget: what an alert waits for, the short date
// and time, the card subtitles, the detail lines, the arrivals newest first, and which arrived
// mails can be opened or marked.

#include "app_export.h"
#include "models/correo.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tavik {

struct TAVIK_APP_EXPORT Llegada
{
    CorreoAviso aviso;
    CorreoLlegado correo;
};

// What the view lists, as positions in the alerts it was found in (nothing is copied).
struct TAVIK_APP_EXPORT CorreoListas
{
    struct Correo {
        qsizetype aviso = 0;   // avisos[aviso].llegados[correo]
        qsizetype correo = 0;
    };
    QList<qsizetype> esperando;   // the waiting alerts, in their order
    QList<qsizetype> terminados;  // the finished ones, in their order
    QList<Correo> llegadas;       // every arrived mail, in the order of CorreoTextos::llegadas()
    qsizetype nuevos = 0;         // arrived mails not read yet
};

class TAVIK_APP_EXPORT CorreoTextos
{
public:
    static constexpr int kLadoALadoDesde = 1100;  // window width for the two cards side by side

    // "De Banco Central", "Asunto «factura»", "Cualquier correo nuevo".
    static QString avisoQue(const CorreoAviso &aviso);
    // "hoy 12:05 a. m.", "mañana 1:30 p. m.", "ayer …", "9 mar 9:00 a. m."; the day offset counts
    // calendar days in local time from `hoy`.
    static QString cuandoCorto(const QDateTime &momento, const QDate &hoy);
    static QString reloj(const QTime &hora);

    static QList<CorreoAviso> esperando(const QList<CorreoAviso> &avisos);
    static QList<CorreoAviso> terminados(const QList<CorreoAviso> &avisos);
    // One entry per arrived mail of each alert, newest "llego" first, without "llego" last.
    static QList<Llegada> llegadas(const QList<CorreoAviso> &avisos);
    // The three lists above and the count of mails not read, in one pass over `avisos`.
    static CorreoListas listas(const QList<CorreoAviso> &avisos);

    static QString subtituloEsperando(qsizetype activos);
    static QString subtituloLlegaron(qsizetype total, qsizetype nuevos);
    // The detail line under an alert's title.
    static QString detalle(const CorreoAviso &aviso, const QDate &hoy);
    // The third line of an arrival: the arrival time (when known) and "Aviso: " with the alert.
    static QString lineaLlegada(const Llegada &llegada, const QDate &hoy);
    static QString remitente(const CorreoLlegado &correo);

    // The mail's address when it is an http or https one; none otherwise (then it counts as
    // having no address).
    static std::optional<QUrl> urlAbrible(const CorreoLlegado &correo);
    // Whether tapping the row does something: not read, or an address to open.
    static bool tocable(const CorreoLlegado &correo);
    // The id to mark read on a tap: none when already read, or when the id is 0 (which the
    // service reads as "all").
    static std::optional<qint64> idAMarcar(const CorreoLlegado &correo);
    static bool ladoALado(int anchoVentana) { return anchoVentana >= kLadoALadoDesde; }
};

}  // namespace tavik
