#pragma once

// The macOS privacy permissions the orders need: probed without asking, asked when the owner
// chooses, remembered. mostrar() tells the root view to show the permissions screen.

#include "app_export.h"

#include <QObject>

namespace tavik {

class Preferences;

class TAVIK_APP_EXPORT PermisosService : public QObject {
    Q_OBJECT
public:
    explicit PermisosService(Preferences *prefs, QObject *parent = nullptr);

    // Reads the stored state; the permissions screen shows until it has been completed once.
    void init();
    bool mostrar() const { return m_mostrar; }
    // Completes the permissions screen without asking.
    void saltar();

signals:
    void changed();

private:
    Preferences *m_prefs;
    bool m_mostrar = true;
};

}  // namespace tavik
