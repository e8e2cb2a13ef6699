/*
 * Turns named calls from the app into calls on a HostPlatform and sends the results back through
 * the reply callback. registerOn() installs a handler that passes calls to handle(), which looks
 * the name up in kMethods and runs the member function found there with the arguments as a map.
 * The small readers at the top pull typed values out of that map, and the methods decide what a
 * missing one means. Some methods reply before they return, others from a callback given to the
 * platform, which is why those callbacks hold their own copy of `reply`.
 */
#include "host/workspace_channel.h"

#include "engine/host_context.h"
#include "utils/unhandled.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <limits>
#include <memory>

namespace tavik {

using engine::MethodReply;
using engine::ReplyCallback;

namespace {

// A call with no arguments or with a bare string takes the same path as a map without the expected
// keys, so the methods need no separate check for it.
QVariantMap argumentsOf(const QVariant &arguments)
{
    return arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap();
}

// The stored type must equal one of `types`; no conversion is tried, although QVariant could do
// it. A string "5" under a key read as an integer yields nullopt, not 5.
std::optional<QVariant> valueOf(const QVariantMap &args, const char *key, std::initializer_list<int> types)
{
    const auto it = args.constFind(QString::fromLatin1(key));
    if (it == args.constEnd())
        return std::nullopt;
    for (int type : types) {
        if (it->typeId() == type)
            return *it;
    }
    return std::nullopt;
}

std::optional<QString> textArg(const QVariantMap &args, const char *key)
{
    const auto value = valueOf(args, key, {QMetaType::QString});
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

// A number 1 does not count as true: it reads as absent, and the caller's value_or default
// applies.
std::optional<bool> flagArg(const QVariantMap &args, const char *key)
{
    const auto value = valueOf(args, key, {QMetaType::Bool});
    return value ? std::optional<bool>(value->toBool()) : std::nullopt;
}

// Accepts both integer widths and widens to qint64. A double such as 3.0 is in neither and reads
// as absent.
std::optional<qint64> integerArg(const QVariantMap &args, const char *key)
{
    const auto value = valueOf(args, key, {QMetaType::LongLong, QMetaType::Int});
    return value ? std::optional<qint64>(value->toLongLong()) : std::nullopt;
}

// Error leaves the switch to share the final return, which also catches a value outside the
// enumerators. With no default label, a compiler can warn when a new enumerator is not handled
// here.
QString sidebarText(SidebarResult result)
{
    switch (result) {
    case SidebarResult::Ok:
        return QStringLiteral("ok");
    case SidebarResult::Permiso:
        return QStringLiteral("permiso");
    case SidebarResult::Error:
        break;
    }
    return QStringLiteral("error");
}

const QString kScriptErrorMessage = QStringLiteral("error de AppleScript");

// The number goes into the code: 42 gives "applescript:42", a missing one "applescript:-1". Number
// and message fall back independently, so an error without a message still keeps its number.
MethodReply scriptError(std::optional<qint64> number, const std::optional<QString> &message)
{
    return MethodReply::error(QStringLiteral("applescript:") + QString::number(number.value_or(-1)),
                              message.value_or(kScriptErrorMessage));
}

// The functions from here to nothingPlaying() build the fallback answers for kMethods. Each should
// stay the kind of value its method normally answers, so that the app can read a failure the way
// it reads a result.
MethodReply falseReply() { return MethodReply::success(false); }
MethodReply sidebarFailure() { return MethodReply::success(QStringLiteral("error")); }
MethodReply noFiles() { return MethodReply::success(QStringList()); }
MethodReply scriptFailure() { return scriptError(std::nullopt, std::nullopt); }
// The status the app reads as "the system would have to ask".
MethodReply unknownAutomation() { return MethodReply::success(qint64(-1744)); }
// Also the ordinary answer of audioEstado() when there is no snapshot, not just its fallback after
// an exception.
MethodReply nothingPlaying() { return MethodReply::success(AudioClassifier::nadaSonando().toMap()); }

}  // namespace

// A method can be called by the app only if it has a row here: the name on the channel, the member
// function, and the function that builds its answer after an exception. That last one is a
// pointer, so the answer is built only when needed.
const WorkspaceChannel::Entry WorkspaceChannel::kMethods[] = {
    {"setFolderIcon", &WorkspaceChannel::setFolderIcon, falseReply},
    {"addToSidebar", &WorkspaceChannel::addToSidebar, sidebarFailure},
    {"reveal", &WorkspaceChannel::reveal, falseReply},
    {"openPath", &WorkspaceChannel::openPath, falseReply},
    {"openUrl", &WorkspaceChannel::openUrl, falseReply},
    {"trash", &WorkspaceChannel::trash, falseReply},
    {"pickFiles", &WorkspaceChannel::pickFiles, noFiles},
    {"runAppleScript", &WorkspaceChannel::runAppleScript, scriptFailure},
    {"mediaKey", &WorkspaceChannel::mediaKey, falseReply},
    {"accesibilidad", &WorkspaceChannel::accesibilidad, falseReply},
    {"automatizacionEstado", &WorkspaceChannel::automatizacionEstado, unknownAutomation},
    {"appCorriendo", &WorkspaceChannel::appCorriendo, falseReply},
    {"audioSonando", &WorkspaceChannel::audioSonando, falseReply},
    {"audioEstado", &WorkspaceChannel::audioEstado, nothingPlaying},
};

WorkspaceChannel::WorkspaceChannel(HostPlatform &platform, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
{
}

// The handler holds a QPointer and not `this`, because the registry may still call it after this
// object is destroyed. Such a call then gets the not-implemented answer instead of reaching a dead
// object.
void WorkspaceChannel::registerOn(engine::ChannelRegistry *registry)
{
    const engine::MethodChannel channel(engine::kWorkspaceChannel, registry);
    QPointer<WorkspaceChannel> self(this);
    channel.setMethodCallHandler([self](const QString &method, const QVariant &arguments, ReplyCallback reply) {
        if (self.isNull()) {
            reply(MethodReply::notImplemented());
            return;
        }
        self->handle(method, arguments, reply);
    });
}

// Compares from the top of the table and returns the first match, or nullptr for a name without a
// row. The pointer refers to the static table, so it stays valid.
const WorkspaceChannel::Entry *WorkspaceChannel::find(const QString &name)
{
    for (const Entry &entry : kMethods) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

// The try block covers only what runs before the method returns. A callback that the platform runs
// later is outside it, which is why audioEstado() has a try block of its own.
void WorkspaceChannel::handle(const QString &method, const QVariant &arguments, const ReplyCallback &reply)
{
    const Entry *entry = find(method);
    if (!entry) {
        reply(MethodReply::notImplemented());
        return;
    }
    // Nothing may escape into the event loop, and the caller always gets its answer.
    try {
        (this->*entry->method)(argumentsOf(arguments), reply);
    } catch (const std::exception &e) {
        reportUnhandled(e);
        reply(entry->failure());
    } catch (...) {
        // Something thrown that is not a std::exception carries no text to report, so the method
        // name is logged to show where it came from.
        reportUnhandled(QStringLiteral("unknown error in ") + method);
        reply(entry->failure());
    }
}

void WorkspaceChannel::setFolderIcon(const QVariantMap &args, const ReplyCallback &reply)
{
    const auto path = textArg(args, "path");
    // An absent, empty or nonexistent path is answered here, before the platform is asked.
    if (!path || !QFileInfo::exists(*path)) {
        reply(MethodReply::success(false));
        return;
    }
    reply(MethodReply::success(m_platform.setFolderIcon(*path)));
}

void WorkspaceChannel::addToSidebar(const QVariantMap &args, const ReplyCallback &reply)
{
    const auto path = textArg(args, "path");
    if (!path || !QFileInfo::exists(*path)) {
        reply(MethodReply::success(sidebarText(SidebarResult::Error)));
        return;
    }
    // The outcome may need time, so the answer is sent from the callback. It captures only `reply`
    // and needs nothing from this object when it runs.
    m_platform.addToSidebar(*path, this, [reply](SidebarResult result) {
        reply(MethodReply::success(sidebarText(result)));
    });
}

void WorkspaceChannel::reveal(const QVariantMap &args, const ReplyCallback &reply)
{
    // The path is not checked: showing where a missing item would be is still an answer.
    const auto path = textArg(args, "path");
    if (!path || path->isEmpty()) {
        reply(MethodReply::success(false));
        return;
    }
    m_platform.reveal(*path);
    // The platform call returns no result here, so true means that the request was passed on, not
    // that the item was shown.
    reply(MethodReply::success(true));
}

void WorkspaceChannel::openPath(const QVariantMap &args, const ReplyCallback &reply)
{
    const auto path = textArg(args, "path");
    // The order of the conditions matters: the optional is tested before it is dereferenced, and
    // the platform is asked only for a path that is not empty.
    reply(MethodReply::success(path && !path->isEmpty() && m_platform.openPath(*path)));
}

void WorkspaceChannel::openUrl(const QVariantMap &args, const ReplyCallback &reply)
{
    const auto text = textArg(args, "url");
    if (!text) {
        reply(MethodReply::success(false));
        return;
    }
    const QUrl url(*text, QUrl::StrictMode);
    // A scheme is required on top of validity, since "example.com/a" parses as a valid relative
    // URL. It has no scheme and is answered with false.
    if (!url.isValid() || url.scheme().isEmpty()) {
        reply(MethodReply::success(false));
        return;
    }
    reply(MethodReply::success(m_platform.openUrl(url)));
}

void WorkspaceChannel::trash(const QVariantMap &args, const ReplyCallback &reply)
{
    const auto path = textArg(args, "path");
    reply(MethodReply::success(path && !path->isEmpty() && m_platform.trash(*path)));
}

void WorkspaceChannel::pickFiles(const QVariantMap &args, const ReplyCallback &reply)
{
    // Several files may be picked unless the app sends a real false for "multiple".
    const bool multiple = flagArg(args, "multiple").value_or(true);
    m_platform.pickFiles(multiple, this, [reply](const QStringList &paths) {
        reply(MethodReply::success(paths));
    });
}

void WorkspaceChannel::runAppleScript(const QVariantMap &args, const ReplyCallback &reply)
{
    const auto source = textArg(args, "source");
    if (!source) {
        // A missing source gets its own code, "args", so the app can tell a badly formed call from
        // a script that failed.
        reply(MethodReply::error(QStringLiteral("args"), QStringLiteral("falta source")));
        return;
    }
    m_platform.runScript(*source, this, [reply](const ScriptResult &result) {
        switch (result.kind) {
        case ScriptResult::Kind::Value:
            reply(MethodReply::success(result.value));
            return;
        case ScriptResult::Kind::Error:
            reply(scriptError(result.errorNumber, result.errorMessage));
            return;
        case ScriptResult::Kind::CannotCreate:
            // A script that never ran did not succeed.
            reply(scriptError(std::nullopt, std::nullopt));
            return;
        case ScriptResult::Kind::Unavailable:
            break;
        }
        // Reached for Unavailable: the app gets the same answer as for an unknown method name, not
        // a script error.
        reply(MethodReply::notImplemented());
    });
}

void WorkspaceChannel::mediaKey(const QVariantMap &args, const ReplyCallback &reply)
{
    const auto key = integerArg(args, "key");
    // The range is checked before the narrowing to int below; 2147483648, one above the qint32
    // maximum, is refused instead of turning into another key. The permission check comes last and
    // runs only for a usable key.
    if (!key || *key < std::numeric_limits<qint32>::min() || *key > std::numeric_limits<qint32>::max()
        || !m_platform.accessibilityTrusted(false)) {
        reply(MethodReply::success(false));
        return;
    }
    m_platform.postMediaKey(int(*key), this, [reply](bool posted) { reply(MethodReply::success(posted)); });
}

void WorkspaceChannel::accesibilidad(const QVariantMap &args, const ReplyCallback &reply)
{
    const bool pedir = flagArg(args, "pedir").value_or(false);
    reply(MethodReply::success(m_platform.accessibilityTrusted(pedir)));
}

void WorkspaceChannel::automatizacionEstado(const QVariantMap &args, const ReplyCallback &reply)
{
    // The default replaces only an absent bundle; an empty string that was sent is passed on as it
    // is.
    const QString bundle = textArg(args, "bundle").value_or(QStringLiteral("com.apple.systemevents"));
    reply(MethodReply::success(qint64(m_platform.automationStatus(bundle))));
}

void WorkspaceChannel::appCorriendo(const QVariantMap &args, const ReplyCallback &reply)
{
    // Here an absent bundle becomes an empty one, so both are answered with false without asking
    // the platform.
    const QString bundle = textArg(args, "bundle").value_or(QString());
    reply(MethodReply::success(!bundle.isEmpty() && m_platform.appRunning(bundle)));
}

void WorkspaceChannel::audioSonando(const QVariantMap &, const ReplyCallback &reply)
{
    m_platform.readAudio(this, [reply](const std::optional<AudioSnapshot> &snapshot) {
        // No snapshot counts as nothing playing.
        reply(MethodReply::success(snapshot && AudioClassifier::sonando(*snapshot)));
    });
}

// Works in up to two rounds: read the audio snapshot, then, if browsers are playing and the
// permission is there, their window titles. The channel may be destroyed between rounds, so the
// callbacks test `self` before using m_audio or m_platform.
void WorkspaceChannel::audioEstado(const QVariantMap &, const ReplyCallback &reply)
{
    QPointer<WorkspaceChannel> self(this);
    m_platform.readAudio(this, [self, reply](const std::optional<AudioSnapshot> &snapshot) {
        if (!snapshot || self.isNull()) {
            reply(nothingPlaying());
            return;
        }
        // Shared end of both paths, with or without titles. It catches its own exceptions because
        // it may run long after the try block in handle() was left.
        const auto answer = [self, reply](const AudioSnapshot &shot, const QHash<QString, QString> &titulos) {
            try {
                reply(self.isNull() ? nothingPlaying() : MethodReply::success(self->m_audio.estado(shot, titulos).toMap()));
            } catch (const std::exception &e) {
                reportUnhandled(e);
                reply(nothingPlaying());
            }
        };
        const auto browsers = AudioClassifier::navegadoresPorLeer(*snapshot);
        // Without browsers no title is needed, and without the permission none is requested; the
        // snapshot is then classified with an empty title map.
        if (browsers.isEmpty() || !self->m_platform.accessibilityTrusted(false)) {
            answer(*snapshot, {});
            return;
        }
        // Read every playing browser's window title, then classify once all have answered.
        struct Pending {
            AudioSnapshot snapshot;
            QHash<QString, QString> titulos;
            qsizetype left = 0;
        };
        // Shared by the title callbacks, with its own copy of the snapshot because the referenced
        // one may be gone when they run. The count is complete before the first request, so an
        // early answer cannot finish the round: with two browsers it goes 2, 1, 0 and classifies
        // at 0.
        auto pending = std::make_shared<Pending>(Pending{*snapshot, {}, browsers.size()});
        for (const auto &browser : browsers) {
            const QString id = browser.first;
            const qint64 pid = browser.second;
            self->m_platform.windowTitle(pid, snapshot->apps.value(pid), self,
                                         [pending, id, answer](const std::optional<QString> &title) {
                                             if (title)
                                                 pending->titulos.insert(id, *title);
                                             // Counts down for a missing title too, otherwise one
                                             // browser without a title would hold back the reply
                                             // for good. Each request must therefore call back
                                             // exactly once.
                                             if (--pending->left == 0)
                                                 answer(pending->snapshot, pending->titulos);
                                         });
        }
    });
}

}  // namespace tavik
