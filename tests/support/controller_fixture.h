#pragma once

// A TavikController wired like the app's, against test doubles: the fake service (real HTTP on
// 127.0.0.1), a preferences file in a temporary folder, the pairing client over a fake secret
// store, and a recording device link. Short durations so that tests run fast.
//
//   ControllerFixture f;                                   // fake service started
//   f.prefs->setString(u"robotDeviceId"_s, u"tavik-0a1b2c"_s);  // seed before creating
//   f.service.setJson("GET", u"/device/config"_s, Json{{"ok", true}, {"city", "Bogotá"}});
//   QVERIFY(f.start());                                    // built, preferences loaded
//   f.device.emitStatus(DeviceStatus{.conn = ConnState::connected, .deviceId = u"tavik-0a1b2c"_s});
//   QTRY_COMPARE(f.requests("GET", u"/reminders"_s).size(), 1);
//   QTRY_COMPARE(f.finishedCount(u"/reminders"_s), 1);     // its answer has been handled
//
// f.timing holds the controller's durations (short by default; change before create()).
// Large answers are read on the test's thread as they arrive (setLanzarLectura to change that).
// f.device records what the controller asks of the link (commands, settings, link starts).
// LogCapture collects the "tavik_controller: " lines.
// Create a TestEnv (test_env.h) in the test first when the code under test touches home paths.

#include "services/controller/tavik_controller.h"
#include "services/http/tavik_http.h"
#include "services/pairing/vinculo.h"
#include "tests/support/fake_secret_store.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_tavik_device.h"
#include "tests/support/temp_preferences.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <memory>

namespace tavik::testing {

// Records the debug lines written while it lives (and still passes them on).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    // The lines that begin with `prefix`.
    QStringList startingWith(const QString &prefix) const;
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

class ControllerFixture {
public:
    // Starts the fake service; the controller is built by create() or start().
    explicit ControllerFixture(const QString &linkRobotId = {});
    ~ControllerFixture();
    ControllerFixture(const ControllerFixture &) = delete;
    ControllerFixture &operator=(const ControllerFixture &) = delete;

    // Builds the controller (loading starts on the next turn of the event loop).
    tavik::TavikController &create();
    // create(), then runs the event loop until the preferences are loaded. False on time-out
    // or when the fake service could not listen.
    bool start(int timeoutMs = 5000);
    // Runs the event loop until the controller's preferences are loaded.
    bool waitLoaded(int timeoutMs = 5000);

    tavik::TavikController *operator->() { return controller.get(); }
    tavik::TavikController &ctl() { return *controller; }

    // The recorded requests to a path whose method is `method`.
    QList<RecordedRequest> requests(const QByteArray &method, const QString &path) const;
    // How many requests to `path` have ended on the app's side (answered, failed or timed out);
    // the controller's handling of each answer has run by the time it is counted.
    int finishedCount(const QString &path) const { return m_finished.value(path); }
    // The decoded JSON body of a recorded request (null when it is not JSON).
    static tavik::Json bodyOf(const RecordedRequest &request);

    // Durations used by create(); change before creating.
    tavik::TavikControllerTiming timing{std::chrono::milliseconds(20), std::chrono::milliseconds(1500)};

    FakeService service;
    TempPreferences prefs;
    FakeSecretStore secrets;
    std::unique_ptr<tavik::TavikHttp> http;
    std::unique_ptr<tavik::Vinculo> vinculo;
    FakeTavikDevice device;
    std::unique_ptr<tavik::TavikController> controller;

private:
    bool m_started = false;
    QHash<QString, int> m_finished;
};

}  // namespace tavik::testing
