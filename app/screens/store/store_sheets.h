#pragma once

// The settings sheets of the store: the frame (icon, name, category, close, body, "Desinstalar")
// and the body of each entry, plus the note box the bodies share.

#include "app_export.h"
#include "screens/store/store_catalogo.h"
#include "theme/material_icon.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tavik {

class AppContext;
class Chip;
class IconButton;
class IntegracionesView;
class OnScreenWatch;
class StyledLabel;
class TavikTextField;
class TextButton;
struct CuentaCorreo;

// A note box: the text in the colour, on the colour at 10 %, outlined at 30 %.
class TAVIK_APP_EXPORT NotaCard : public QWidget {
    Q_OBJECT
public:
    NotaCard(const QString &text, ColorRole color, QWidget *parent = nullptr);
    QString text() const;
    ColorRole colorRole() const { return m_color; }
    void set(const QString &text, ColorRole color);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StyledLabel *m_label;
    ColorRole m_color;
};

// A full-width button with an icon and a label: gold fill, outlined (in a colour) or dark.
class TAVIK_APP_EXPORT SheetButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Estilo { Oro, Contorno, Oscuro };
    SheetButton(const QString &icon, const QString &label, Estilo estilo, ColorRole color = ColorRole::Gold,
                QWidget *parent = nullptr);
    QString label() const { return text(); }
    void setLabel(const QString &label);
    void setIcon(const QString &icon);
    void setIconStyle(IconStyle style);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    // The busy mark turns (busy and on screen).
    bool spinning() const { return m_spin.isActive(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_icon;
    IconStyle m_iconStyle = IconStyle::Rounded;
    Estilo m_estilo;
    ColorRole m_color;
    bool m_busy = false;
    QTimer m_spin;
    OnScreenWatch *m_onScreen;
    int m_angle = 0;
};

// The sheet frame: header, divider, body, and "Desinstalar" when the entry is installed.
class TAVIK_APP_EXPORT ModalAjustesIntegracion : public QWidget {
    Q_OBJECT
public:
    ModalAjustesIntegracion(IntegracionesView &view, const IntegracionDef &entry, QWidget *parent = nullptr);
    const IntegracionDef &entry() const { return m_entry; }
    QWidget *body() const { return m_body; }
    IconButton *closeButton() const { return m_close; }
    TextButton *desinstalar() const { return m_desinstalar; }

private:
    IntegracionDef m_entry;
    QWidget *m_body;
    IconButton *m_close;
    TextButton *m_desinstalar = nullptr;
};

// Makes the body of an entry's sheet.
TAVIK_APP_EXPORT QWidget *contenidoPara(IntegracionesView &view, const IntegracionDef &entry);

// Base of the bodies: knows whether its sheet is still open.
class TAVIK_APP_EXPORT SheetBody : public QWidget {
    Q_OBJECT
public:
    explicit SheetBody(QWidget *parent = nullptr);
    bool abierta() const { return m_abierta; }
    // Closes the sheet that holds the body.
    void cerrarSheet();
    // Called once, when the sheet closes.
    virtual void alCerrar() {}

protected:
    void showEvent(QShowEvent *event) override;
    QVBoxLayout *columna() const { return m_col; }
    StyledLabel *descripcion(const QString &text);

private:
    bool m_abierta = true;
    bool m_watching = false;
    QVBoxLayout *m_col;
};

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

class TAVIK_APP_EXPORT PhoneCalendarModalContent : public SheetBody {
    Q_OBJECT
public:
    PhoneCalendarModalContent(AppContext &ctx, QWidget *parent = nullptr);
    bool loading() const { return m_loading; }
    bool permitido() const { return m_permitido; }
    QList<QVariantMap> calendarios() const { return m_calendarios; }
    QStringList filas() const;  // the names shown
    SheetButton *permisosButton() const { return m_boton; }
    void check();

Q_SIGNALS:
    void comprobado();

private:
    void mostrar();
    AppContext &m_ctx;
    bool m_loading = true;
    bool m_permitido = false;
    QList<QVariantMap> m_calendarios;
    QWidget *m_estado;
    SheetButton *m_boton = nullptr;
    QStringList m_filas;
};

class TAVIK_APP_EXPORT MailModalContent : public SheetBody {
    Q_OBJECT
public:
    MailModalContent(AppContext &ctx, QWidget *parent = nullptr);
    SheetButton *ajustesButton() const { return m_ajustes; }
    QStringList filas() const { return m_filas; }
    QStringList notas() const;

private:
    void cargar();
    void mostrar();
    AppContext &m_ctx;
    std::optional<QList<CuentaCorreo>> m_cuentas;
    std::optional<QString> m_mensaje;
    bool m_permiso = false;
    QWidget *m_estado;
    SheetButton *m_ajustes = nullptr;
    QStringList m_filas;
};

class TAVIK_APP_EXPORT RedactarModalContent : public SheetBody {
    Q_OBJECT
public:
    RedactarModalContent(AppContext &ctx, QWidget *parent = nullptr);
    QList<Chip *> chips() const { return m_chips; }
    NotaCard *nota() const { return m_nota; }

private:
    void mostrar();
    AppContext &m_ctx;
    QList<Chip *> m_chips;
    NotaCard *m_nota;
};

class TAVIK_APP_EXPORT WorkspaceModalContent : public SheetBody {
    Q_OBJECT
public:
    WorkspaceModalContent(AppContext &ctx, QWidget *parent = nullptr);
    SheetButton *abrirButton() const { return m_abrir; }
    SheetButton *anclarButton() const { return m_anclar; }
    QString rutaTexto() const;
    QString conteoTexto() const;

private:
    void mostrar();
    AppContext &m_ctx;
    StyledLabel *m_ruta = nullptr;
    StyledLabel *m_conteo = nullptr;
    SheetButton *m_abrir = nullptr;
    SheetButton *m_anclar = nullptr;
};

class TAVIK_APP_EXPORT NotificacionesModalContent : public SheetBody {
    Q_OBJECT
public:
    NotificacionesModalContent(IntegracionesView &view, QWidget *parent = nullptr);
    NotaCard *nota() const { return m_nota; }
    SheetButton *elegirButton() const { return m_elegir; }

private:
    void mostrar();
    IntegracionesView &m_view;
    NotaCard *m_nota;
    SheetButton *m_elegir;
};

class TAVIK_APP_EXPORT ClimaModalContent : public SheetBody {
    Q_OBJECT
public:
    ClimaModalContent(AppContext &ctx, QWidget *parent = nullptr);
    TavikTextField *campo() const { return m_campo; }
    SheetButton *guardarButton() const { return m_guardar; }
    bool guardando() const { return m_guardando; }
    void guardar();

private:
    AppContext &m_ctx;
    TavikTextField *m_campo;
    SheetButton *m_guardar;
    bool m_guardando = false;
};

class TAVIK_APP_EXPORT NoticiasModalContent : public SheetBody {
    Q_OBJECT
public:
    static const QStringList &paises();
    static QString nombrePais(const QString &id);

    NoticiasModalContent(AppContext &ctx, QWidget *parent = nullptr);
    QList<Chip *> chips() const { return m_chips; }
    NotaCard *nota() const { return m_nota; }

private:
    void mostrar();
    AppContext &m_ctx;
    QList<Chip *> m_chips;
    NotaCard *m_nota;
};

class TAVIK_APP_EXPORT FinanzasModalContent : public SheetBody {
    Q_OBJECT
public:
    explicit FinanzasModalContent(IntegracionesView &view, QWidget *parent = nullptr);
    QString esteMes() const;  // empty while there is no summary
    SheetButton *abrirButton() const { return m_abrir; }

private:
    void mostrar();
    AppContext &m_ctx;
    StyledLabel *m_mes;
    SheetButton *m_abrir;
};

class TAVIK_APP_EXPORT MusicaModalContent : public SheetBody {
    Q_OBJECT
public:
    MusicaModalContent(AppContext &ctx, QWidget *parent = nullptr);
    TextButton *abrirButton() const { return m_abrir; }

private:
    TextButton *m_abrir = nullptr;
};

// The unlink confirmation ("¿Desconectar <cuenta>?"), drawn inside the window; closed(true)
// for "Desconectar", false for "Cancelar" or dismissal.
class TAVIK_APP_EXPORT ConfirmarDesconexion : public QWidget {
    Q_OBJECT
public:
    static ConfirmarDesconexion *open(QWidget *anchor, const QString &cuenta);
    TextButton *cancelar() const { return m_cancelar; }
    TextButton *desconectar() const { return m_desconectar; }
    QString titulo() const;
    void responder(bool si);

Q_SIGNALS:
    void respondido(bool si);

private:
    explicit ConfirmarDesconexion(const QString &cuenta, QWidget *parent = nullptr);
    StyledLabel *m_titulo;
    TextButton *m_cancelar;
    TextButton *m_desconectar;
    bool m_done = false;
};

}  // namespace tavik
