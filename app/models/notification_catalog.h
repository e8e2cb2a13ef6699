#pragma once

// The catalogue of phone applications that may notify through the robot: categories of
// applications in the order the service publishes them. The same reader serves the published
// document and the one built into the app.
//
// Reading is strict about types: a missing key or null gives the default, any other type where
// text, a flag, a whole number, a list or an object is expected throws ReadError, which rejects
// the whole document. Unknown keys are ignored; order is kept everywhere.

#include "app_export.h"
#include "utils/json_fwd.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavik {

struct TAVIK_APP_EXPORT AppNotificationItem {
    QString id;         // the value kept in the set of switched-on applications
    QString name;       // shown to the owner
    QString android;    // package identifier on Android (kept, never read here)
    QString ios;        // bundle identifier on iOS (kept, never read here)
    bool byDefault = false;  // "default": on while the owner has not chosen

    static AppNotificationItem fromJson(const Json &object);
    bool operator==(const AppNotificationItem &) const = default;
};

struct TAVIK_APP_EXPORT NotificationCategory {
    QString id;
    QString name;  // shown to the owner (may start with an emoji)
    QList<AppNotificationItem> apps;

    static NotificationCategory fromJson(const Json &object);
    bool operator==(const NotificationCategory &) const = default;
};

struct TAVIK_APP_EXPORT NotificationCatalog {
    qint64 version = 1;
    QList<NotificationCategory> categories;

    static NotificationCatalog fromJson(const Json &object);
    // The catalogue that ships with the app (version 1, six categories, 27 applications).
    static NotificationCatalog builtIn();
    // The JSON text builtIn() is read from.
    static QByteArray builtInJson();

    // Ids of the applications that are on by default, in catalogue order, without repeats.
    QStringList defaultEnabledIds() const;
    // Ids of every application, in catalogue order, without repeats.
    QStringList allIds() const;
    int appCount() const;

    bool operator==(const NotificationCatalog &) const = default;
};

}  // namespace tavik
