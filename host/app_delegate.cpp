#include "host/app_delegate.h"

#include "host/main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIconEngine>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>

namespace tavik {

namespace {

QPixmap caraSonriente(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QPen pen(QColor(0xF2, 0xC1, 0x4E), s * 0.08);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF2, 0xC1, 0x4E));
    p.drawEllipse(QPointF(s * 0.36, s * 0.40), s * 0.06, s * 0.06);
    p.drawEllipse(QPointF(s * 0.64, s * 0.40), s * 0.06, s * 0.06);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(s * 0.30, s * 0.36, s * 0.40, s * 0.34), 200 * 16, 140 * 16);
    return pixmap;
}

// The drawn face, drawn at a size the first time that size is asked for: a start that only
// shows the window and the menu-bar item draws two or three sizes, not every one offered. Those
// small sizes are kept; a larger one (the workspace folder's picture, asked for once) is drawn
// each time and not kept, so that its quarter megabyte does not stay for the session.
class CaraEngine : public QIconEngine
{
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        for (const QPixmap &drawn : m_drawn) {
            if (drawn.width() == side)
                return drawn;
        }
        if (side > kLargestKept)
            return caraSonriente(side);
        m_drawn.append(caraSonriente(side));
        return m_drawn.constLast();
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
            sizes.append(QSize(side, side));
        return sizes;
    }

    QIconEngine *clone() const override { return new CaraEngine(*this); }
    QString key() const override { return QStringLiteral("tavik-cara"); }

private:
    static constexpr int kLargestKept = 64;
    QList<QPixmap> m_drawn;
};

}  // namespace

AppDelegate::AppDelegate(MainWindow *window, Terminate terminate, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_terminate(std::move(terminate))
{
    if (!m_terminate)
        m_terminate = []() { QCoreApplication::exit(0); };

    m_abrir = new QAction(QStringLiteral("Abrir Tavik"), this);
    m_salir = new QAction(QStringLiteral("Salir de Tavik"), this);
    m_salir->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_abrir, &QAction::triggered, this, &AppDelegate::abrir);
    connect(m_salir, &QAction::triggered, this, &AppDelegate::salir);
    if (m_window)
        m_window->addAction(m_salir);
}

AppDelegate::~AppDelegate()
{
    // The item refers to the menu: it goes first.
    delete m_statusItem;
}

QIcon AppDelegate::icono()
{
    return QIcon::fromTheme(QStringLiteral("face-smile"), QIcon(new CaraEngine));
}

void AppDelegate::instalarIconoDeBarra()
{
    delete m_statusItem;
    m_menu = std::make_unique<QMenu>();
    m_menu->addAction(m_abrir);
    m_menu->addSeparator();
    m_menu->addAction(m_salir);

    // The application's icon, once set, is the same face: it is not looked up again.
    const QIcon appIcon = QGuiApplication::windowIcon();
    m_statusItem = new QSystemTrayIcon(appIcon.isNull() ? icono() : appIcon, this);
    m_statusItem->setToolTip(QStringLiteral("Tavik"));
    m_statusItem->setContextMenu(m_menu.get());
    // A click on the item itself opens the window, as it does on most Linux desktops.
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            mostrarVentana();
    });
    m_statusItem->show();
}

void AppDelegate::mostrarVentana()
{
    if (!m_window)
        return;
    // Restored from the taskbar as it was (a maximised window stays maximised).
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void AppDelegate::reabrir()
{
    mostrarVentana();
}

void AppDelegate::abrir()
{
    mostrarVentana();
}

void AppDelegate::salir()
{
    // Leaving the event loop directly, whatever the windows say to a close request: the main
    // window refuses every close, and quitting must not depend on how a Qt version treats that.
    m_terminate();
}

bool AppDelegate::iconoVisible() const
{
    return m_statusItem && m_statusItem->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace tavik
