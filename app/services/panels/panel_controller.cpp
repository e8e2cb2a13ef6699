#include "services/panels/panel_controller.h"

#include "engine/window_manager.h"
#include "platform/process_runner.h"
#include "platform/sonido.h"
#include "utils/json.h"

#include <QMetaObject>

#include <cmath>

#include <memory>

namespace tavik {

namespace {

QString textoDe(const Json &map, const char *key)
{
    if (!map.is_object())
        return {};
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

Sonido *g_sonido = nullptr;

Sonido &sonidoActual()
{
    if (g_sonido)
        return *g_sonido;
    // This system's own form, kept for the whole process.
    static QtProcessRunner runner;
    static const std::unique_ptr<Sonido> propio = crearSonido(&runner);
    return *propio;
}

}  // namespace

OpcionBorrar OpcionBorrar::fromJson(const Json &map)
{
    return {textoDe(map, "id"), textoDe(map, "dom"), textoDe(map, "label"), textoDe(map, "cuando")};
}

PanelController::PanelController(QObject *parent) : QObject(parent) {}

PanelController::~PanelController() = default;

void PanelController::setWindowManager(engine::WindowManager *windowManager)
{
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = windowManager;
    // The host answers a close by hiding the window (or minimising it): the panel goes with it
    // and the window gets its frame back, hidden or not.
    if (m_window)
        connect(m_window, &engine::WindowManager::closeRequested, this, &PanelController::cerrar);
}

QSize PanelController::tamano(PanelTipo tipo)
{
    switch (tipo) {
    case PanelTipo::ordenar:
        return {600, 460};
    case PanelTipo::confirmar:
        return {520, 330};
    case PanelTipo::borrar:
        return {560, 460};
    case PanelTipo::resultados:
    case PanelTipo::ninguno:
        break;
    }
    return {560, 430};
}

QPoint PanelController::colocacion(const QRect &visible, const QSize &ventana)
{
    // Half of the visible width minus half of the window's width, exactly as the halves fall.
    const double x = visible.x() + visible.width() / 2.0 - ventana.width() / 2.0;
    return {int(std::floor(x)), visible.y()};
}

void PanelController::sonar()
{
    try {
        sonidoActual().avisoPanel();
    } catch (...) {
        // A sound that cannot play is simply not heard.
    }
}

void PanelController::setSonido(Sonido *sonido)
{
    g_sonido = sonido;
}

void PanelController::mostrarResultados(const QList<WsFile> &lista, const QString &consulta)
{
    m_resultados = lista;
    m_consulta = consulta;
    abrir(PanelTipo::resultados);
}

void PanelController::mostrarOrden()
{
    abrir(PanelTipo::ordenar);
}

void PanelController::pedirPermiso()
{
    abrir(PanelTipo::confirmar);
}

void PanelController::mostrarBorrar(const QString &etiqueta, const QList<OpcionBorrar> &opciones)
{
    m_etiqueta = etiqueta;
    m_opciones = opciones;
    abrir(PanelTipo::borrar);
}

void PanelController::abrir(PanelTipo tipo)
{
    const bool desdeNormal = m_tipo == PanelTipo::ninguno;
    m_tipo = tipo;
    emit changed();
    if (desdeNormal)
        sonar();

    const QSize tam = tamano(tipo);
    QList<std::function<bool(engine::WindowManager &)>> pasos;
    if (desdeNormal) {
        pasos << [this](engine::WindowManager &w) {
            m_marcoGuardado = w.bounds();
            m_estabaVisible = w.isVisible();
            return true;
        };
    }
    pasos << [](engine::WindowManager &w) {
        w.setResizable(false);
        return true;
    };
    pasos << [](engine::WindowManager &w) {
        w.setTitleBarHidden(true);
        return true;
    };
    // Size and place in one step: the window never shows its new size at the old place.
    pasos << [tam](engine::WindowManager &w) {
        const QRect area = w.visibleAreaUnderPointer();
        const QPoint arriba = area.isNull() ? w.bounds().topLeft() : colocacion(area, tam);
        w.setBounds(QRect(arriba, tam));
        return true;
    };
    pasos << [](engine::WindowManager &w) {
        w.setAlwaysOnTop(true);
        return true;
    };
    pasos << [](engine::WindowManager &w) {
        if (w.isMinimized())
            w.restore();
        w.show();
        return true;
    };
    pasos << [](engine::WindowManager &w) {
        w.focus();
        return true;
    };
    encolar(pasos);
}

void PanelController::cerrar()
{
    if (m_tipo == PanelTipo::ninguno)
        return;
    m_tipo = PanelTipo::ninguno;
    m_resultados.clear();
    emit changed();

    QList<std::function<bool(engine::WindowManager &)>> pasos;
    pasos << [](engine::WindowManager &w) {
        w.setAlwaysOnTop(false);
        return true;
    };
    pasos << [](engine::WindowManager &w) {
        w.setTitleBarHidden(false);
        return true;
    };
    pasos << [](engine::WindowManager &w) {
        w.setResizable(true);
        return true;
    };
    // The saved frame and visibility are read when the step runs: an open still adjusting the
    // window from normal mode has saved them by then.
    pasos << [this](engine::WindowManager &w) {
        if (m_marcoGuardado)
            w.setBounds(*m_marcoGuardado);
        return true;
    };
    pasos << [this](engine::WindowManager &w) {
        if (!m_estabaVisible)
            w.hide();
        return true;
    };
    encolar(pasos);
}

void PanelController::encolar(const QList<std::function<bool(engine::WindowManager &)>> &pasos)
{
    const int secuencia = ++m_secuencias;
    for (const auto &accion : pasos)
        m_pasos.push_back(Paso{secuencia, accion});
    programar();
}

void PanelController::programar()
{
    if (m_programado)
        return;
    m_programado = true;
    QMetaObject::invokeMethod(this, &PanelController::siguientePaso, Qt::QueuedConnection);
}

void PanelController::siguientePaso()
{
    m_programado = false;
    if (m_pasos.empty())
        return;
    const Paso paso = m_pasos.front();
    m_pasos.pop_front();
    bool sigue = false;
    if (engine::WindowManager *w = m_window.data()) {
        try {
            sigue = paso.accion(*w);
        } catch (...) {
            sigue = false;
        }
    }
    if (!sigue) {
        // A failed step ends its own sequence silently; later sequences still run.
        while (!m_pasos.empty() && m_pasos.front().secuencia == paso.secuencia)
            m_pasos.pop_front();
    }
    if (m_pasos.empty())
        emit ventanaAjustada();
    else
        programar();
}

}  // namespace tavik
