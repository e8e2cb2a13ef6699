#pragma once

// The Linux stand-in of the shutdown question: a small window of its own, never modal, with the
// sentence, "Cancelar" and "Ahora" (the default). It answers once through respondido(): true for
// "Ahora" (Return/Enter) and when nobody answered before it gives up (12 s), false for "Cancelar"
// (Escape) and for closing the window. It deletes itself once it has answered.

#include "app_export.h"

#include <QTimer>
#include <QWidget>

namespace tavik {

class GoldButton;
class TextButton;

class TAVIK_APP_EXPORT AvisoConCuenta : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEsperaMs = 12000;

    explicit AvisoConCuenta(const QString &texto, int esperaMs = kEsperaMs, QWidget *parent = nullptr);

    QString texto() const { return m_texto; }
    bool respondio() const { return m_respondio; }
    TextButton *botonCancelar() const { return m_cancelar; }
    GoldButton *botonAhora() const { return m_ahora; }

    // Answers and closes (no effect after the first answer).
    void responder(bool si);

Q_SIGNALS:
    void respondido(bool si);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_texto;
    QTimer m_espera;
    TextButton *m_cancelar;
    GoldButton *m_ahora;
    bool m_respondio = false;
};

}  // namespace tavik
