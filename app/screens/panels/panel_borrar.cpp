/*
 * Lets the user tick items in a list and delete the ticked ones or all that remain. The panel owns
 * the state: the options, the ticked ids and the deleted ids. The model reads that state, the
 * delegate paints from the model, and the list turns presses into calls back to the panel. The
 * view's selection is a copy of the ticks, rewritten after each change, and a flag keeps those
 * rewrites from being taken for user input. A deletion runs asynchronously, one at a time, and
 * once nothing live is left the panel closes after a delay.
 */
#include "screens/panels/panel_borrar.h"

#include "screens/panels/organizar_comun.h"
#include "services/controller/tavik_controller.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/pill.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_check_box.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>


namespace tavik {

namespace {
// Wait between the last deletion and the closing, shared by all these panels and read when the
// wait starts.
int g_cierreMs = 900;
}

namespace panel_borrar_vista {

QString titulo(const QString &etiqueta)
{
    return etiqueta.isEmpty() ? QStringLiteral("¿Cuál borro?") : etiqueta;
}

QString botonBorrar(int elegidos)
{
    return elegidos <= 0 ? QStringLiteral("Borrar") : QStringLiteral("Borrar ") + QString::number(elegidos);
}

QString botonTodos(int vivas)
{
    return QStringLiteral("Borrar todos (") + QString::number(vivas) + QLatin1Char(')');
}

// A domain other than the two tested, an empty one included, gets the calendar icon.
QString icono(const QString &dom)
{
    if (dom == QLatin1String("fin"))
        return QStringLiteral("payments");
    if (dom == QLatin1String("correo"))
        return QStringLiteral("mark_email_unread");
    return QStringLiteral("event");
}

}  // namespace panel_borrar_vista

namespace panel_borrar_detalle {

namespace {

using organizar_comun::dibujarLinea;

// One row: the check box, the domain icon, the label over "cuando" (when there is one) and, once
// deleted, the "Borrado" pill, 12 apart inside margins of 10, 8, 12 and 8; rows 2 apart.
constexpr int kMargenIzq = 10;
constexpr int kMargenArriba = 8;
constexpr int kMargenDer = 12;
constexpr int kMargenAbajo = 8;
constexpr int kEspacio = 12;
constexpr int kIcono = 22;
constexpr int kEntreFilas = 2;
constexpr qreal kRadio = 12;

const QString kBorrado = QStringLiteral("Borrado");

// Everything a row's size and drawing depend on but its data, computed once per list.
struct Medidas {
    Medidas()
        : fuentePill(textStyle(TextRole::PillLabel).font())
        , pill(Pill::naturalSize(fuentePill, kBorrado))
        , caja(TavikCheckBox::boxSize())
    {
    }
    // The height of a row's content with and without the second line.
    int contenido(bool conCuando) const { return std::max({caja.height(), kIcono, lineas.alto(conCuando), pill.height()}); }

    organizar_comun::DosLineas lineas;
    // Declared before `pill`, which is measured with this font during construction.
    QFont fuentePill;
    QSize pill;
    QSize caja;
};

}  // namespace

// Roles of the panel's own, from Qt::UserRole up, which Qt leaves to applications.
constexpr int kCuandoRole = Qt::UserRole;
constexpr int kDomRole = Qt::UserRole + 1;

// The panel's rows as a list: each row reads the panel's state.
class Modelo : public QAbstractListModel {
public:
    explicit Modelo(PanelBorrar *panel) : QAbstractListModel(panel), m_panel(panel) {}

