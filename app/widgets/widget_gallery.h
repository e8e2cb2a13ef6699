#pragma once

// Samples of every shared widget in each of its states, for review as PNG images (the widget
// gallery test and tools/widget-gallery). Needs the theme applied (applyTavikTheme).

#include "app_export.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace tavik {

struct TAVIK_APP_EXPORT GallerySample
{
    QString name;                     // file name without extension, e.g. "gold_button_busy"
    std::shared_ptr<QWidget> widget;  // a top-level frame on the page background
};

class TAVIK_APP_EXPORT WidgetGallery
{
public:
    // Builds every sample, laid out and shown off screen (never on a real screen).
    static QList<GallerySample> build();
    // Grabs one sample as an image.
    static QImage render(QWidget *frame);
    // Writes <dir>/<name>.png for every sample; answers the paths written, or an empty list
    // with `error` set when the folder or a file could not be written.
    static QStringList renderAll(const QString &dir, QString *error = nullptr);
};

}  // namespace tavik
