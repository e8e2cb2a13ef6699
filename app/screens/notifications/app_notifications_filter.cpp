/*
 * Both functions work on copies and leave the catalogue and the names as they were; the screen
 * uses one to fill its list and the other for each row's tile.
 */
#include "screens/notifications/app_notifications_filter.h"

#include <QTextBoundaryFinder>

namespace tavik {

QList<NotificationCategory> AppNotificationsFilter::visible(const NotificationCatalog &catalog, const QString &search)
{
    const QString needle = search.toLower();
    QList<NotificationCategory> out;
    for (const NotificationCategory &category : catalog.categories) {
        // Copying the whole category and then emptying its applications keeps its other fields for
        // the result.
        NotificationCategory shown = category;
        shown.apps.clear();
        for (const AppNotificationItem &app : category.apps)
            if (app.name.toLower().contains(needle))
                shown.apps.append(app);
        if (!shown.apps.isEmpty())
            out.append(shown);
    }
    return out;
}

QString AppNotificationsFilter::tileLetter(const QString &name)
{
    if (name.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    // A boundary that is not past the start falls back to one code unit.
    return name.left(end > 0 ? end : 1).toUpper();
}

}  // namespace tavik
