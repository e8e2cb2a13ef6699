#include "services/panels/panel_controller.h"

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

}  // namespace

OpcionBorrar OpcionBorrar::fromJson(const Json &map)
{
    return {textoDe(map, "id"), textoDe(map, "dom"), textoDe(map, "label"), textoDe(map, "cuando")};
}

PanelController::PanelController(QObject *parent) : QObject(parent) {}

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

void PanelController::cerrar()
{
    if (m_tipo == PanelTipo::ninguno)
        return;
    m_tipo = PanelTipo::ninguno;
    m_resultados.clear();
    emit changed();
}

void PanelController::abrir(PanelTipo tipo)
{
    m_tipo = tipo;
    emit changed();
}

}  // namespace tavik