    // A reset also clears the view's selection and current row, so setDatos() follows it with
    // refrescar() to put the selection right.
    void reiniciar()
    {
        beginResetModel();
        endResetModel();
    }
    // An empty list gives the range 0 to -1, for which no signal is sent.
    void cambiaron(int primera, int ultima)
    {
        if (primera <= ultima)
            Q_EMIT dataChanged(index(primera), index(ultima));
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat, so a row has no children.
        return parent.isValid() ? 0 : int(m_panel->m_opciones.size());
    }
    // The missing enabled flag is also how the list and the delegate learn that a row is deleted.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // A deleted row can no longer change.
        if (m_panel->borrada(index.row()))
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_panel->m_opciones.size())
            return {};
        const OpcionBorrar &o = m_panel->m_opciones.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return o.label;
        case Qt::AccessibleTextRole:
            // A row without a label is announced by its id, so that it does not go unnamed.
            return o.label.isEmpty() ? o.id : o.label;
        case Qt::AccessibleDescriptionRole: {
            if (!m_panel->borrada(index.row()))
                return o.cuando;
            return o.cuando.isEmpty() ? kBorrado : o.cuando + QStringLiteral(". ") + kBorrado;
        }
        case Qt::CheckStateRole:
            // A deleted row reports itself as checked although its id has left the ticks. Code
            // that wants live ticks must leave out the deleted rows, as paint() does.
            return m_panel->elegida(index.row()) || m_panel->borrada(index.row()) ? Qt::Checked : Qt::Unchecked;
        case kCuandoRole:
            return o.cuando;
        case kDomRole:
            return o.dom;
        default:
            return {};
        }
    }

private:
    PanelBorrar *m_panel;
};

// Paints a row as the panel's rows look: the gold tint of a ticked row, the box, the icon, the
// label (struck through and dimmed once deleted) over "cuando", and the "Borrado" pill.
class Delegado : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The row under the pointer and whether the pointer is over its box (the box's hover look).
    int encima = -1;
    bool sobreCaja = false;
    // Set by a press on a live row and cleared by the release; it shows only while the pointer is
    // over the box.
    bool presionada = false;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // The second line is the only thing that changes a row's height. The pill's height is
        // counted in all rows, so a row does not grow when it is marked as deleted.
        const bool conCuando = !index.data(kCuandoRole).toString().isEmpty();
        // No width of its own: the list gives every row its viewport's width.
        return QSize(0, kMargenArriba + m_medidas.contenido(conCuando) + kMargenAbajo + kEntreFilas);
    }

    // Where the box of a row drawn over `fila` sits.
    QRect rectCaja(const QRect &fila) const
    {
        // Lista::seguir() tests the pointer against this rectangle too, so a change of margins
        // moves the hover area with the drawing.
        const Medidas &m = m_medidas;
        const QRect area = contenidoDe(fila);
        return QRect(QPoint(area.left(), area.top() + (area.height() - m.caja.height()) / 2), m.caja);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        const auto *modelo = index.model();
        if (!modelo)
            return;
        const Medidas &m = m_medidas;
        const bool borrada = !(modelo->flags(index) & Qt::ItemIsEnabled);
        const bool marcada = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Deleted rows are checked as well, but the gold tint is for ticks that can still be acted
        // on.
        const bool elegida = marcada && !borrada;
        // The gap between rows is part of the row's own height, left unpainted at its bottom.
        const QRect fila = opt.rect.adjusted(0, 0, 0, -kEntreFilas);
        p->save();
        if (elegida) {
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(color(ColorRole::Gold, 0.14));
            p->drawRoundedRect(QRectF(fila), kRadio, kRadio);
            p->setRenderHint(QPainter::Antialiasing, false);
        }
        const QRect area = contenidoDe(fila);
        const QRect caja = rectCaja(fila);
        const bool encimaDeCaja = index.row() == encima && sobreCaja;
        // The current row of the list that has the keyboard shows the box's focus ring.
        const bool conFoco = opt.state & QStyle::State_HasFocus;
        TavikCheckBox::paintBox(*p, caja,
                                TavikCheckBox::Look{.checked = marcada,
                                                    .enabled = !borrada,
                                                    .hovered = encimaDeCaja,
                                                    .down = encimaDeCaja && presionada,
                                                    .focused = conFoco});
        // QRect::right() is one less than the left edge plus the width, hence the + 1 here and for
        // the right edge below.
        int x = caja.right() + 1 + kEspacio;
        const QString icono = panel_borrar_vista::icono(index.data(kDomRole).toString());
        paintIcon(*p, QRectF(x, area.top() + (area.height() - kIcono) / 2.0, kIcono, kIcono), icono,
                  color(ColorRole::Gold));
        x += kIcono + kEspacio;
        int derecha = area.right() + 1;
        if (borrada) {
            const QRect pill(QPoint(derecha - m.pill.width(), area.top() + (area.height() - m.pill.height()) / 2), m.pill);
            Pill::paint(*p, pill, m.fuentePill, kBorrado, color(ColorRole::TextSecondary));
            // The text area now ends before the pill, so a long label is cut there instead of
            // running under it.
            derecha = pill.left() - kEspacio;
        }
        const QString cuando = index.data(kCuandoRole).toString();
        // Centres one or two lines as a block, so a row without "cuando" has its label in the
        // middle.
        const int arriba = area.top() + (area.height() - m.lineas.alto(!cuando.isEmpty())) / 2;
        // Never negative, even when the panel is too narrow for the fixed parts.
        const qreal ancho = std::max(0, derecha - x);
        const QRectF cajaEtiqueta = m.lineas.cajaTitulo(x, arriba, ancho);
        const QColor colorEtiqueta = color(borrada ? ColorRole::TextMuted : ColorRole::TextPrimary);
        const qreal dibujado = dibujarLinea(*p, m.lineas.lineaTitulo(x, arriba, ancho), m.lineas.fuenteTitulo,
                                            colorEtiqueta, index.data().toString());
        if (borrada) {
            // A crisp line that stays inside the label's box, as a struck label draws it.
            p->save();
            p->setRenderHint(QPainter::Antialiasing, false);
            p->setClipRect(cajaEtiqueta.toAlignedRect(), Qt::IntersectClip);
            p->setPen(QPen(colorEtiqueta, 1.2));
            const qreal y = cajaEtiqueta.top() + cajaEtiqueta.height() / 2.0 + 0.5;
            // The stroke ends where the drawn text ends, or at the edge of the text area if that
            // comes first.
            p->drawLine(QPointF(x, y), QPointF(x + std::min(ancho, dibujado), y));
            p->restore();
        }
        if (!cuando.isEmpty()) {
            dibujarLinea(*p, m.lineas.lineaSegunda(x, arriba, ancho), m.lineas.fuenteSegunda, color(ColorRole::TextMuted),
                         cuando);
        }
        p->restore();
    }

