/*
 * Answers desktop requests without touching the desktop. The overrides here first note their name
 * and argument in `calls`; the direct ones then return a field, while those with a callback copy
 * the field at once and hand delivery to later(). A test must therefore set an answer before the
 * call and turn the event loop before expecting the callback. The file picker can instead stay
 * open until finishPick() closes it.
 */
#include "tests/support/fake_host_platform.h"

#include <QMetaObject>
#include <QPointer>

namespace tavik::testing {

using namespace tavik;

QStringList FakeHostPlatform::callNames() const
{
    QStringList names;
    for (const Call &call : calls)
        names.append(call.what);
    return names;
}

// Queued on the anchor, not on the context, so a null context still gets its answer and pending
// work is dropped when this object is destroyed.
void FakeHostPlatform::later(QObject *context, std::function<void()> work)
{
    QPointer<QObject> guard(context);
    // A null guard alone cannot tell a context that was never given from one destroyed since,
    // hence the separate flag.
    const bool hasContext = context != nullptr;
    QMetaObject::invokeMethod(
        &m_anchor,
        [guard, hasContext, work = std::move(work)]() {
            if (hasContext && guard.isNull())
                return;
            work();
        },
        Qt::QueuedConnection);
}

void FakeHostPlatform::finishPick(const QStringList &paths)
{
    // Taken out and cleared before the call, so that a callback which opens another picker does
    // not have the new one wiped. With no picker open, nothing happens.
    auto done = std::move(m_openPick);
    m_openPick = nullptr;
    if (done)
        done(paths);
}

bool FakeHostPlatform::setFolderIcon(const QString &path)
{
    calls.append({QStringLiteral("setFolderIcon"), path});
    return folderIconAnswer;
}

void FakeHostPlatform::addToSidebar(const QString &path, QObject *context, std::function<void(SidebarResult)> done)
{
    calls.append({QStringLiteral("addToSidebar"), path});
    later(context, [done, answer = sidebarAnswer]() { done(answer); });
}

void FakeHostPlatform::reveal(const QString &path)
{
    calls.append({QStringLiteral("reveal"), path});
}

bool FakeHostPlatform::openPath(const QString &path)
{
    calls.append({QStringLiteral("openPath"), path});
    return openPathAnswer;
}

bool FakeHostPlatform::openUrl(const QUrl &url)
{
    // Recorded in Qt's readable form, where %20 shows as a space, so compare with toString() and
    // not with the encoded URL.
    calls.append({QStringLiteral("openUrl"), url.toString()});
    return openUrlAnswer;
}

bool FakeHostPlatform::trash(const QString &path)
{
    calls.append({QStringLiteral("trash"), path});
    return trashAnswer;
}

void FakeHostPlatform::pickFiles(bool multiple, QObject *context, std::function<void(const QStringList &)> done)
{
    calls.append({QStringLiteral("pickFiles"), multiple});
    // Unset means still open; an empty list is a real answer, with no files chosen.
    if (!pickAnswer) {
        QPointer<QObject> guard(context);
        // finishPick() runs this directly, without the queue. Opening a second picker before then
        // replaces the first, whose callback is never called.
        m_openPick = [guard, done](const QStringList &paths) {
            if (!guard.isNull())
                done(paths);
        };
        return;
    }
    later(context, [done, answer = *pickAnswer]() { done(answer); });
}

void FakeHostPlatform::runScript(const QString &source, QObject *context, std::function<void(const ScriptResult &)> done)
{
    calls.append({QStringLiteral("runScript"), source});
    later(context, [done, answer = scriptAnswer]() { done(answer); });
}

bool FakeHostPlatform::accessibilityTrusted(bool prompt)
{
    calls.append({QStringLiteral("accessibilityTrusted"), prompt});
    return trusted;
}

void FakeHostPlatform::postMediaKey(int key, QObject *context, std::function<void(bool)> done)
{
    calls.append({QStringLiteral("postMediaKey"), key});
    later(context, [done, answer = mediaKeyAnswer]() { done(answer); });
}

qint64 FakeHostPlatform::automationStatus(const QString &bundle)
{
    calls.append({QStringLiteral("automationStatus"), bundle});
    return automationAnswer;
}

bool FakeHostPlatform::appRunning(const QString &bundle)
{
    calls.append({QStringLiteral("appRunning"), bundle});
    return appRunningAnswer;
}

void FakeHostPlatform::readAudio(QObject *context, std::function<void(const std::optional<AudioSnapshot> &)> done)
{
    calls.append({QStringLiteral("readAudio"), {}});
    later(context, [done, answer = audio]() { done(answer); });
}

void FakeHostPlatform::windowTitle(qint64 pid, const AudioApp &app, QObject *context,
                                   std::function<void(const std::optional<QString> &)> done)
{
    // Both values share one argument as a list. The pid is only recorded; the title is looked up
    // by application id.
    calls.append({QStringLiteral("windowTitle"), QVariantList{pid, app.id}});
    const auto it = titles.constFind(app.id);
    // An unknown id gives nothing, whereas an id mapped to an empty text gives an empty title.
    const std::optional<QString> answer = it == titles.constEnd() ? std::nullopt : std::optional<QString>(*it);
    later(context, [done, answer]() { done(answer); });
}

}  // namespace tavik::testing
