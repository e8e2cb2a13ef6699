#pragma once

// The card in which the owner chooses how many minutes before an event the robot speaks up when
// the event has no lead time of its own: six chips ("A la hora", "5 min antes" … "1 hora
// antes") flowing onto further lines when the card is narrow, and a note while the choice is 0.
//
// It keeps no state of its own: the chip selected is the lead time given to mostrar(), and a tap
// only says which chip was chosen (elegido). The screen that places the card connects it to where
// the value lives (the settings view: TavikController::avisoMin() and setAviso(), which shows the
// choice at once and puts the previous one back when the service refuses it); the card shows no
// message of its own.

#include "app_export.h"
#include "widgets/tavik_card.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QVariantAnimation>

namespace tavik {

class StyledLabel;

// One lead time: a rounded box (corners 14) with its label; gold with near-black text when
// selected, faint white with light grey text otherwise, the fill changing over 200 ms. Its
// state follows the value shown, never the click.
class TAVIK_APP_EXPORT AvisoChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 200;

    AvisoChip(int minutos, const QString &etiqueta, QWidget *parent = nullptr);

    int minutos() const { return m_minutos; }
    bool seleccionado() const { return isChecked(); }
    // Selects or clears the chip; the fill moves to its new colour over kFadeMs (at once when
    // `animar` is false).
    void setSeleccionado(bool on, bool animar = true);

    // The fill and text drawn now, and the fill the chip is heading for.
    QColor rellenoColor() const;
    QColor textoColor() const;
    QColor rellenoDestino() const;
    const QVariantAnimation &animacion() const { return m_anim; }

    QSize sizeHint() const override;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_minutos;
    qreal m_progreso = 0;  // 0 not selected .. 1 selected
    QVariantAnimation m_anim;
};

class TAVIK_APP_EXPORT AvisoSelector : public TavikCard {
    Q_OBJECT
public:
    // Starts with no lead time known (no chip selected).
    explicit AvisoSelector(QWidget *parent = nullptr);

    // The offered lead times in minutes, in chip order, and their labels.
    static const QList<int> &minutosOfrecidos();
    static QString etiqueta(int minutos);

    QList<AvisoChip *> chips() const { return m_chips; }
    AvisoChip *chip(int minutos) const;
    // "Sin aviso previo: …", shown only while the lead time is 0.
    StyledLabel *nota() const { return m_nota; }

    // Selects the chip of `minutos` (none for a value no chip offers, e.g. -1 while unknown);
    // the fill fades to it unless `animar` is false.
    void mostrar(qint64 minutos, bool animar = true);
    qint64 minutos() const { return m_minutos; }

Q_SIGNALS:
    // The owner tapped (or pressed Enter on) the chip of `minutos`; the selection does not move
    // until mostrar() is called.
    void elegido(int minutos);

private:
    qint64 m_minutos = -1;
    QList<AvisoChip *> m_chips;
    StyledLabel *m_nota;
};

}  // namespace tavik
