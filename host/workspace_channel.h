#pragma once

// The host side of the channel "tavik/workspace": what the app asks of the computer itself
// (folder icon, sidebar pin, reveal, open, trash, pick files, scripts, media keys, permission
// probes, audio state). The argument rules and answers are shared here; the facilities come from
// a HostPlatform.
//
// Every argument is read from a map of plain values; anything else counts as an empty map, and a
// key holding another type than expected counts as absent. Only "runAppleScript" answers with
// errors; every other method answers a plain value, also when it fails. Unknown method names
// (compared case-sensitively) get the not-implemented answer. Answers reach the caller on a later
// turn of the event loop; nothing here blocks.

#include "engine/method_channel.h"
#include "host/audio_classifier.h"
#include "host/platform/host_platform.h"

#include <QObject>
#include <QVariant>

namespace tavik {

class WorkspaceChannel : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceChannel(HostPlatform &platform, QObject *parent = nullptr);

    // Serves "tavik/workspace" on the registry (replacing any handler it had).
    void registerOn(engine::ChannelRegistry *registry);

    // Answers one call through `reply`, exactly once.
    void handle(const QString &method, const QVariant &arguments, const engine::ReplyCallback &reply);

private:
    using Method = void (WorkspaceChannel::*)(const QVariantMap &, const engine::ReplyCallback &);
    struct Entry {
        const char *name;
        Method method;
        // What the method answers when something unexpected goes wrong inside it.
        engine::MethodReply (*failure)();
    };
    static const Entry *find(const QString &name);
    static const Entry kMethods[];

    void setFolderIcon(const QVariantMap &args, const engine::ReplyCallback &reply);
    void addToSidebar(const QVariantMap &args, const engine::ReplyCallback &reply);
    void reveal(const QVariantMap &args, const engine::ReplyCallback &reply);
    void openPath(const QVariantMap &args, const engine::ReplyCallback &reply);
    void openUrl(const QVariantMap &args, const engine::ReplyCallback &reply);
    void trash(const QVariantMap &args, const engine::ReplyCallback &reply);
    void pickFiles(const QVariantMap &args, const engine::ReplyCallback &reply);
    void runAppleScript(const QVariantMap &args, const engine::ReplyCallback &reply);
    void mediaKey(const QVariantMap &args, const engine::ReplyCallback &reply);
    void accesibilidad(const QVariantMap &args, const engine::ReplyCallback &reply);
    void automatizacionEstado(const QVariantMap &args, const engine::ReplyCallback &reply);
    void appCorriendo(const QVariantMap &args, const engine::ReplyCallback &reply);
    void audioSonando(const QVariantMap &args, const engine::ReplyCallback &reply);
    void audioEstado(const QVariantMap &args, const engine::ReplyCallback &reply);

    HostPlatform &m_platform;
    AudioClassifier m_audio;
};

}  // namespace tavik
