/*
 * Reads a catalogue of apps grouped in categories and answers questions about their ids. The text
 * in kBuiltIn and a document passed in by a caller take the same path: the catalogue reader calls
 * the category reader, which calls the application reader, and an exception thrown deep inside
 * ends the whole read. The id lists walk categories and then apps in document order, so reordering
 * the JSON reorders their results. The one piece of shared state is the parsed catalogue held
 * inside builtIn.
 */
#include "models/notification_catalog.h"

#include "utils/json.h"

#include <QSet>

namespace tavik {

namespace {

// Every entry of a list member must be an object.
template<typename Record, typename Read>
QList<Record> strictObjectsOf(const Json &object, const char *key, Read read)
{
    // Entries are tested before read sees them, so the error can name the list: a number inside
    // "apps" reports "apps" and the type found. One bad entry also discards those already read,
    // because out is local and the exception leaves the function.
    QList<Record> out;
    for (const Json &item : json::list(object, key)) {
        if (!item.is_object())
            throw ReadError(std::string("\"") + key + "\" holds " + item.type_name() + ", expected objects");
        out.append(read(item));
    }
    return out;
}

// The catalogue as the app ships it, in the document form the service publishes.
constexpr char kBuiltIn[] = R"json({
  "version": 1,
  "categories": [
    {"id": "comunicacion", "name": "💬 Comunicación y Chat", "apps": [
      {"id": "whatsapp", "name": "WhatsApp", "android": "com.whatsapp", "ios": "net.whatsapp.WhatsApp", "default": true},
      {"id": "telegram", "name": "Telegram", "android": "org.telegram.messenger", "ios": "ph.telegra.TelegraPh", "default": false},
      {"id": "messenger", "name": "Messenger", "android": "com.facebook.orca", "ios": "com.facebook.Messenger", "default": false},
      {"id": "signal", "name": "Signal", "android": "org.thoughtcrime.securesms", "ios": "org.whispersystems.signal", "default": false},
      {"id": "discord", "name": "Discord", "android": "com.discord", "ios": "com.hammerandchisel.discord", "default": false}
    ]},
    {"id": "mail", "name": "📧 Correo Electrónico", "apps": [
      {"id": "gmail", "name": "Gmail", "android": "com.google.android.gm", "ios": "com.google.Gmail", "default": false},
      {"id": "outlook", "name": "Outlook", "android": "com.microsoft.office.outlook", "ios": "com.microsoft.Office.Outlook", "default": false},
      {"id": "apple_mail", "name": "Apple Mail", "android": "", "ios": "com.apple.mobilemail", "default": false}
    ]},
    {"id": "trabajo", "name": "💼 Trabajo y Productividad", "apps": [
      {"id": "slack", "name": "Slack", "android": "com.Slack", "ios": "com.tinyspeck.chatlyio", "default": false},
      {"id": "jira", "name": "Jira / Atlassian", "android": "com.atlassian.android.jira.core", "ios": "com.atlassian.Jira", "default": false},
      {"id": "teams", "name": "Microsoft Teams", "android": "com.microsoft.teams", "ios": "com.microsoft.skype.teams", "default": false},
      {"id": "zoom", "name": "Zoom", "android": "us.zoom.videomeetings", "ios": "us.zoom.videomeetings", "default": false},
      {"id": "notion", "name": "Notion", "android": "notion.id", "ios": "notion.id", "default": false},
      {"id": "linear", "name": "Linear", "android": "", "ios": "com.linear.Linear", "default": false}
    ]},
    {"id": "social", "name": "📱 Redes Sociales", "apps": [
      {"id": "instagram", "name": "Instagram", "android": "com.instagram.android", "ios": "com.burbn.instagram", "default": false},
      {"id": "x", "name": "X (Twitter)", "android": "com.twitter.android", "ios": "com.atebits.Tweetie2", "default": false},
      {"id": "linkedin", "name": "LinkedIn", "android": "com.linkedin.android", "ios": "com.linkedin.LinkedIn", "default": false},
      {"id": "tiktok", "name": "TikTok", "android": "com.zhiliaoapp.musically", "ios": "com.zhiliaoapp.musically", "default": false}
    ]},
    {"id": "utilidades", "name": "⚙️ Utilidades y Sistema", "apps": [
      {"id": "phone", "name": "Llamadas Entrantes", "android": "com.android.phone", "ios": "com.apple.mobilephone", "default": true},
      {"id": "sms", "name": "Mensajes SMS", "android": "com.google.android.apps.messaging", "ios": "com.apple.MobileSMS", "default": true},
      {"id": "reminders", "name": "Recordatorios", "android": "com.google.android.keep", "ios": "com.apple.reminders", "default": false},
      {"id": "uber", "name": "Uber", "android": "com.ubercab", "ios": "com.ubercab.UberClient", "default": false},
      {"id": "rappi", "name": "Rappi", "android": "com.grability.rappi", "ios": "com.grability.Rappi", "default": false}
    ]},
    {"id": "gaming", "name": "🎮 Gaming", "apps": [
      {"id": "steam", "name": "Steam", "android": "com.valvesoftware.android.steam.community", "ios": "com.valvesoftware.Steam", "default": false},
      {"id": "playstation", "name": "PlayStation", "android": "com.scee.psxandroid", "ios": "com.scee.psapp", "default": false},
      {"id": "xbox", "name": "Xbox", "android": "com.microsoft.xboxone.smartglass", "ios": "com.microsoft.smartglass", "default": false},
      {"id": "twitch", "name": "Twitch", "android": "tv.twitch.android.app", "ios": "tv.twitch", "default": false}
    ]}
  ]
})json";

}  // namespace

