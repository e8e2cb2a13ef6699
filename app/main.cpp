#include "app_entry.h"

#include "theme/fonts.h"
#include "theme/tavik_theme.h"
#include "utils/unhandled.h"

#include <QApplication>

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace tavik {

namespace {

void showStartupError(QWidget *parent, const QString &error)
{
    auto *layout = parent->layout() ? parent->layout() : new QVBoxLayout(parent);
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QStringLiteral("Tavik tuvo un problema al iniciar.\n\n") + error);
    layout->addWidget(label);
}

}  // namespace

bool tavikAppMain(const engine::HostContext &context)
{
    if (!context.contentParent)
        return false;
    try {
        // The bundled fonts and the dark theme hold for every window of the process.
        loadBundledFonts();
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
            applyTavikTheme(*app);
        // The service graph and the root view come with start-up; until then the window shows
        // the app's name.
        auto *layout = new QVBoxLayout(context.contentParent);
        auto *title = new QLabel(QStringLiteral("Tavik"), context.contentParent);
        title->setAlignment(Qt::AlignCenter);
        layout->addWidget(title);
        return true;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Startup error: ") + QString::fromUtf8(e.what());
        showStartupError(context.contentParent, QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace tavik
