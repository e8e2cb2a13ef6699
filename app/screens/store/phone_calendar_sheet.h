#pragma once

// The body of the phone-calendar sheet: the permission, then the calendars found on the device.

#include "app_export.h"
#include "screens/store/sheet_body.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

namespace tavik {

class AppContext;
class SheetButton;

class TAVIK_APP_EXPORT PhoneCalendarModalContent : public SheetBody {
    Q_OBJECT
public:
    PhoneCalendarModalContent(AppContext &ctx, QWidget *parent = nullptr);
    bool loading() const { return m_loading; }
    bool permitido() const { return m_permitido; }
    QList<QVariantMap> calendarios() const { return m_calendarios; }
    QStringList filas() const;  // the names shown
    SheetButton *permisosButton() const { return m_boton; }
    void check();

Q_SIGNALS:
    void comprobado();

private:
    void mostrar();
    AppContext &m_ctx;
    bool m_loading = true;
    bool m_permitido = false;
    QList<QVariantMap> m_calendarios;
    QWidget *m_estado;
    SheetButton *m_boton = nullptr;
    QStringList m_filas;
};

}  // namespace tavik
