#pragma once

// What the window shows while the robot link is not connected: a pulse, a title and a sentence
// that follow the link state, "Reintentar" while the link is down, and an optional extra text
// button. After its first frame it asks the controller to connect once when the link is down;
// "Reintentar" asks again, at most once every 2 seconds (the time comes from Clock::current()).
// Connection failures show only through the link state.

#include "app_context.h"
#include "app_export.h"
#include "screens/connecting/connecting_model.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace tavik {

class ConnectingPulse;
class StyledLabel;
class TextButton;

class TAVIK_APP_EXPORT ConnectingScreen : public QWidget
{
    Q_OBJECT

public:
    // `remoto`: the robot is reached over the internet (the root view passes true).
    explicit ConnectingScreen(AppContext &context, bool remoto = true, QWidget *parent = nullptr);
    // With an extra text button labelled `accionTexto` that runs `accion`.
    ConnectingScreen(AppContext &context, bool remoto, const QString &accionTexto, std::function<void()> accion,
                     QWidget *parent = nullptr);

    bool remoto() const { return m_remoto; }
    const ConnectingTextos &textos() const { return m_textos; }
    ConnectingPulse *pulse() const { return m_pulse; }
    StyledLabel *titleLabel() const { return m_title; }
    StyledLabel *sentenceLabel() const { return m_sentence; }
    QAbstractButton *retryButton() const { return m_retry; }
    TextButton *accionButton() const { return m_accion; }

    // "Reintentar": asks the controller to connect unless the last accepted retry was less
    // than 2 whole seconds ago. Answers whether it asked.
    bool retry();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void kick();

    AppContext &m_ctx;
    bool m_remoto;
    std::function<void()> m_accionFn;
    RetryThrottle m_throttle;
    ConnectingTextos m_textos;
    bool m_kickScheduled = false;
    ConnectingPulse *m_pulse;
    StyledLabel *m_title;
    StyledLabel *m_sentence;
    QWidget *m_retryGap;
    QAbstractButton *m_retry;
    QWidget *m_accionGap = nullptr;
    TextButton *m_accion = nullptr;
};

}  // namespace tavik
