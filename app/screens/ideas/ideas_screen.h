#pragma once

// The owner's ideas: the notes the service keeps for the robot, listed under day headers, with
// a button to type a new one and a cross on each card to delete it. The screen holds no data:
// it shows the controller's notes and loading flag, and asks it to fetch, create and delete.
// It fetches once on opening; the refresh button (F5) fetches again.

#include "app_export.h"
#include "models/nota.h"
#include "screens/ideas/ideas_format.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tavik {

class AppContext;
class GoldButton;
class IdeaCard;
class LazyRows;
class PageHeader;
class RefreshAction;
class SectionHeader;
class TavikController;

class TAVIK_APP_EXPORT IdeasScreen : public QWidget {
    Q_OBJECT
public:
    // `conVolver` is kept for callers that pass it; the screen looks the same either way.
    explicit IdeasScreen(AppContext &context, QWidget *parent = nullptr, bool conVolver = false);
    ~IdeasScreen() override;

    bool conVolver() const { return _conVolver; }

    // What the screen shows now, for tests and the gallery.
    IdeasFormat::Body body() const { return _body; }
    QStringList headerLabels() const;
    RefreshAction *refreshAction() const { return _refresh; }
    GoldButton *addButton() const { return _addButton; }
    QWidget *bodyWidget() const { return _bodyHost; }
    // The list of day headers and cards (only the rows near the shown part are built).
    LazyRows *list() const { return _list; }
    QScrollArea *scrollArea() const { return _scroll; }

    // Opens the new-idea sheet (as the button does).
    void agregar();
    // Asks to confirm, then deletes the note (as a card's cross does).
    void borrar(const Nota &nota);

private:
    void _rebuild(bool force = false);
    void _mostrarLista(const QList<Nota> &notas, const QDate &today);
    void _mostrarEstado(IdeasFormat::Body body);
    IdeaCard *_card(const Nota &nota);
    QWidget *_vacio();
    QWidget *_loading();
    QWidget *_error();

    TavikController *_controller;
    bool _conVolver;
    PageHeader *_header;
    RefreshAction *_refresh;
    QScrollArea *_scroll;
    QWidget *_bodyHost;
    QVBoxLayout *_bodyLayout;
    GoldButton *_addButton;

    // The body: the list's cards and day headers, kept across refreshes, or else the spinner,
    // the empty state or the failure line.
    LazyRows *_list;
    QList<IdeasRow> _rows;  // what the list holds, by row
    QPointer<QWidget> _estado;

    // What the body shows, to change it only when that changes.
    IdeasFormat::Body _body = IdeasFormat::Body::Empty;
    QList<Nota> _shown;
    QDate _shownDay;
    bool _built = false;
    // A fetch has been seen running, and one has read the notes: a failure after that keeps
    // what was shown.
    bool _sawLoading = false;
    bool _loadedOnce = false;
};

}  // namespace tavik
