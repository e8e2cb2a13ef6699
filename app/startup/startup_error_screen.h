#pragma once

// The screen that replaces everything when the app could not start: "Error de arranque", the
// error and where it happened, scrolled when longer than the window. It has no controls.

#include "app_export.h"

#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT StartupErrorScreen : public QWidget {
    Q_OBJECT
public:
    static const QString kTitulo;

    StartupErrorScreen(const QString &error, const QString &traza, QWidget *parent = nullptr);
    QString error() const { return m_error; }
    QString traza() const { return m_traza; }

private:
    QString m_error;
    QString m_traza;
};

}  // namespace tavik