private:
    static QRect contenidoDe(const QRect &fila)
    {
        return fila.adjusted(kMargenIzq, kMargenArriba, -kMargenDer, -kMargenAbajo);
    }

    // Measured when the delegate is made, so paint() and sizeHint() do not measure the fonts for
    // each row.
    const Medidas m_medidas;
};

// The rows as one keyboard stop: a press on a live row ticks or clears it; the arrows move the
// current row and Space ticks it (through the selection, which mirrors the ticks); the pointer
// is a hand over live rows.
class Lista : public QListView {
public:
    // Called on the press, with the row's number, and for live rows only.
    std::function<void(int fila)> onTap;

    explicit Lista(QWidget *parent) : QListView(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Each row can be selected without clearing the others, as ticks need; Space then toggles
        // the current row alone.
        setSelectionMode(QAbstractItemView::MultiSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking, move events come only while a button is held, and the hover look and
        // cursor would not follow the pointer.
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
        // The rows sit on the card itself.
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
        setAccessibleName(QStringLiteral("Elementos para borrar"));
    }

    // The cast holds only once a Delegado has been installed. The panel does so right after making
    // the list, and the mouse handlers depend on it.
    Delegado *delegado() const { return static_cast<Delegado *>(itemDelegate()); }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // Ticks follow the panel, not the view's own selection gestures (a drag would toggle
        // every row it crosses).
        if (e->button() != Qt::LeftButton) {
            e->ignore();
            return;
        }
        setFocus(Qt::MouseFocusReason);
        const QModelIndex i = indexAt(e->position().toPoint());
        if (!i.isValid() || !(i.flags() & Qt::ItemIsEnabled))
            return;  // a deleted row ignores taps
        // Moves the current row without touching the selection. The tick is left to onTap, and the
        // panel then updates the selection; selecting here as well would toggle the row twice.
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
        delegado()->presionada = true;
        if (onTap)
            onTap(i.row());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        delegado()->presionada = false;
        seguir(e->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        // The second press of a double click is a press like the first.
        mousePressEvent(e);
    }
    // The base class is not called, so moving with the button held does not select rows.
    void mouseMoveEvent(QMouseEvent *e) override { seguir(e->position().toPoint()); }
    void leaveEvent(QEvent *e) override
    {
        // A point outside the rows clears the hover and brings back the arrow cursor.
        seguir(QPoint(-1, -1));
        QListView::leaveEvent(e);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Ticking every row at once is not offered ("Borrar todos" is).
        if (e == QKeySequence::SelectAll) {
            e->ignore();
            return;
        }
        QListView::keyPressEvent(e);
    }

private:
    void seguir(const QPoint &pos)
    {
        Delegado *d = delegado();
        const QModelIndex i = indexAt(pos);
        const int fila = i.isValid() ? i.row() : -1;
        const bool sobreCaja = i.isValid() && d->rectCaja(visualRect(i)).contains(pos);
        const bool viva = i.isValid() && (i.flags() & Qt::ItemIsEnabled);
        // Set before the early return below, because a row can become deleted while the pointer
        // rests on it.
        viewport()->setCursor(viva ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (fila == d->encima && sobreCaja == d->sobreCaja)
            return;
        const int antes = d->encima;
        d->encima = fila;
        d->sobreCaja = sobreCaja;
        // The old row may lie past the end after a shorter list has arrived. Its index is then
        // invalid, its rectangle empty, and nothing is repainted.
        if (antes >= 0)
            viewport()->update(visualRect(model()->index(antes, 0)));
        if (fila >= 0)
            viewport()->update(visualRect(i));
    }
};

}  // namespace panel_borrar_detalle

using organizar_comun::BotonContorno;
using panel_borrar_detalle::Delegado;
using panel_borrar_detalle::Lista;
using panel_borrar_detalle::Modelo;

// A negative value restores the 900 ms default. Waits already running keep their length.
void PanelBorrar::setCierreMs(int ms)
{
    g_cierreMs = ms < 0 ? 900 : ms;
}

// Builds the widgets first and loads the data last, since setDatos() writes to the title, the
// list, the error label and both buttons.
PanelBorrar::PanelBorrar(AppContext &context, const QString &etiqueta, const QList<OpcionBorrar> &opciones,
                         QWidget *parent)
    : PanelFlotante(context, QStringLiteral("Elegir qué borrar"), parent)
{
    auto *body = cuerpo();
    const organizar_comun::Cabecera cabecera = ponerCabecera(QStringLiteral("delete"), true, true);
    m_titulo = cabecera.titulo;
    cabecera.subtitulo->setText(QStringLiteral("Marca los que quieres borrar"));
    m_cerrar = cabecera.cerrar;

    m_modelo = new Modelo(this);
    m_vista = new Lista(this);
    m_vista->setItemDelegate(new Delegado(m_vista));
    m_vista->setModel(m_modelo);
    // Rows are turned into ids at once: ticks belong to ids, so rows that share an id are ticked
    // together.
    m_vista->onTap = [this](int fila) {
        if (fila >= 0 && fila < m_opciones.size())
            alternar(m_opciones.at(fila).id);
    };
    // Connected after setModel(), which gives the view a new selection model; an earlier
    // connection would not hear it.
    connect(m_vista->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &elegidas, const QItemSelection &soltadas) {
                // The panel's own rewrites of the selection arrive here too. Taking them as
                // requests would feed the ticks back into themselves.
                if (m_sincronizando)
                    return;
                QList<int> si;
                QList<int> no;
                for (const QModelIndex &i : elegidas.indexes())
                    si << i.row();
                for (const QModelIndex &i : soltadas.indexes())
                    no << i.row();
                seleccionCambiada(si, no);
            });
    body->addWidget(m_vista, 1);

