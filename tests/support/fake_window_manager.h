#pragma once

// A WindowManager for tests: records every call as one line ("setBounds 100,0 560x430",
// "setAlwaysOnTop 1", ...) and keeps the state those calls give (frame, visibility, flags).
// failOn(call) makes that call throw, as a window step that failed.

#include "engine/window_manager.h"

#include <QRect>
#include <QStringList>

namespace tavik::testing {

class FakeWindowManager : public engine::WindowManager {
    Q_OBJECT
public:
    using engine::WindowManager::WindowManager;

    void show() override;
    void hide() override;
    void focus() override;
    bool isVisible() const override;
    bool isMinimized() const override;
    void restore() override;
    void setAlwaysOnTop(bool onTop) override;
    void setTitleBarHidden(bool hidden) override;
    void setResizable(bool resizable) override;
    QRect bounds() const override;
    void setBounds(const QRect &frame) override;
    QRect visibleAreaUnderPointer() const override;

    QStringList calls;
    QRect frame{100, 120, 1000, 700};
    bool visible = true;
    bool minimized = false;
    bool onTop = false;
    bool titleBarHidden = false;
    bool resizable = true;
    bool focused = false;
    QRect area{0, 25, 1440, 875};
    QString failing;  // a call name that throws

    void failOn(const QString &call) { failing = call; }

private:
    void record(const QString &call, const QString &args = {});
};

}  // namespace tavik::testing
