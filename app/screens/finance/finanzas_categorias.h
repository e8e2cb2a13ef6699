#pragma once

// The look that every finance screen shares: the built-in money categories of each kind, each
// category's colour and glyph, the round category badge, the pill chip used for filters and
// choices, the row of such chips that picks one option, and the message of an empty movements
// list.

#include "app_export.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPainter;

namespace tavik {

// The built-in category keys of each kind, in the order they are offered.
TAVIK_APP_EXPORT const QStringList &catsGastoBase();    // 15 keys, "comida" … "otros"
TAVIK_APP_EXPORT const QStringList &catsIngresoBase();  // "sueldo", "ventas", "freelance", "regalos", "otros"
// The built-in keys of a kind: "ingreso" gives the income list, any other kind the expense one.
TAVIK_APP_EXPORT const QStringList &catsBase(const QString &tipo);

// A category's colour and glyph name; keys are compared exactly, any other key is grey with
// the three dots.
TAVIK_APP_EXPORT QColor catColor(const QString &key);
TAVIK_APP_EXPORT QString catIcono(const QString &key);

// Paints the round category badge (below) into the square `box`, for views that draw their own
// rows.
TAVIK_APP_EXPORT void paintIconoCat(QPainter &painter, const QRectF &box, const QString &key);

// The round badge of a category: a disc of the category colour at 16 % with its glyph, half the
// diameter, in the category colour.
class TAVIK_APP_EXPORT IconoCat : public QWidget {
    Q_OBJECT
public:
    explicit IconoCat(const QString &key = {}, int diameter = 34, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    int diameter() const { return m_diameter; }
    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_key;
    int m_diameter;
};

// The pill chip: an optional gold glyph, the label and, when it can be removed, a gold close
// mark. A click anywhere on it (the mark too), Return, Enter or Space runs the tap action.
// It reports its `activo` state as a checked state to assistive technology; clicks never flip it.
class TAVIK_APP_EXPORT ChipFiltro : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChipFiltro(const QString &etiqueta, bool activo, std::function<void()> alTocar,
                        bool quitable = false, const QString &icono = {}, QWidget *parent = nullptr);

    QString etiqueta() const { return m_etiqueta; }
    // A new label; the accessible name follows it unless it was set to something else.
    void setEtiqueta(const QString &etiqueta);
    bool activo() const { return isChecked(); }
    void setActivo(bool activo) { setChecked(activo); }
    bool quitable() const { return m_quitable; }
    QString icono() const { return m_icono; }

    QColor fillColor() const;
    QColor borderColor() const;
    QColor labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_etiqueta;
    std::function<void()> m_alTocar;
    bool m_quitable;
    QString m_icono;
};

// A row of chips that picks one of its options (key → label, in order); a tap calls the choice
// action with the chip's key, also when it is the current one. The row does not change its own
// current key: the owner rebuilds it (or calls setActual) with the new one.
class TAVIK_APP_EXPORT FinToggle : public QWidget {
    Q_OBJECT
public:
    using Opciones = QList<QPair<QString, QString>>;

    FinToggle(const Opciones &opciones, const QString &actual, std::function<void(const QString &)> alElegir,
              QWidget *parent = nullptr);

    QString actual() const { return m_actual; }
    void setActual(const QString &key);
    QList<ChipFiltro *> chips() const { return m_chips; }
    ChipFiltro *chip(const QString &key) const;

private:
    Opciones m_opciones;
    QString m_actual;
    QList<ChipFiltro *> m_chips;
};

// "No hay movimientos aquí…", centred and muted, with 24 px above and below.
class TAVIK_APP_EXPORT VacioMovimientos : public QWidget {
    Q_OBJECT
public:
    static const QString &texto();
    explicit VacioMovimientos(QWidget *parent = nullptr);
};

}  // namespace tavik