    m_errorLabel = new StyledLabel(QString(), TextRole::BodyMedium);
    m_errorLabel->setColor(color(ColorRole::Error));
    m_errorLabel->setWrap(true);
    m_errorLabel->setVisible(false);
    body->addWidget(m_errorLabel);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_borrar = new GoldButton(QStringLiteral("Borrar"));
    m_borrar->setIconName(QStringLiteral("delete"));
    m_todos = new BotonContorno(QStringLiteral("Borrar todos (0)"), QStringLiteral("done_all"));
    actions->addWidget(m_borrar, 1);
    actions->addWidget(m_todos, 1);
    body->addLayout(actions);

    connect(m_todos, &QAbstractButton::clicked, this, [this]() { borrarTodos(); });
    if (m_context.panel) {
        // Reloads only when the label or the options differ, because setDatos() clears the ticks.
        // A change of something else in the controller must not lose what the user has ticked.
        connect(m_context.panel, &PanelController::changed, this, [this]() {
            PanelController *panel = m_context.panel;
            if (panel && panel->tipo() == PanelTipo::borrar
                && (panel->opciones() != m_opciones || panel->etiqueta() != m_etiqueta))
                setDatos(panel->etiqueta(), panel->opciones());
        });
    }

    // Keyboard order: close, the list, then the two buttons.
    setTabOrder(this, m_cerrar);
    setTabOrder(m_cerrar, m_vista);
    setTabOrder(m_vista, m_borrar);
    setTabOrder(m_borrar, m_todos);

