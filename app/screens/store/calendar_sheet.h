#pragma once

// The body of the Google and Outlook calendar sheets: the linked accounts, "Conectar cuenta",
// and the wait for the authorisation in the browser.

#include "app_export.h"
#include "screens/store/sheet_body.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace tavik {

class AppContext;
class IconButton;
class SheetButton;

struct CalendarConfig {
    QString prov;
    QString label;
    QString startPath;
    QString descripcion;
    static CalendarConfig google();
    static CalendarConfig outlook();
};

class TAVIK_APP_EXPORT CalendarModalContent : public SheetBody {
    Q_OBJECT
public:
    // The poll's period (3 s; tests shorten it).
    static int pollMs();
    static void setPollMs(int ms);

    CalendarModalContent(AppContext &ctx, const CalendarConfig &config, QWidget *parent = nullptr);
    const CalendarConfig &config() const { return m_config; }
    std::optional<QStringList> cuentas() const { return m_cuentas; }
    bool esperando() const { return m_esperando; }
    bool pollActivo() const { return m_poll.isActive(); }
    SheetButton *conectarButton() const { return m_conectar; }
    QList<IconButton *> quitarButtons() const { return m_quitar; }
    QStringList notas() const;

    void cargar();
    void conectar();
    void quitar(const QString &cuenta);
    void alCerrar() override;
    // The authorisation address: the service's base address and a start path, with "device", then
    // "t" (the pairing token) when one is stored.
    static QUrl direccion(const QString &base, const QString &startPath, const QString &device, const std::optional<QString> &token);

Q_SIGNALS:
    void recargado();

private:
    void mostrar();
    void tick();
    QString device() const;

    AppContext &m_ctx;
    CalendarConfig m_config;
    std::optional<QStringList> m_cuentas;
    bool m_esperando = false;
    QTimer m_poll;
    int m_base = 0;
    QString m_pollDevice;
    QWidget *m_estado;
    SheetButton *m_conectar;
    QList<IconButton *> m_quitar;
};

}  // namespace tavik
