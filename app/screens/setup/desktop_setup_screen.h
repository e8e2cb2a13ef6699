#pragma once

// The first screen of a fresh installation, shown while no robot id is stored: a card with the
// robot, "Conecta tu Tavik", the help on where to find the id, the id field (focused from the
// start) and "Conectar". "Conectar" and Enter hand the typed text to
// TavikController::setRobotId, which trims it, settles its canonical form with the service and
// stores it; the root view then moves on by itself. The screen checks nothing and shows no
// error of its own.

#include "app_context.h"
#include "app_export.h"

#include <QWidget>

namespace tavik {

class GoldButton;
class RobotFigure;
class TavikTextField;

class TAVIK_APP_EXPORT DesktopSetupScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxCardWidth = 420;

    explicit DesktopSetupScreen(AppContext &context, QWidget *parent = nullptr);

    TavikTextField *idField() const { return m_field; }
    GoldButton *conectarButton() const { return m_conectar; }
    RobotFigure *figure() const { return m_figure; }

signals:
    // A robot id was handed to the controller (the text as typed).
    void conectarPedido(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void conectar(const QString &text);

    AppContext &m_ctx;
    RobotFigure *m_figure;
    TavikTextField *m_field;
    GoldButton *m_conectar;
    bool m_focused = false;
};

}  // namespace tavik