    m_lista = -1;  // the first list is not "new"
    setDatos(etiqueta, opciones);
}

// Replaces the list. The order matters: the options, the ticks and the deleted ids are settled
// before the model is reset, because the model reads them directly.
void PanelBorrar::setDatos(const QString &etiqueta, const QList<OpcionBorrar> &opciones)
{
    // A new number makes a pending close from the previous list do nothing.
    ++m_lista;
    m_etiqueta = etiqueta;
    m_opciones = opciones;
    // Ticks start over; deleted marks stay for the ids still listed.
    m_elegidos.clear();
    m_elegidosSet.clear();
    m_filasDeId.clear();
    m_filasDeId.reserve(opciones.size());
    // An id may appear on several rows, so each id keeps all its row numbers; refrescarId() uses
    // them to update those rows without a search.
    for (int i = 0; i < opciones.size(); ++i)
        m_filasDeId[opciones.at(i).id].append(i);
    QSet<QString> listados;
    listados.reserve(m_filasDeId.size());
    for (auto it = m_filasDeId.cbegin(); it != m_filasDeId.cend(); ++it)
        listados.insert(it.key());
    // An id that has left the list is forgotten, so it would come back as live if a later list
    // held it again.
    m_borrados.intersect(listados);
    m_modelo->reiniciar();
    refrescar();
}

// A row out of range counts as not ticked, so callers need not check it first.
bool PanelBorrar::elegida(int fila) const
{
    return fila >= 0 && fila < m_opciones.size() && m_elegidosSet.contains(m_opciones.at(fila).id);
}

bool PanelBorrar::borrada(int fila) const
{
    return fila >= 0 && fila < m_opciones.size() && m_borrados.contains(m_opciones.at(fila).id);
}

// Distinct ids in list order: rows a, b, a with b deleted give just a.
QStringList PanelBorrar::vivas() const
{
    QStringList out;
    QSet<QString> vistas;
    for (const OpcionBorrar &o : m_opciones) {
        if (m_borrados.contains(o.id) || vistas.contains(o.id))
            continue;
        vistas.insert(o.id);
        out.append(o.id);
    }
    return out;
}

int PanelBorrar::cuantasVivas() const
{
    // The listed ids less the deleted ones still listed: no walk over the list.
    int borradas = 0;
    // m_borrados can hold ids that are not listed, when a deletion ends after the list was
    // replaced. Those must not be subtracted: 4 distinct ids, with one of them and one unlisted id
    // deleted, give 3.
    for (const QString &id : m_borrados)
        borradas += m_filasDeId.contains(id);
    return int(m_filasDeId.size()) - borradas;
}

void PanelBorrar::alternar(const QString &id)
{
    marcar(id, !m_elegidosSet.contains(id));
}

