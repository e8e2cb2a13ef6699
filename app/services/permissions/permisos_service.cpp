#include "services/permissions/permisos_service.h"

#include "utils/preferences.h"

#include <optional>

namespace tavik {

PermisosService::PermisosService(Preferences *prefs, QObject *parent) : QObject(parent), m_prefs(prefs) {}

void PermisosService::init()
{
    const auto version = m_prefs ? m_prefs->integer(QStringLiteral("permisosVersion")) : std::optional<qint64>{};
    m_mostrar = version.value_or(0) < 2;
    emit changed();
}

void PermisosService::saltar()
{
    if (m_prefs)
        m_prefs->setInteger(QStringLiteral("permisosVersion"), 2);
    m_mostrar = false;
    emit changed();
}

}  // namespace tavik
