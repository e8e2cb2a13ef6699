#pragma once

// The answer to one of the robot's PC orders. A failed answer carries the same text as what the
// robot says and as its error text; a successful one has an empty error text. On the PC link
// the fields travel as "ok", "voz", "clips" and "error", the empty ones left out.

#include <QString>
#include <QStringList>

namespace tavik {

struct PcResultado {
    bool ok = true;
    QString voz;         // what the robot says; may be empty
    QStringList clips;   // prerecorded clips the robot plays, in order; "#N" says the number N
    QString textoError;  // empty when ok

    static PcResultado listo(const QString &voz = {}, const QStringList &clips = {})
    {
        return PcResultado{true, voz, clips, QString()};
    }

    static PcResultado error(const QString &texto, const QStringList &clips = {})
    {
        return PcResultado{false, texto, clips, texto};
    }

    // The empty success: ok, nothing to say, no clips.
    static const PcResultado &vacio()
    {
        static const PcResultado instancia;
        return instancia;
    }

    // The answer of an unknown order and of a handler that failed.
    static PcResultado noPudeHacerlo()
    {
        return error(QStringLiteral("No pude hacerlo."), {QStringLiteral("no_pude"), QStringLiteral("hacerlo")});
    }

    bool operator==(const PcResultado &) const = default;
};

// Every answer the orders give, word for word, with its clips. One place, so that the robot
// hears the same words and clips whichever order answers. A count N travels as the clip "#N".
namespace respuestas {

inline QString clipDeCuenta(qint64 n) { return QLatin1Char('#') + QString::number(n); }

// Unknown order, or a handler that failed.
inline PcResultado noPudeHacerlo() { return PcResultado::noPudeHacerlo(); }
inline PcResultado noEntendi() { return PcResultado::error(QStringLiteral("No entendí."), {QStringLiteral("noentendi")}); }
// A search that found nothing: a success for "buscar_archivo", a failure for "abrir" and "ordenar".
inline PcResultado noEncontreNada(bool ok)
{
    const QString texto = QStringLiteral("No encontré nada.");
    const QStringList clips{QStringLiteral("no_encontre_nada")};
    return ok ? PcResultado::listo(texto, clips) : PcResultado::error(texto, clips);
}
// "buscar_archivo": N hits shown in the results panel (the same wording for one hit).
inline PcResultado encontre(qint64 n)
{
    return PcResultado::listo(QStringLiteral("Encontré ") + QString::number(n) + QStringLiteral(" archivos."),
                              {QStringLiteral("encontre"), clipDeCuenta(n), QStringLiteral("archivos")});
}
inline PcResultado listo() { return PcResultado::listo(QStringLiteral("Listo."), {QStringLiteral("listo")}); }
// "abrir" with several hits shown in the results panel.
inline PcResultado variasElige()
{
    return PcResultado::listo(QStringLiteral("Acá tengo varias, elige cuál."), {QStringLiteral("varias_elige")});
}
// "abrir" of a known web site: the robot says the query text itself.
inline PcResultado sitioAbierto(const QString &consulta) { return PcResultado::listo(consulta, {QStringLiteral("hecho")}); }
// "abrir_url" opened: its title, or "¡Hecho!" without one.
inline PcResultado urlAbierta(const QString &titulo)
{
    return PcResultado::listo(titulo.isEmpty() ? QStringLiteral("¡Hecho!") : titulo, {QStringLiteral("hecho")});
}
inline PcResultado nadaSonando()
{
    return PcResultado::error(QStringLiteral("No hay nada sonando."), {QStringLiteral("nada_sonando")});
}
inline PcResultado noPude() { return PcResultado::error(QStringLiteral("No pude."), {QStringLiteral("no_pude")}); }
// A script that did not end in time: how a pending permission prompt shows.
inline PcResultado noPudeRevisa()
{
    return PcResultado::error(QStringLiteral("No pude. Revisa, por favor."),
                              {QStringLiteral("no_pude"), QStringLiteral("revisa_por_favor")});
}
inline PcResultado claro() { return PcResultado::listo(QStringLiteral("Claro."), {QStringLiteral("claro")}); }
inline PcResultado chao() { return PcResultado::listo(QStringLiteral("Chao."), {QStringLiteral("chao")}); }
inline PcResultado yaEstoyEnEso()
{
    return PcResultado::error(QStringLiteral("Ya estoy en eso."), {QStringLiteral("tranquilo")});
}
// "ordenar": a failure when the named standard folder is missing, a success when the panel that
// asks for confirmation is shown.
inline PcResultado revisaPorFavor(bool ok)
{
    const QString texto = QStringLiteral("Revisa, por favor.");
    const QStringList clips{QStringLiteral("revisa_por_favor")};
    return ok ? PcResultado::listo(texto, clips) : PcResultado::error(texto, clips);
}
inline PcResultado todoEnOrden() { return PcResultado::listo(QStringLiteral("Todo en orden."), {QStringLiteral("todo_en_orden")}); }
// "ordenar": N files moved. The robot says the count only up to 100.
inline PcResultado movidos(qint64 n)
{
    QStringList clips{QStringLiteral("listo")};
    if (n <= 100)
        clips << clipDeCuenta(n) << QStringLiteral("archivos");
    return PcResultado::listo(QStringLiteral("Listo. ") + QString::number(n) + QStringLiteral(" archivos."), clips);
}
// "correo": the compose window or page is open.
inline PcResultado correoListo()
{
    return PcResultado::listo(QStringLiteral("Listo. Revisa, por favor."),
                              {QStringLiteral("listo"), QStringLiteral("revisa_por_favor")});
}
inline PcResultado noEncontreContacto()
{
    return PcResultado::error(QStringLiteral("No encontré ese contacto."), {QStringLiteral("no_encontre_ese_contacto")});
}
// "whatsapp": the number was found and the confirmation declined; nothing was sent.
inline PcResultado noLoEnvie() { return PcResultado::listo(QStringLiteral("Listo, no lo envié."), {QStringLiteral("no_lo_envie")}); }

}  // namespace respuestas

}  // namespace tavik
