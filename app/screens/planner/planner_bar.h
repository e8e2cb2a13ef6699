#pragma once

// The bar of the planner tab: the period switch (Día, Semana, Mes), the date navigation with
// the period's title between two chevrons, and the "Hoy" button. The three groups spread over
// the bar's width and wrap onto a further line when it is too narrow. Nothing is kept: the
// planner view sets what it shows and rebuilds on its signals.

#include "app_export.h"
#include "screens/planner/planner_state.h"

#include <QAbstractButton>
#include <QLayout>
#include <QList>
#include <QWidget>

namespace tavik {

class IconButton;
class StyledLabel;

// Lays its items out in lines like a wrapping row, spreading each line's items over the whole
// width (the first at the left edge, the last at the right) and centring them vertically.
class TAVIK_APP_EXPORT PlannerWrapLayout : public QLayout {
    Q_OBJECT
public:
    PlannerWrapLayout(QWidget *parent, int minSpacing, int lineSpacing);
    ~PlannerWrapLayout() override;
    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int _hacer(const QRect &rect, bool soloMedir) const;
    QList<QLayoutItem *> _items;
    int _min;
    int _line;
};

// A segment of the period switch, or the outlined "Hoy" button: a rounded text button.
class TAVIK_APP_EXPORT PlannerPillButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { segment, outlined };
    PlannerPillButton(const QString &texto, Look look, QWidget *parent = nullptr);
    bool seleccionado() const { return _seleccionado; }
    void setSeleccionado(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _estilo();
    Look _look;
    bool _seleccionado = false;
};

// The title between a left and a right chevron, in a box of a given width (a longer title wraps).
class TAVIK_APP_EXPORT PlannerNavFecha : public QWidget {
    Q_OBJECT
public:
    explicit PlannerNavFecha(int anchoTitulo, QWidget *parent = nullptr);
    void setTitulo(const QString &titulo);
    QString titulo() const;
    IconButton *anterior() const { return _anterior; }
    IconButton *siguiente() const { return _siguiente; }

Q_SIGNALS:
    void moverPedido(int n);

private:
    IconButton *_anterior;
    IconButton *_siguiente;
    StyledLabel *_titulo;
};

class TAVIK_APP_EXPORT PlannerBar : public QWidget {
    Q_OBJECT
public:
    explicit PlannerBar(QWidget *parent = nullptr);
    void mostrar(Vista vista, const QString &titulo);

    PlannerPillButton *segmento(Vista vista) const { return _segmentos.at(int(vista)); }
    PlannerNavFecha *nav() const { return _nav; }
    PlannerPillButton *hoy() const { return _hoy; }
    QWidget *periodos() const { return _periodos; }

Q_SIGNALS:
    void vistaElegida(Vista vista);
    void moverPedido(int n);
    void hoyPedido();

private:
    QWidget *_periodos;
    QList<PlannerPillButton *> _segmentos;
    PlannerNavFecha *_nav;
    PlannerPillButton *_hoy;
};

}  // namespace tavik
