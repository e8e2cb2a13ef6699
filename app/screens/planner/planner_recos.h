#pragma once

// The side column's recommendations: one card per recommendation that the service computed for
// the owner's agenda, in a scrolling list; a strip over the bottom tells how many cards lie
// below the visible part ("y 2 más ↓") and scrolls down when tapped. Cards are kept by the
// recommendation's id across refreshes.

#include "app_export.h"
#include "utils/json_fwd.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRgb>
#include <QVariantAnimation>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tavik {

class RobotFigure;
class StyledLabel;

// One recommendation: the accent of its kind on a diagonal tinted fill; the sparkle and "Tavik
// te recomienda", the label, the text; the robot on the right inside a glowing circle.
class TAVIK_APP_EXPORT PlannerTarjetaReco : public QWidget {
    Q_OBJECT
public:
    explicit PlannerTarjetaReco(const Json &reco, QWidget *parent = nullptr);
    void set(const Json &reco);
    QRgb acento() const { return _acento; }
    QString etiqueta() const;
    QString texto() const;
    RobotFigure *robot() const { return _robot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Marca;
    class Halo;
    QRgb _acento = 0;
    Marca *_etiqueta;
    StyledLabel *_titulo;
    StyledLabel *_texto;
    Halo *_halo;
    RobotFigure *_robot;
};

// The strip over the bottom of the list.
class TAVIK_APP_EXPORT PlannerFranjaMas : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlannerFranjaMas(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(200, 64); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

class TAVIK_APP_EXPORT PlannerRecomendaciones : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEspacio = 14;
    static constexpr int kLibreAbajo = 40;
    // A card counts as below when its top lies lower than this above the visible bottom.
    static constexpr int kMargenConteo = 30;

    explicit PlannerRecomendaciones(QWidget *parent = nullptr);
    ~PlannerRecomendaciones() override;

    // Shows these recommendations in this order.
    void mostrar(const QList<Json> &recos);
    // Recounts the cards below the visible bottom; redraws only when the count changes.
    void contar();
    // Scrolls down by 80 % of the visible height, clamped, with an ease-out curve.
    void bajar();

    int debajo() const { return _debajo; }
    QList<PlannerTarjetaReco *> tarjetas() const;
    PlannerFranjaMas *franja() const { return _franja; }
    QScrollArea *scrollArea() const { return _scroll; }
    void setDuracionBajada(int ms) { _anim.setDuration(ms); }
    // How many recounts changed the count (each one redraws the strip).
    int redibujos() const { return _redibujos; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _colocarFranja();
    QScrollArea *_scroll;
    QWidget *_contenido;
    QWidget *_pila;
    QVBoxLayout *_lista;
    QHash<QString, QPointer<PlannerTarjetaReco>> _tarjetas;
    QList<QString> _orden;
    QList<Json> _recos;
    int _debajo = 0;
    int _redibujos = 0;
    PlannerFranjaMas *_franja;
    QVariantAnimation _anim;
};

}  // namespace tavik
