#include "screens/root/root_view.h"

#include "screens/root/error_view.h"
#include "services/controller/tavik_controller.h"
#include "services/pairing/vinculo.h"
#include "services/panels/panel_controller.h"
#include "services/permissions/permisos_service.h"
#include "theme/tavik_theme.h"
#include "utils/log.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace tavik {

RootView::RootView(AppContext &context, RootScreens screens, QWidget *parent)
    : QWidget(parent), m_context(context), m_screens(std::move(screens))
{
    setObjectName(QStringLiteral("rootView"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, color(ColorRole::PageBackground));
    setPalette(p);
    if (context.controller)
        QObject::connect(context.controller, &TavikController::changed, this, &RootView::refresh);
    if (context.panel)
        QObject::connect(context.panel, &PanelController::changed, this, &RootView::refresh);
    if (context.permisos)
        QObject::connect(context.permisos, &PermisosService::changed, this, &RootView::refresh);
    if (context.vinculo)
        QObject::connect(context.vinculo, &Vinculo::changed, this, &RootView::refresh);
    refresh();
}

RootInputs RootView::inputs() const
{
    RootInputs in;
    if (m_context.panel)
        in.tipo = m_context.panel->tipo();
    if (m_context.controller) {
        in.robotId = m_context.controller->robotId();
        in.conn = m_context.controller->status().conn;
    }
    in.faltaVinculo = m_context.vinculo && m_context.vinculo->falta(in.robotId);
    in.mostrarPermisos = m_context.permisos && m_context.permisos->mostrar();
    return in;
}

void RootView::refresh()
{
    const RootChoice next = RootChoice::elegir(inputs());
    if (m_built && next == m_choice)
        return;
    const bool animate = m_built && !next.isPanel() && !m_choice.isPanel() && m_fadeMs > 0;
    m_choice = next;
    m_built = true;
    mostrar(next, animate);
}

QWidget *RootView::build(const RootChoice &choice)
{
    try {
        QWidget *w = nullptr;
        switch (choice.kind) {
        case RootKind::resultados: w = m_screens.resultados ? m_screens.resultados(m_context, this) : nullptr; break;
        case RootKind::ordenar: w = m_screens.ordenar ? m_screens.ordenar(m_context, this) : nullptr; break;
        case RootKind::confirmar: w = m_screens.confirmar ? m_screens.confirmar(m_context, this) : nullptr; break;
        case RootKind::borrar: w = m_screens.borrar ? m_screens.borrar(m_context, this) : nullptr; break;
        case RootKind::setup: w = m_screens.setup ? m_screens.setup(m_context, this) : nullptr; break;
        case RootKind::pairing: {
            if (!m_screens.pairing)
                break;
            const QString id = m_context.controller ? m_context.controller->robotId() : QString();
            QPointer<TavikController> controller(m_context.controller);
            QPointer<Vinculo> vinculo(m_context.vinculo);
            auto onNoEsMio = [controller]() {
                if (controller)
                    controller->setRobotId(QString());
            };
            auto onAhoraNo = [vinculo, id]() {
                if (vinculo)
                    vinculo->saltar(id);
            };
            w = m_screens.pairing(m_context, this, id, onNoEsMio, onAhoraNo);
            break;
        }
        case RootKind::permisos: w = m_screens.permisos ? m_screens.permisos(m_context, this) : nullptr; break;
        case RootKind::shell: w = m_screens.shell ? m_screens.shell(m_context, this) : nullptr; break;
        case RootKind::connecting: w = m_screens.connecting ? m_screens.connecting(m_context, this) : nullptr; break;
        }
        if (!w)
            w = paginaVacia(RootChoice::nombre(choice.kind), this);
        return w;
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        logDebug(QStringLiteral("root: ") + RootChoice::nombre(choice.kind) + QStringLiteral(": ") + error);
        return new ErrorView(error, this);
    } catch (...) {
        logDebug(QStringLiteral("root: ") + RootChoice::nombre(choice.kind) + QStringLiteral(": unknown error"));
        return new ErrorView(QStringLiteral("unknown error"), this);
    }
}

void RootView::mostrar(const RootChoice &choice, bool animate)
{
    // A fade still running ends now: its outgoing screen goes.
    finishFade();
    QWidget *next = build(choice);
    if (next->parentWidget() != this)
        next->setParent(this);
    next->setGeometry(rect());
    QWidget *previous = m_current;
    m_current = next;
    if (!previous || !animate) {
        // Later: the change may come from inside the old screen (one of its buttons).
        if (previous) {
            previous->hide();
            previous->deleteLater();
        }
        next->show();
        next->raise();
        Q_EMIT screenChanged(next);
        return;
    }
    m_outgoing = previous;
    auto *outEffect = new QGraphicsOpacityEffect(previous);
    previous->setGraphicsEffect(outEffect);
    auto *inEffect = new QGraphicsOpacityEffect(next);
    inEffect->setOpacity(0);
    next->setGraphicsEffect(inEffect);
    next->show();
    next->raise();
    auto *fade = new QPropertyAnimation(inEffect, "opacity", this);
    fade->setDuration(m_fadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QPointer<QGraphicsOpacityEffect> out(outEffect);
    QObject::connect(fade, &QVariantAnimation::valueChanged, this, [out](const QVariant &v) {
        if (out)
            out->setOpacity(1.0 - v.toDouble());
    });
    QObject::connect(fade, &QAbstractAnimation::finished, this, &RootView::finishFade);
    m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    Q_EMIT screenChanged(next);
}

void RootView::finishFade()
{
    if (m_fade) {
        QPropertyAnimation *fade = m_fade;
        m_fade = nullptr;
        fade->disconnect(this);
        fade->stop();  // deletes itself
    }
    if (m_outgoing) {
        m_outgoing->hide();
        m_outgoing->deleteLater();
    }
    m_outgoing = nullptr;
    if (m_current)
        m_current->setGraphicsEffect(nullptr);
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_current)
        m_current->setGeometry(rect());
    if (m_outgoing)
        m_outgoing->setGeometry(rect());
}

}  // namespace tavik
