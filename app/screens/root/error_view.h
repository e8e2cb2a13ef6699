#pragma once

// What stands in the place of a view that failed to build: the page background with, centred,
// "Tavik tuvo un problema al iniciar.", an empty line and the error's text.

#include "app_export.h"

#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT ErrorView : public QWidget {
    Q_OBJECT
public:
    static const QString kMensaje;

    explicit ErrorView(const QString &error, QWidget *parent = nullptr);
    QString texto() const { return m_texto; }

private:
    QString m_texto;
};

}  // namespace tavik
