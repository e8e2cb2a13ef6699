#pragma once

// The categories the phone notifications screen lists for a search text: in catalogue order,
// each with the applications whose name contains the text (both in lower case, the text as
// typed, spaces included; the empty text matches every name). Only names are searched, never
// ids or category names; a category left without applications is not listed.

#include "app_export.h"
#include "models/notification_catalog.h"

namespace tavik {

class TAVIK_APP_EXPORT AppNotificationsFilter {
public:
    static QList<NotificationCategory> visible(const NotificationCatalog &catalog, const QString &search);
    // The letter of an application's tile: the first character of its name in upper case
    // (a whole emoji or accented letter), empty when the name is.
    static QString tileLetter(const QString &name);
};

}  // namespace tavik
