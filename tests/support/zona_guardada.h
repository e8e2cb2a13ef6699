#pragma once

// The process's TZ as it was when this was made, put back (and read again by the C library) when
// it goes: for tests that set zones of their own.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace tavik::testing {

class ZonaGuardada {
public:
    ZonaGuardada() : m_habia(qEnvironmentVariableIsSet("TZ")), m_valor(qgetenv("TZ")) {}
    ~ZonaGuardada()
    {
        if (m_habia)
            qputenv("TZ", m_valor);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZonaGuardada(const ZonaGuardada &) = delete;
    ZonaGuardada &operator=(const ZonaGuardada &) = delete;

private:
    bool m_habia;
    QByteArray m_valor;
};

}  // namespace tavik::testing