AppNotificationItem AppNotificationItem::fromJson(const Json &object)
{
    json::requireObject(object, "application");
    AppNotificationItem a;
    a.id = json::text(object, "id");
    a.name = json::text(object, "name");
    a.android = json::text(object, "android");
    a.ios = json::text(object, "ios");
    // "default" is a C++ keyword, so the member needs another name. defaultEnabledIds depends on
    // this flag; allIds ignores it.
    a.byDefault = json::flag(object, "default", false);
    return a;
}

NotificationCategory NotificationCategory::fromJson(const Json &object)
{
    json::requireObject(object, "category");
    NotificationCategory c;
    c.id = json::text(object, "id");
    c.name = json::text(object, "name");
    // The record type must be spelled out: it appears only in the template's return type, so the
    // compiler cannot deduce it from the arguments.
    c.apps = strictObjectsOf<AppNotificationItem>(object, "apps", &AppNotificationItem::fromJson);
    return c;
}

NotificationCatalog NotificationCatalog::fromJson(const Json &object)
{
    json::requireObject(object, "catalogue");
    NotificationCatalog c;
    // Nothing here branches on the version; a document with another number is read by the same
    // rules.
    c.version = json::whole(object, "version", 1);
    c.categories = strictObjectsOf<NotificationCategory>(object, "categories", &NotificationCategory::fromJson);
    return c;
}

QByteArray NotificationCatalog::builtInJson()
{
    // Copies the text up to its terminating zero, so a caller may change the returned bytes
    // without touching kBuiltIn.
    return QByteArray(kBuiltIn);
}

NotificationCatalog NotificationCatalog::builtIn()
{
    // Parsed on the first call and kept until the program ends; C++ runs this initialisation once
    // even when threads race. If parsing throws, the object stays uninitialised and the next call
    // tries again, so a mistake in kBuiltIn shows at run time, not when building. Callers get a
    // copy and cannot alter the shared object.
    static const NotificationCatalog catalog = fromJson(json::parseObject(builtInJson()));
    return catalog;
}

QStringList NotificationCatalog::defaultEnabledIds() const
{
    QStringList out;
    QSet<QString> seen;
    // Only listed ids enter seen, so an id that is off in one category and on in a later one is
    // still listed, at the later place. The built-in text gives whatsapp, phone, sms.
    for (const auto &category : categories)
        for (const auto &app : category.apps)
            if (app.byDefault && !seen.contains(app.id)) {
                seen.insert(app.id);
                out.append(app.id);
            }
    return out;
}

// A repeated id keeps its first place. The set answers quickly whether an id was met; the list
// holds the order, which a QSet does not keep.
QStringList NotificationCatalog::allIds() const
{
    QStringList out;
    QSet<QString> seen;
    for (const auto &category : categories)
        for (const auto &app : category.apps)
            if (!seen.contains(app.id)) {
                seen.insert(app.id);
                out.append(app.id);
            }
    return out;
}

// Counts entries, not distinct ids: an app listed in two categories adds 2 here but one id to
// allIds. For the built-in text, 5 + 3 + 6 + 4 + 5 + 4 = 27, and both agree.
int NotificationCatalog::appCount() const
{
    int n = 0;
    for (const auto &category : categories)
        n += int(category.apps.size());
    return n;
}

}  // namespace tavik