// Changes the ticks only when the id is live and its state really differs, so m_elegidos holds no
// duplicates. The list keeps the order of ticking and the set answers lookups; both must change
// together.
void PanelBorrar::marcar(const QString &id, bool elegida)
{
    if (!m_borrados.contains(id) && m_elegidosSet.contains(id) != elegida) {
        if (elegida) {
            m_elegidos.append(id);
            m_elegidosSet.insert(id);
        } else {
            m_elegidos.removeAll(id);
            m_elegidosSet.remove(id);
        }
    }
    // Runs even when nothing changed. The view may have altered its selection on its own, and this
    // brings it back in line with the ticks.
    refrescarId(id);
}

void PanelBorrar::seleccionCambiada(const QList<int> &elegidas, const QList<int> &soltadas)
{
    // A row selected from outside (Space, assistive technology) asks for its id to be ticked;
    // the panel decides, and the selection follows the ticks again.
    for (int fila : elegidas)
        if (fila >= 0 && fila < m_opciones.size())
            marcar(m_opciones.at(fila).id, true);
    for (int fila : soltadas)
        if (fila >= 0 && fila < m_opciones.size())
            marcar(m_opciones.at(fila).id, false);
}

void PanelBorrar::borrarElegidos()
{
    borrar(m_elegidos);
}

// Takes all live ids, ticked or not.
void PanelBorrar::borrarTodos()
{
    borrar(vivas());
}

// Both delete buttons end here. An empty list, or a call while a deletion is running, is ignored.
// The flag is set before the request goes out, and refrescarBotones() then disables both actions
// until the answer comes.
void PanelBorrar::borrar(const QStringList &ids)
{
    if (ids.isEmpty() || m_borrando)
        return;
    m_borrando = true;
    m_error.clear();
    refrescarBotones();
    TavikController *controller = m_context.controller;
    // The ids are captured by copy. The parameter can refer to m_elegidos itself, which this
    // function changes when the deletion succeeds.
    auto fin = [this, ids](const QString &error) {
        m_borrando = false;
        m_error = error;
        // On failure the ticks stay, so the same choice can be tried again.
        if (error.isEmpty()) {
            const QSet<QString> hechos(ids.cbegin(), ids.cend());
            m_borrados.unite(hechos);
            // Removes just the ids of this request. Rows can still be ticked while it runs, and
            // those newer ticks are kept.
            m_elegidos.removeIf([&hechos](const QString &id) { return hechos.contains(id); });
            m_elegidosSet.subtract(hechos);
        }
        refrescar();
        emit borrado(error);
        if (error.isEmpty() && cuantasVivas() == 0) {
            // The wait remembers the list it was started for, so that data arriving meanwhile
            // keeps the panel open. The timer has the panel as its context and does not fire once
            // the panel is gone; the controller is held weakly because it may go first.
            const int lista = m_lista;
            QPointer<PanelController> panel(m_context.panel);
            QTimer::singleShot(g_cierreMs, this, [this, lista, panel]() {
                // A newer list, or one that still has live items, stays.
                if (lista != m_lista || cuantasVivas() > 0 || !panel || panel->tipo() != PanelTipo::borrar)
                    return;
                panel->cerrar();
            });
        }
    };
    if (!controller) {
        // Reported from the event loop and not directly, so that the result arrives after borrar()
        // has returned, as an answer to a request would.
        QTimer::singleShot(0, this, [fin]() { fin(QStringLiteral("No hay Tavik conectado.")); });
        return;
    }
    controller->borrarElegidos(ids, this, fin);
}

