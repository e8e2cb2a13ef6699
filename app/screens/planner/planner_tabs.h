#pragma once

// The switch between the planner and the agenda: two tabs of equal width in a rounded box at
// most 620 px wide. The selected one is gold; tapping either (the selected one too) emits
// elegida with whether the agenda was chosen.

#include "app_export.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT PlannerTab : public QAbstractButton {
    Q_OBJECT
public:
    PlannerTab(const QString &texto, const QString &icono, QWidget *parent = nullptr);
    bool seleccionada() const { return _seleccionada; }
    void setSeleccionada(bool on, bool animar = true);
    // True while the change of look runs.
    bool animando() const { return _anim.state() == QAbstractAnimation::Running; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString _icono;
    bool _seleccionada = false;
    qreal _mezcla = 0;  // 0 plain, 1 selected
    QVariantAnimation _anim;
};

class TAVIK_APP_EXPORT PlannerTabs : public QWidget {
    Q_OBJECT
public:
    explicit PlannerTabs(QWidget *parent = nullptr);
    void setAgenda(bool agenda);
    PlannerTab *planner() const { return _planner; }
    PlannerTab *agenda() const { return _agenda; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void elegida(bool agenda);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlannerTab *_planner;
    PlannerTab *_agenda;
};

}  // namespace tavik
