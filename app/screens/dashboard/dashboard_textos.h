#pragma once

// What the dashboard computes from the robot's status and the workspace index, with no widget:
// the greeting, the sync pill, the last-report line, the needs, the eight facts and the
// breakpoints. Numbers with one decimal use "." and round halves away from zero whatever the
// locale ("1.3 h" for 4500 s).

#include "app_export.h"
#include "models/device_status.h"
#include "services/workspace/ws_file.h"
#include "theme/tavik_theme.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tavik {

struct TAVIK_APP_EXPORT SyncPill
{
    QString texto;
    QString icono;
    ColorRole color;
    bool operator==(const SyncPill &) const = default;
};

struct TAVIK_APP_EXPORT NeedLine
{
    QString etiqueta;
    QString icono;
    ColorRole color;
    double valor;      // held between 0 and 1
    QString porcentaje;
};

struct TAVIK_APP_EXPORT StatLine
{
    QString icono;
    QString etiqueta;
    QString valor;
};

class TAVIK_APP_EXPORT DashboardTextos
{
public:
    static constexpr int kDosColumnasDesde = 860;   // body width for two columns
    static constexpr int kTilesDeADosDesde = 380;   // status card inner width for rows of two
    static constexpr int kAltoArchivosMin = 360;
    static constexpr int kAltoArchivosMax = 640;
    static constexpr int kAltoArchivosUnaColumna = 440;

    // "¡Hola, Ana! 👋", or "¡Hola! 👋" without an owner.
    static QString saludo(const QString &owner);
    static SyncPill pill(const DeviceStatus &status);
    // The footer's last-report text (ages from Clock::current()).
    static QString ultimoReporte(const DeviceStatus &status);
    // The four needs shown, in order (the fifth is not shown).
    static QList<NeedLine> necesidades(const TavikNeeds &needs);
    // The eight facts of the status card, in order.
    static QList<StatLine> estado(const DeviceStatus &status);
    static QString animo(Mood mood);

    // `valor` with exactly one decimal, "." as separator, halves away from zero.
    static QString unDecimal(double valor);
    // Held between 0 and 1, times 100, rounded halves away from zero, and "%".
    static QString porcentaje(double valor);
    static double acotar(double valor);

    static bool dosColumnas(int anchoCuerpo) { return anchoCuerpo >= kDosColumnasDesde; }
    static int columnasDeTiles(int anchoInterior) { return anchoInterior >= kTilesDeADosDesde ? 2 : 1; }
    // The recent-files card's height: in two columns the body's available height held between
    // 360 and 640, in one column 440.
    static int altoArchivos(bool dosColumnas, int altoDisponible);

    // The recent-files card's empty text ("" when it lists files).
    static QString archivosVacio(bool listo, bool hayArchivos);
};

}  // namespace tavik
