// tavik-widget-gallery [output folder]
//
// Renders every shared widget of the app, in each of its states, to PNG files (default: the
// folder "gallery" under the current directory). Runs off screen unless a platform is given
// through QT_QPA_PLATFORM.

#include "theme/fonts.h"
#include "theme/tavik_theme.h"
#include "widgets/widget_gallery.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = app.arguments();
    const QString dir = args.size() > 1 ? args.at(1) : QDir::current().filePath(QStringLiteral("gallery"));

    if (!tavik::applyTavikTheme(app)) {
        err << "widget-gallery: fonts not loaded: " << tavik::loadBundledFonts().missing().join(QStringLiteral(", "))
            << Qt::endl;
        return 1;
    }
    QString error;
    const QStringList written = tavik::WidgetGallery::renderAll(dir, &error);
    if (written.isEmpty()) {
        err << "widget-gallery: " << error << Qt::endl;
        return 1;
    }
    for (const QString &path : written)
        out << path << Qt::endl;
    return 0;
}
