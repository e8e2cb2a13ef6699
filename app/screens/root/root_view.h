#pragma once

// The window's content: the screen that RootChoice picks from the controller, the panel mode,
// the permissions flag and the pairing state. It watches those services and switches only when
// the choice's key changes (another kind of screen, or pairing for another robot); a pushed
// status or any other change leaves the current screen as it is. The first screen waits until
// the controller has read the stored robot id and appears without transition; later changes of
// normal screens cross-fade over 450 ms (the old screen goes at once, its last picture fades
// out over the new one and is dropped at the end); panels appear and go without transition. A screen whose factory throws is replaced by
// the error view, and the rest keeps working. Once the results or the delete-choice panel has
// gone and changes have settled, the heap it freed goes back to the system, as when a section
// of the shell is left.

#include "app_context.h"
#include "app_export.h"
#include "screens/root/root_choice.h"
#include "screens/root/root_screens.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;

namespace tavik {

class TAVIK_APP_EXPORT RootView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 450;

    // `context` must outlive the view; its controller, panel, permisos and vinculo are read when
    // present.
    RootView(AppContext &context, RootScreens screens, QWidget *parent = nullptr);

    const RootChoice &choice() const { return m_choice; }
    QWidget *current() const { return m_current; }
    RootInputs inputs() const;
    // What the choice is made from, read from the context's services.
    static RootInputs inputsOf(const AppContext &context);
    // The cross-fade's duration (tests shorten it).
    void setFadeMs(int ms) { m_fadeMs = ms; }
    bool fading() const { return m_overlay != nullptr; }

    // Re-reads the inputs and switches when the choice changed.
    void refresh();

Q_SIGNALS:
    void screenChanged(QWidget *screen);
    // The heap freed by a closed panel went back to the system.
    void memoriaDevuelta();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *build(const RootChoice &choice);
    void mostrar(const RootChoice &choice, bool animate);
    void finishFade();

    AppContext &m_context;
    RootScreens m_screens;
    RootChoice m_choice;
    bool m_built = false;
    QPointer<QWidget> m_current;
    // While a fade runs: the old screen's last picture over the new screen.
    QPointer<QWidget> m_overlay;
    QPointer<QVariantAnimation> m_fade;
    int m_fadeMs = kFadeMs;
    // Runs once a closed panel's changes have settled: gives the freed heap back.
    QTimer m_devolver;
};

}  // namespace tavik
