#pragma once

// The application's presence outside its window: the menu-bar (system tray) item with "Abrir
// Tavik" and "Salir de Tavik", bringing the window back, and quitting. Quitting ends the process
// even though the window refuses to close.

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace tavik {

class MainWindow;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `terminate` ends the application; by default it leaves the event loop with exit code 0.
    using Terminate = std::function<void()>;
    explicit AppDelegate(MainWindow *window, Terminate terminate = {}, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The app's icon: the theme's smiling face, else a drawn one.
    static QIcon icono();

    // Installs the menu-bar item: "Abrir Tavik", a separator, "Salir de Tavik" (Ctrl+Q, which also
    // works inside the window). Replaces an item installed before.
    void instalarIconoDeBarra();
    // Shows the window (restored if minimised), raises it and gives it the focus.
    void mostrarVentana();
    // Another launch of the application: bring the window back.
    void reabrir();
    void abrir();
    void salir();

    // Whether the menu-bar item is on screen, so that a hidden window can be brought back.
    bool iconoVisible() const;

    QSystemTrayIcon *statusItem() const { return m_statusItem; }
    QMenu *menu() const { return m_menu.get(); }
    QAction *accionAbrir() const { return m_abrir; }
    QAction *accionSalir() const { return m_salir; }

private:
    QPointer<MainWindow> m_window;
    Terminate m_terminate;
    QSystemTrayIcon *m_statusItem = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_abrir = nullptr;
    QAction *m_salir = nullptr;
};

}  // namespace tavik
