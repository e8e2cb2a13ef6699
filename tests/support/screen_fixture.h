#pragma once

// The context a screen receives, wired over the controller fixture: the controller, the pairing
// client, the service client and the preferences of ControllerFixture, the fake device link,
// and a URL launcher that records what it was asked to open.
//
//   ScreenFixture s;
//   QVERIFY(s.start());                       // controller built and loaded
//   DesktopShell shell(s.ctx);
//   s.f.device.emitStatus(DeviceStatus{.conn = ConnState::connected});

#include "app_context.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/fake_url_launcher.h"

namespace tavik::testing {

class ScreenFixture {
public:
    ScreenFixture()
    {
        ctx.prefs = &f.prefs.prefs();
        ctx.http = f.http.get();
        ctx.vinculo = f.vinculo.get();
        ctx.device = &f.device;
        ctx.urls = &urls;
    }

    // Builds and loads the controller (ControllerFixture::start) and puts it in the context.
    bool start(int timeoutMs = 5000)
    {
        const bool ok = f.start(timeoutMs);
        ctx.controller = f.controller.get();
        return ok;
    }

    ControllerFixture f;
    FakeUrlLauncher urls;
    tavik::AppContext ctx;
};

}  // namespace tavik::testing
