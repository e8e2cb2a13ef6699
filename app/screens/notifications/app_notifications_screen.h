#pragma once

// The page where the owner chooses which phone applications may notify through the robot: a
// short explanation, "Activar todas" / "Desactivar todas", a search field, and the catalogue's
// applications grouped by category, each with a switch. The page holds only its search text;
// the catalogue and the switched-on set belong to the NotificationService. A change of the set
// moves the switches; a new catalogue or search text rebuilds the list. Each category is one card;
// its application rows (and the dividers between them) are built only while they are in or near
// sight, so a catalogue of any length opens at once.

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
class LazyRows;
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

    // What the list shows now: category names, and how many application rows in all.
    QStringList categoryNames() const;
    int rowCount() const;
    // The application of row `index` (in the list's order, across categories).
    AppNotificationItem appAt(int index) const;
    // The row of application `index`, built when it is not (it then stays until another is
    // asked for or it leaves the sight); null out of range.
    AppRow *row(int index) const;

Q_SIGNALS:
    // The back arrow was used (the page stack that holds the page is also popped).
    void backRequested();

private:
    NotificationService *_service() const;
    void _watchService();
    void _rebuildList();
    void _syncSwitches();
    QWidget *_makeRow(int category, int item);
    void _syncRow(AppRow *row) const;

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
    // The categories shown, each with its applications and the lazy list of their rows. In a
    // list, item 2k is application k's row and item 2k - 1 the divider above it.
    struct Shown {
        QString name;
        QList<AppNotificationItem> apps;
        QPointer<LazyRows> list;
    };
    QList<Shown> _shown;
    QStringList _categoryNames;
};

}  // namespace tavik
