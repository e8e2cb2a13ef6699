#pragma once

// Small widgets shared by the agenda list, its filter panel and the side column: the round
// tinted icon, the rounded label ("pill") of an agenda row, and the switch of the agenda and of
// the upcoming reminders, which asks for a change and shows whatever its owner then sets.

#include "app_export.h"
#include "widgets/tavik_switch.h"

#include <QRgb>
#include <QString>
#include <QWidget>

class QPainter;
class QRectF;
class QFont;

namespace tavik {

// A circle of the given diameter filled with the colour at 18 %, the icon at half the diameter
// in the colour.
TAVIK_APP_EXPORT void paintCirculo(QPainter &painter, const QRectF &circle, const QString &icon, QRgb color);

// The pill's font (12 px, semi-bold) and its size for a text.
TAVIK_APP_EXPORT QFont pillFont();
TAVIK_APP_EXPORT qreal pillWidth(const QString &text);
TAVIK_APP_EXPORT qreal pillHeight();
// Draws a pill whose right edge is at `right`, centred on `centreY`; answers its width.
TAVIK_APP_EXPORT qreal paintPill(QPainter &painter, qreal right, qreal centreY, const QString &text, QRgb color);

class TAVIK_APP_EXPORT PlannerCirculo : public QWidget {
    Q_OBJECT
public:
    PlannerCirculo(const QString &icon, QRgb color, int size, QWidget *parent = nullptr);
    void set(const QString &icon, QRgb color);
    const QString &icono() const { return _icono; }
    QRgb colorCirculo() const { return _color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _icono;
    QRgb _color;
};

// A switch with a white thumb on a gold track when on and on a dark track when off. A click or
// a key does not flip it: it emits pedido(new state) and keeps showing what setOn() last set.
class TAVIK_APP_EXPORT PlannerSwitch : public TavikSwitch {
    Q_OBJECT
public:
    explicit PlannerSwitch(bool on = false, QWidget *parent = nullptr);

Q_SIGNALS:
    void pedido(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;
};

}  // namespace tavik
