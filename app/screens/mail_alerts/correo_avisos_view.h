#pragma once

// The shell's "Correo" section: the mail alerts the robot is waiting on, the ones that ended
// this week, and the mails that arrived for them. Everything comes from the controller; the
// view keeps only its refresh timer. It fetches once its first frame is up and then every
// minute while it is shown; the two cards stand side by side from a 1100-wide window.

#include "app_context.h"
#include "app_export.h"
#include "models/correo.h"
#include "screens/mail_alerts/correo_textos.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QBoxLayout;
class QScrollArea;

namespace tavik {

class AvisoRow;
class CardHeader;
class CoalescedUpdate;
class Divider;
class GhostButton;
class LazyRows;
class LlegadoRow;
class PageHeader;
class Spinner;
class StyledLabel;
class TavikCard;
class TextButton;

class TAVIK_APP_EXPORT CorreoAvisosView : public QWidget
{
    Q_OBJECT

public:
    explicit CorreoAvisosView(AppContext &context, QWidget *parent = nullptr);

    // The refresh period of new views (60 s; tests shorten it).
    static int intervaloPorDefectoMs();
    static void setIntervaloPorDefectoMs(int ms);

    const QTimer &refreshTimer() const { return m_timer; }
    bool sideBySide() const;

    // What is shown, for tests and the gallery.
    PageHeader *header() const { return m_header; }
    GhostButton *refreshButton() const { return m_refresh; }
    CardHeader *waitingHeader() const { return m_waitingHeader; }
    CardHeader *arrivalsHeader() const { return m_arrivalsHeader; }
    TavikCard *waitingCard() const { return m_waitingCard; }
    TavikCard *arrivalsCard() const { return m_arrivalsCard; }
    TextButton *markAllButton() const { return m_markAll; }
    Spinner *spinner() const { return m_spinner; }
    // The alert rows (waiting, then finished) and the arrival rows, newest first: those built
    // now (the rows near the shown part of long lists).
    QList<QWidget *> alertRows() const;
    QList<QWidget *> arrivalRows() const;
    // The lists: waiting alerts, finished ones, arrived mails.
    LazyRows *waitingList() const { return m_waitingLazy; }
    LazyRows *finishedList() const { return m_finishedLazy; }
    LazyRows *arrivalsList() const { return m_arrivalsLazy; }
    // The titles of the empty or error messages shown now.
    QStringList emptyTitles() const;

    // Opens the edit dialog of `aviso` (as its "Editar" button does).
    void editar(const CorreoAviso &aviso);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fetch();
    void onChanged();
    void rebuild();
    void applyWidth();
    void rebuildWaiting(const CorreoListas &listas);
    void rebuildArrivals(const CorreoListas &listas);
    void tocarLlegada(const CorreoLlegado &correo);
    AvisoRow *avisoRow(const CorreoAviso &aviso, bool activo, QWidget *parent);
    LlegadoRow *llegadoRow(const CorreoAviso &aviso, const CorreoLlegado &correo, QWidget *parent);
    QStringList listAvisos(LazyRows *list, const QList<qsizetype> &avisos, bool activo, const QStringList &antes,
                           QWidget *focusTo);
    QWidget *vacio(const QString &icon, const QString &title, const QString &hint, QWidget *parent);

    AppContext &m_ctx;
    CoalescedUpdate *m_cambios = nullptr;  // the controller's changes, once per turn
    QTimer m_timer;
    bool m_firstShown = false;
    QWidget *m_watchedWindow = nullptr;
    PageHeader *m_header;
    GhostButton *m_refresh;
    QScrollArea *m_scroll;
    QBoxLayout *m_cards;
    TavikCard *m_waitingCard;
    TavikCard *m_arrivalsCard;
    CardHeader *m_waitingHeader;
    CardHeader *m_arrivalsHeader;
    Spinner *m_spinner;
    TextButton *m_markAll;
    QWidget *m_waitingBody;
    QWidget *m_arrivalsBody;
    QBoxLayout *m_waitingList;
    QBoxLayout *m_arrivalsList;
    StyledLabel *m_terminadosLabel;
    // The rows, kept across refreshes by the alert's id (an arrival: its alert's and its own),
    // so a refresh changes only the rows whose data changed; built only near the shown part.
    LazyRows *m_waitingLazy;
    LazyRows *m_finishedLazy;
    LazyRows *m_arrivalsLazy;
    // The keys of the waiting alerts' rows and of the arrivals' rows, in order.
    QStringList m_waitingKeys;
    QStringList m_arrivalKeys;
    // The empty and error messages, while shown.
    QPointer<QWidget> m_waitingEmpty;
    QPointer<QWidget> m_waitingError;
    QPointer<QWidget> m_arrivalsEmpty;
    QStringList m_emptyTitles;

    // What the lists were built from, to rebuild only when it changes.
    bool m_built = false;
    QList<CorreoAviso> m_shown;
    bool m_shownErr = false;
    QDate m_shownDay;
};

}  // namespace tavik
