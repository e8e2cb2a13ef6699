#pragma once

// The page where the owner chooses which phone applications may notify through the robot: a
// short explanation, "Activar todas" / "Desactivar todas", a search field, and the catalogue's
// applications grouped by category, each with a switch. The page holds only its search text;
// the catalogue and the switched-on set belong to the NotificationService. A change of the set
// moves the switches; a new catalogue or search text rebuilds the list.

#include "app_export.h"
#include "models/notification_catalog.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tavik {

class AppContext;
class NotificationService;
class PageHeader;
class TavikController;
class TavikSwitch;

// A button of the header panel: a glyph and a label centred in a dark rounded box.
class TAVIK_APP_EXPORT BulkButton : public QAbstractButton {
    Q_OBJECT
public:
    BulkButton(const QString &icon, const QString &label, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    QString m_label;
    bool m_hover = false;
};

// One application's row: its letter tile, its name and its switch.
class TAVIK_APP_EXPORT AppRow : public QWidget {
    Q_OBJECT
public:
    AppRow(const AppNotificationItem &app, bool on, QWidget *parent = nullptr);
    const AppNotificationItem &app() const { return m_app; }
    TavikSwitch *toggle() const { return m_switch; }

Q_SIGNALS:
    void switched(const QString &id, bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppNotificationItem m_app;
    QString m_letter;
    TavikSwitch *m_switch;
};

class TAVIK_APP_EXPORT AppNotificationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AppNotificationsScreen(AppContext &context, QWidget *parent = nullptr);
    ~AppNotificationsScreen() override;

    QString searchText() const { return _search; }
    QLineEdit *searchField() const { return _searchField; }
    BulkButton *activarTodas() const { return _allOn; }
    BulkButton *desactivarTodas() const { return _allOff; }
    PageHeader *header() const { return _header; }

    // What the list shows now: category names, and the rows in order.
    QStringList categoryNames() const;
    QList<AppRow *> rows() const;

Q_SIGNALS:
    // The back arrow was used (the page stack that holds the page is also popped).
    void backRequested();

private:
    NotificationService *_service() const;
    void _watchService();
    void _rebuildList();
    void _syncSwitches();

    AppContext &_context;
    QPointer<NotificationService> _watched;
    PageHeader *_header;
    BulkButton *_allOn;
    BulkButton *_allOff;
    QLineEdit *_searchField;
    QScrollArea *_scroll;
    QWidget *_listHost;
    QVBoxLayout *_listLayout;
    QString _search;
    NotificationCatalog _shownCatalog;
    QList<QPointer<AppRow>> _rows;
    QStringList _categoryNames;
};

}  // namespace tavik
