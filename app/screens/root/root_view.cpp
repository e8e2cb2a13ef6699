#include "screens/root/root_view.h"

#include "screens/root/error_view.h"
#include "services/controller/tavik_controller.h"
#include "services/pairing/vinculo.h"
#include "services/panels/panel_controller.h"
#include "services/permissions/permisos_service.h"
#include "theme/box_shadow.h"
#include "theme/tavik_theme.h"
#include "utils/devolver_memoria.h"
#include "utils/log.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace tavik {

namespace {

// Stands over the new screen while it fades in: paints the old screen's last picture fading
// out. Painted over the live new screen with the weights below, it gives the same picture as
// the old screen at opacity 1 - t under the new one at opacity t, both over the page
// background, without rendering either screen off screen on every frame.
class CrossFade : public QWidget
{
public:
    CrossFade(QPixmap old, QColor background, QWidget *parent)
        : QWidget(parent), m_old(std::move(old)), m_background(std::move(background))
    {
        setObjectName(QStringLiteral("rootCrossFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void setProgress(qreal t)
    {
        m_t = std::clamp<qreal>(t, 0, 1);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal t = m_t;
        QPainter p(this);
        // new * t + background * t(1 - t) + old * (1 - t)^2
        p.setOpacity((1 - t) / (2 - t));
        p.fillRect(rect(), m_background);
        p.setOpacity((1 - t) * (1 - t));
        p.drawPixmap(0, 0, m_old);
    }

private:
    QPixmap m_old;
    QColor m_background;
    qreal m_t = 0;
};

}  // namespace

RootView::RootView(AppContext &context, RootScreens screens, QWidget *parent)
    : QWidget(parent), m_context(context), m_screens(std::move(screens))
{
    setObjectName(QStringLiteral("rootView"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, color(ColorRole::PageBackground));
    setPalette(p);
    m_devolver.setSingleShot(true);
    m_devolver.setInterval(1500);
    connect(&m_devolver, &QTimer::timeout, this, [this] {
        // A closed panel leaves its cards' shadow pictures behind as well as freed blocks.
        clearBoxShadowCache();
        devolverMemoria();
        Q_EMIT memoriaDevuelta();
    });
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
    return inputsOf(m_context);
}

RootInputs RootView::inputsOf(const AppContext &context)
{
    RootInputs in;
    if (context.panel)
        in.tipo = context.panel->tipo();
    if (context.controller) {
        in.robotId = context.controller->robotId();
        in.conn = context.controller->status().conn;
    }
    in.faltaVinculo = context.vinculo && context.vinculo->falta(in.robotId);
    in.mostrarPermisos = context.permisos && context.permisos->mostrar();
    return in;
}

void RootView::refresh()
{
    // Until the controller has read the stored robot id, any choice would be the setup screen:
    // the first screen waits for it, and then appears as it is, without a fade.
    if (!m_built && m_context.controller && !m_context.controller->prefsLoaded())
        return;
    const RootChoice next = RootChoice::elegir(inputs());
    if (m_built && next == m_choice)
        return;
    const bool animate = m_built && !next.isPanel() && !m_choice.isPanel() && m_fadeMs > 0;
    // The panels that may hold thousands of rows leave many freed blocks behind.
    const bool devolver = m_built && (m_choice.kind == RootKind::resultados || m_choice.kind == RootKind::borrar);
    m_choice = next;
    m_built = true;
    mostrar(next, animate);
    if (devolver)
        m_devolver.start();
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
    // A fade still running ends now.
    finishFade();
    QWidget *next = build(choice);
    if (next->parentWidget() != this)
        next->setParent(this);
    next->setGeometry(rect());
    QWidget *previous = m_current;
    m_current = next;
    // Only a window on screen fades; the picture of the old screen is taken before it goes.
    QPixmap old;
    if (previous && animate && isVisible())
        old = previous->grab();
    // Later: the change may come from inside the old screen (one of its buttons).
    if (previous) {
        previous->hide();
        previous->deleteLater();
    }
    next->show();
    next->raise();
    if (!old.isNull()) {
        auto *overlay = new CrossFade(std::move(old), color(ColorRole::PageBackground), this);
        overlay->setGeometry(rect());
        overlay->show();
        overlay->raise();
        m_overlay = overlay;
        auto *fade = new QVariantAnimation(this);
        fade->setDuration(m_fadeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        QObject::connect(fade, &QVariantAnimation::valueChanged, overlay,
                         [overlay](const QVariant &v) { overlay->setProgress(v.toDouble()); });
        QObject::connect(fade, &QAbstractAnimation::finished, this, &RootView::finishFade);
        m_fade = fade;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    Q_EMIT screenChanged(next);
}

void RootView::finishFade()
{
    if (m_fade) {
        QVariantAnimation *fade = m_fade;
        m_fade = nullptr;
        fade->disconnect(this);
        fade->stop();  // deletes itself
    }
    // The old screen's picture goes with the overlay.
    delete m_overlay.data();
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_current)
        m_current->setGeometry(rect());
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

}  // namespace tavik
