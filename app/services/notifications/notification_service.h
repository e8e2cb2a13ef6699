#pragma once

// The owner's choice of phone applications allowed to notify through the robot. It keeps the
// catalogue of known applications (the built-in one until the service's published copy has
// been read, once per run) and the ids of the switched-on applications, stored whole under
// "notif_enabled_apps" after every change. The choice stays on this machine: nothing sends it
// to the service or to the robot.
//
// The stored choice is read in the constructor. A missing key gives the catalogue's defaults
// (stored at once); a stored list, even an empty one, is taken as it is.

#include "app_export.h"
#include "models/notification_catalog.h"

#include <QObject>
#include <QStringList>

#include <chrono>

namespace tavik {

class Preferences;
class TavikHttp;

struct TAVIK_APP_EXPORT NotificationServiceTiming {
    std::chrono::milliseconds catalogBound{5000};  // the whole catalogue request
};

class TAVIK_APP_EXPORT NotificationService : public QObject {
    Q_OBJECT
public:
    static inline const QString kPrefKey = QStringLiteral("notif_enabled_apps");
    static inline const QString kCatalogPath = QStringLiteral("/api/v1/notifications/catalog");

    // Reads the stored choice and starts the one catalogue request (when `http` is given).
    // Nothing is owned; both collaborators must outlive the service. Without `store` the choice
    // lives in memory for the run.
    NotificationService(TavikHttp *http, Preferences *store, NotificationServiceTiming timing = {},
                        QObject *parent = nullptr);
    ~NotificationService() override;

    const NotificationCatalog &catalogo() const { return _catalogo; }
    // The switched-on ids in the order they are stored; may hold ids the catalogue lacks.
    const QStringList &activas() const { return _activas; }
    bool isOn(const QString &id) const { return _activas.contains(id); }

    // Switches one application on (appended) or off; stores and notifies.
    void toggleApp(const QString &id, bool on);
    // On: every application of the current catalogue, in catalogue order (ids it lacks are
    // dropped). Off: none. Stores and notifies.
    void setAll(bool on);

Q_SIGNALS:
    void changed();

private:
    void _fetchCatalog();
    void _saveEnabledApps();

    TavikHttp *_http;
    Preferences *_store;
    NotificationServiceTiming _timing;
    NotificationCatalog _catalogo;
    QStringList _activas;
};

}  // namespace tavik
