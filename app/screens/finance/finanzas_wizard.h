#pragma once

// The finance setup wizard, a full page that the finance screen pushes the first time the
// service reports the configuration as not set: four steps (salary, monthly and daily caps, own
// categories, caps per category) over one working copy of the configuration, "Omitir" to save
// what was entered so far, and no other way out: it closes, answering true through cerrado(),
// only after a successful save.
//
// The working copy (FinBorrador) and the four views that edit it are shared with the finance
// administration page (finanzas_admin.h).

#include "app_export.h"
#include "models/finanzas.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tavik {

class AppContext;
class Chip;
class GoldButton;
class IconButton;
class StyledLabel;
class TextButton;

namespace fin_edit {
class CampoPesos;
}

// The editable working copy of a finance configuration: amounts as the texts of their fields.
struct TAVIK_APP_EXPORT FinBorrador {
    bool conSueldo = false;
    QString sueldo;       // "" when the configuration's value is below 1, else miles() of it
    QString presupuesto;
    QString topeDia;
    QList<QPair<QString, QString>> topes;  // category key → text of its monthly cap, in order
    QStringList catsGasto;
    QStringList catsIngreso;

    static FinBorrador desde(const FinConfig &config);
    // "configurado" true, the amounts read back (salary 0 without "Sí"), the caps of at least 1
    // whose key is a built-in expense key or an own expense category, the own categories.
    FinConfig aConfig() const;

    // The text of a category's cap ("" when it has none yet).
    QString tope(const QString &cat) const;
    // Sets the text of a category's cap (appended when the key had none).
    void setTope(const QString &cat, const QString &texto);

    // The name field's text as a category key: trimmed, lower-cased, every run of white space
    // made one blank.
    static QString normalizarNombre(const QString &nombre);
    // Adds the name as an own category of `tipo` when it is not empty, not yet in that list and
    // not a built-in key of that kind. Answers whether it was added.
    bool agregar(const QString &tipo, const QString &nombre);
    void quitar(const QString &tipo, const QString &cat);

    // The keys of the caps step: the built-in expense keys but "otros", the own expense
    // categories, then "otros".
    QStringList clavesTopes() const;

    bool operator==(const FinBorrador &) const = default;
};

// The texts of the notes that depend on what was spent (a configuration is given only by the
// administration page).
struct TAVIK_APP_EXPORT FinNotas {
    static QString topeMes(const std::optional<FinConfig> &config);
    static QString topeDia(const std::optional<FinConfig> &config);
    // "Van $12.000" under a category's name, or "" when nothing was spent on it.
    static QString gastadoCat(const std::optional<FinConfig> &config, const QString &cat);
};

namespace fin_edit {

// A muted note: 13 units, line height 1.4, wrapped.
TAVIK_APP_EXPORT StyledLabel *nota(const QString &texto, QWidget *parent = nullptr);

// Salary: "Sí, recibo sueldo" / "No", and the amount when "Sí".
class TAVIK_APP_EXPORT SueldoVista : public QWidget {
    Q_OBJECT
public:
    SueldoVista(FinBorrador &b, QWidget *parent = nullptr);
    Chip *chipSi() const { return m_si; }
    Chip *chipNo() const { return m_no; }
    CampoPesos *campo() const { return m_campo; }
Q_SIGNALS:
    void cambiado();
private:
    void refrescar();
    FinBorrador &m_b;
    Chip *m_si;
    Chip *m_no;
    QWidget *m_detalle;
    CampoPesos *m_campo;
};

// Monthly and daily caps with their notes.
class TAVIK_APP_EXPORT TopeMesVista : public QWidget {
    Q_OBJECT
public:
    TopeMesVista(FinBorrador &b, const std::optional<FinConfig> &config, QWidget *parent = nullptr);
    CampoPesos *campoMes() const { return m_mes; }
    CampoPesos *campoDia() const { return m_dia; }
    StyledLabel *notaMes() const { return m_notaMes; }
    StyledLabel *notaDia() const { return m_notaDia; }
private:
    CampoPesos *m_mes;
    CampoPesos *m_dia;
    StyledLabel *m_notaMes;
    StyledLabel *m_notaDia;
};

// Own categories: the kind of the one to add, its name, and the removable lists.
class TAVIK_APP_EXPORT CategoriasVista : public QWidget {
    Q_OBJECT
public:
    CategoriasVista(FinBorrador &b, QWidget *parent = nullptr);
    QLineEdit *campoNombre() const { return m_nombre; }
    IconButton *botonAgregar() const { return m_agregar; }
    QString tipoNueva() const { return m_tipoNueva; }
    void setTipoNueva(const QString &tipo);
    void agregar();
    // The removable chips' labels, expense list first.
    QStringList etiquetas() const;
Q_SIGNALS:
    void cambiado();
private:
    void rehacerListas();
    FinBorrador &m_b;
    QString m_tipoNueva = QStringLiteral("gasto");
    Chip *m_deGasto;
    Chip *m_deIngreso;
    QLineEdit *m_nombre;
    IconButton *m_agregar;
    QVBoxLayout *m_listas;
};

// One cap per expense category, with what was spent when a configuration is given.
class TAVIK_APP_EXPORT TopesCategoriaVista : public QWidget {
    Q_OBJECT
public:
    TopesCategoriaVista(FinBorrador &b, const std::optional<FinConfig> &config, QWidget *parent = nullptr);
    // Rows again after the own categories changed (typed caps stay in the working copy).
    void rehacer();
    QStringList claves() const;
    CampoPesos *campo(const QString &cat) const;
private:
    FinBorrador &m_b;
    std::optional<FinConfig> m_config;
    QVBoxLayout *m_filas;
    QList<QPair<QString, CampoPesos *>> m_campos;
};

}  // namespace fin_edit

class TAVIK_APP_EXPORT FinanzasAsistente : public QWidget {
    Q_OBJECT
public:
    FinanzasAsistente(AppContext &context, const FinConfig &config, QWidget *parent = nullptr);

    int paso() const { return m_paso; }
    bool guardando() const { return m_guardando; }
    const FinBorrador &borrador() const { return m_b; }
    FinBorrador &borrador() { return m_b; }
    StyledLabel *titulo() const { return m_titulo; }
    IconButton *botonAtras() const { return m_atras; }
    TextButton *botonOmitir() const { return m_omitir; }
    GoldButton *botonSeguir() const { return m_seguir; }
    QWidget *vista() const { return m_vista; }
    // The progress shown, (step + 1) / 4.
    qreal progreso() const;

    void seguir();
    void atras();
    void omitir();

    static QString tituloDe(int paso);

Q_SIGNALS:
    // Once, after a successful save (always true: the wizard has no other way out).
    void cerrado(bool guardado);

private:
    void mostrarPaso();
    void terminar(const FinConfig &config);
    void setGuardando(bool guardando);

    AppContext &m_context;
    FinBorrador m_b;
    int m_paso = 0;
    bool m_guardando = false;
    IconButton *m_atras;
    QWidget *m_barra;
    TextButton *m_omitir;
    StyledLabel *m_titulo;
    QScrollArea *m_scroll;
    QWidget *m_vista = nullptr;
    GoldButton *m_seguir;
};

}  // namespace tavik