// Selects or deselects the given rows and leaves the others as they are.
void PanelBorrar::seleccionar(const QList<int> &filas, bool elegidas)
{
    QItemSelection seleccion;
    for (int fila : filas)
        seleccion.select(m_modelo->index(fila), m_modelo->index(fila));
    // The selection model emits selectionChanged within select(), so raising the flag around the
    // call is enough to mute the handler.
    m_sincronizando = true;
    m_vista->selectionModel()->select(seleccion, elegidas ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    m_sincronizando = false;
}

// Brings the whole panel in line with its state, walking all rows. A single tick uses
// refrescarId() instead, which touches only the rows of that id.
void PanelBorrar::refrescar()
{
    m_titulo->setText(panel_borrar_vista::titulo(m_etiqueta));
    // The selection mirrors the ticks, in runs of neighbouring rows.
    QItemSelection seleccion;
    int desde = -1;
    // Goes one step past the last row so that a run reaching the end is closed too. With rows 1, 2
    // and 4 of 5 ticked (counting from 0), the ranges are 1 to 2 and, closed at i = 5, 4 to 4.
    for (int i = 0; i <= m_opciones.size(); ++i) {
        const bool si = i < m_opciones.size() && elegida(i) && !borrada(i);
        if (si && desde < 0)
            desde = i;
        if (!si && desde >= 0) {
            seleccion.select(m_modelo->index(desde), m_modelo->index(i - 1));
            desde = -1;
        }
    }
    m_sincronizando = true;
    // Replaces the old selection in one call, so rows that lost their tick are deselected as well.
    m_vista->selectionModel()->select(seleccion, QItemSelectionModel::ClearAndSelect);
    m_sincronizando = false;
    m_modelo->cambiaron(0, int(m_opciones.size()) - 1);
    refrescarBotones();
}

void PanelBorrar::refrescarId(const QString &id)
{
    const QList<int> filas = m_filasDeId.value(id);
    // A deleted id is always deselected here, even if the view had just selected its row.
    seleccionar(filas, m_elegidosSet.contains(id) && !m_borrados.contains(id));
    for (int fila : filas)
        m_modelo->cambiaron(fila, fila);
    refrescarBotones();
}

// Sets the error line and both buttons from the state. It must run after each change of the ticks,
// the deleted ids, m_error or m_borrando.
void PanelBorrar::refrescarBotones()
{
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    const int n = int(m_elegidos.size());
    m_borrar->setLabel(panel_borrar_vista::botonBorrar(n));
    m_borrar->setAccessibleName(panel_borrar_vista::botonBorrar(n));
    // The button has a tap handler only while there are ticks and no deletion is running.
    if (n > 0 && !m_borrando)
        m_borrar->setOnTap([this]() { borrarElegidos(); });
    else
        m_borrar->clearOnTap();
    // Counts distinct ids and not rows, so a repeated id adds one to the number on the button.
    const int v = cuantasVivas();
    m_todos->setLabel(panel_borrar_vista::botonTodos(v));
    m_todos->setEnabled(v > 0 && !m_borrando);
}

QString PanelBorrar::tituloMostrado() const
{
    return m_titulo->text();
}

QString PanelBorrar::errorMostrado() const
{
    // Asks whether the label itself was hidden. isVisible() would also be false while the window
    // has not been shown, and would lose the message.
    return m_errorLabel->isHidden() ? QString() : m_errorLabel->text();
}

QAbstractItemView *PanelBorrar::lista() const
{
    return m_vista;
}

int PanelBorrar::filas() const
{
    return m_modelo->rowCount();
}

// In the coordinates of the list's viewport, so it moves as the list scrolls.
QRect PanelBorrar::rectDeFila(int i) const
{
    return m_vista->visualRect(m_modelo->index(i));
}

bool PanelBorrar::filaBorrada(int i) const
{
    return borrada(i);
}

// Reads the model's check state, so it is also true for deleted rows; elegida() tells the live
// ticks.
bool PanelBorrar::filaMarcada(int i) const
{
    return m_modelo->index(i).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// A row out of range gives an empty string rather than the default icon.
QString PanelBorrar::iconoDeFila(int i) const
{
    return i >= 0 && i < m_opciones.size() ? panel_borrar_vista::icono(m_opciones.at(i).dom) : QString();
}

QAbstractButton *PanelBorrar::botonBorrar() const
{
    return m_borrar;
}

QAbstractButton *PanelBorrar::botonTodos() const
{
    return m_todos;
}

QAbstractButton *PanelBorrar::botonCerrar() const
{
    return m_cerrar;
}

}  // namespace tavik
