/*
 * Shows found files in a list and opens the selected one, or its folder, through the workspace
 * channel. The panel's own members hold the results, the selected row and the opened paths; the
 * model reads them at each query, the delegate paints from the model's roles, and the list turns
 * mouse events into callbacks. Clicks, arrow keys and assistive technology end in seleccionar,
 * which sets the row and has the view mirror it. Neither model nor view notices a change to those
 * members, so refrescarFilas has to follow it, after a model reset when the list is replaced.
 */
#include "screens/panels/panel_resultados.h"

#include "screens/panels/organizar_comun.h"
#include "screens/panels/resultados_vista.h"
#include "services/panels/panel_controller.h"
#include "services/workspace/workspace_canal.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/pill.h"
#include "widgets/styled_label.h"

#include "theme/material_icon.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QVariantMap>

#include <functional>

namespace tavik {

namespace panel_resultados_detalle {

namespace {

using organizar_comun::dibujarLinea;

// One row: the kind icon, the name over the holding folder, the opened mark and the "fuera de
// Tavik" pill, 12 apart inside margins of 12 across and 8 down; rows 2 apart.
constexpr int kMargenX = 12;
constexpr int kMargenY = 8;
constexpr int kEspacio = 12;
constexpr int kIcono = 22;
constexpr int kCheck = 18;
// The gap is part of each row's height: sizeHint adds it and paint leaves it bare at the bottom,
// so the two must use the same constant.
constexpr int kEntreFilas = 2;
constexpr qreal kRadio = 12;

// Measured in Medidas and drawn in the delegate; both must use this same text or the pill would
// not fit its label.
const QString kFuera = QStringLiteral("fuera de Tavik");
const QString kAbierto = QStringLiteral("Abierto");

// Everything a row's size and drawing depend on but its data, computed once per list.
struct Medidas {
    Medidas() : fuentePill(textStyle(TextRole::PillLabel).font()), pill(Pill::naturalSize(fuentePill, kFuera)) {}
    // Every row has both lines, so every row is as tall.
    int contenido() const { return std::max({kIcono, lineas.alto(true), kCheck, pill.height()}); }

    organizar_comun::DosLineas lineas;
    // Has to be declared before pill: members are initialised in declaration order, and the pill's
    // size is computed from this font.
    QFont fuentePill;
    QSize pill;
};

}  // namespace

// Roles private to this panel, starting at the first value Qt leaves to applications. The delegate
// paints from them, and the panel's row queries further down read the same ones.
constexpr int kCarpetaRole = Qt::UserRole;
constexpr int kIconoRole = Qt::UserRole + 1;
constexpr int kAbiertaRole = Qt::UserRole + 2;
constexpr int kFueraRole = Qt::UserRole + 3;
constexpr int kSeleccionadaRole = Qt::UserRole + 4;

// The panel's entries as a list: each row reads the panel's state.
class Modelo : public QAbstractListModel {
public:
    explicit Modelo(PanelResultados *panel) : QAbstractListModel(panel), m_panel(panel) {}

    // To be called once m_resultados already holds the new list. The reset makes the view forget
    // its old indexes and also empties its selection model, so refrescarFilas has to run
    // afterwards to put the selection back.
    void reiniciar()
    {
        beginResetModel();
        endResetModel();
    }
    void cambiaron(int primera, int ultima)
    {
        // Both ends are inclusive. An empty list arrives as 0 and -1 and emits nothing; five rows
        // arrive as 0 and 4. No roles are named, so the view takes all of them as changed.
        if (primera <= ultima)
            Q_EMIT dataChanged(index(primera), index(ultima));
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat: only the invisible root has children.
        return parent.isValid() ? 0 : int(m_panel->m_resultados.size());
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // setDatos replaces the list before it resets the model, so an index from a longer, older
        // list could still be asked about in between; it gets an empty value instead of reading
        // past the end.
        if (!index.isValid() || index.row() >= m_panel->m_resultados.size())
            return {};
        const WsFile &f = m_panel->m_resultados.at(index.row());
        const bool abierta = m_panel->m_abiertos.contains(f.path);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return f.name();
        // Puts the check mark into words for assistive technology. An opened entry in "Docs" reads
        // "Docs. Abierto"; with an empty folder it reads just "Abierto", without the leading full
        // stop.
        case Qt::AccessibleDescriptionRole: {
            const QString carpeta = resultados_vista::carpetaDe(f.path);
            if (!abierta)
                return carpeta;
            return carpeta.isEmpty() ? kAbierto : carpeta + QStringLiteral(". ") + kAbierto;
        }
        case kCarpetaRole:
            return resultados_vista::carpetaDe(f.path);
        case kIconoRole:
            return resultados_vista::icono(resultados_vista::tipoDe(f));
        case kAbiertaRole:
            return abierta;
        case kFueraRole:
            return !f.insideWorkspace;
        // Answers from the panel's selection and not the view's, so the gold tint follows
        // m_seleccion even while the two are being brought together.
        case kSeleccionadaRole:
            return index.row() == m_panel->m_seleccion;
        default:
            return {};
        }
    }

private:
    PanelResultados *m_panel;
};

// Paints a row as the panel's rows look: the gold tint of the selected row (the hairline tint
// under the pointer), the kind icon, the name over the folder, the check mark once opened and
// the pill of an entry outside the workspace.
class Delegado : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Written by Lista::seguir, which also repaints the rows concerned; changing the number alone
    // draws nothing. It is -1 when the pointer is over no row.
    int encima = -1;  // the row under the pointer

    // The same for every row, which setUniformItemSizes in Lista relies on. With contents 40 high
    // it gives 8 + 40 + 8 + 2 = 58.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // No width of its own: the list gives every row its viewport's width.
        return QSize(0, kMargenY + m_medidas.contenido() + kMargenY + kEntreFilas);
    }

    // Lays the row out from both ends: the icon fixes where the text starts, then the pill and the
    // check mark, when present, each move the right limit inwards, and the two text lines get what
    // remains.
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        const Medidas &m = m_medidas;
        const QRect fila = opt.rect.adjusted(0, 0, 0, -kEntreFilas);
        p->save();
        // Selection wins over the pointer, so a selected row under the pointer keeps its gold
        // tint. A row that is neither stays transparent and skips the drawing below.
        QColor fondo = Qt::transparent;
        if (index.data(kSeleccionadaRole).toBool())
            fondo = color(ColorRole::Gold, 0.14);
        else if (index.row() == encima)
            fondo = color(ColorRole::Hairline);
        if (fondo.alpha() != 0) {
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(fondo);
            p->drawRoundedRect(QRectF(fila), kRadio, kRadio);
            p->setRenderHint(QPainter::Antialiasing, false);
        }
        const QRect area = fila.adjusted(kMargenX, kMargenY, -kMargenX, -kMargenY);
        paintIcon(*p, QRectF(area.left(), area.top() + (area.height() - kIcono) / 2, kIcono, kIcono),
                  index.data(kIconoRole).toString(), color(ColorRole::Gold));
        const int x = area.left() + kIcono + kEspacio;
        // QRect::right() is the last pixel inside, so one more gives the exclusive edge. For a row
        // 400 wide at 0, area runs from 12 to 387, x is 46 and derecha 388. A pill 100 wide starts
        // at 288 and leaves 276; the check mark then starts at 258 and leaves 246, so the text
        // gets 200.
        int derecha = area.right() + 1;
        if (index.data(kFueraRole).toBool()) {
            const QRect pill(QPoint(derecha - m.pill.width(), area.top() + (area.height() - m.pill.height()) / 2), m.pill);
            Pill::paint(*p, pill, m.fuentePill, kFuera, color(ColorRole::TextSecondary));
            derecha = pill.left() - kEspacio;
        }
        if (index.data(kAbiertaRole).toBool()) {
            const int izquierda = derecha - kCheck;
            paintIcon(*p, QRectF(izquierda, area.top() + (area.height() - kCheck) / 2, kCheck, kCheck),
                      QStringLiteral("check_circle"), color(ColorRole::Success));
            derecha = izquierda - kEspacio;
        }
        // In a very narrow row the pill and check mark can pass the start of the text; the width
        // then stops at 0 instead of going negative.
        const qreal ancho = std::max(0, derecha - x);
        const int arriba = area.top() + (area.height() - m.lineas.alto(true)) / 2;
        dibujarLinea(*p, m.lineas.lineaTitulo(x, arriba, ancho), m.lineas.fuenteTitulo, color(ColorRole::TextPrimary),
                     index.data().toString());
        dibujarLinea(*p, m.lineas.lineaSegunda(x, arriba, ancho), m.lineas.fuenteSegunda, color(ColorRole::TextMuted),
                     index.data(kCarpetaRole).toString());
        p->restore();
    }

private:
    const Medidas m_medidas;
};

// The rows: a press selects a row, a double click selects and opens it; the pointer is a hand
// over rows and tints the row under it. The keys stay with the panel (the list takes no focus).
class Lista : public QListView {
public:
    // Empty until the panel sets them, hence the checks before each call.
    std::function<void(int fila)> onSelect;
    std::function<void()> onOpen;

    explicit Lista(QWidget *parent) : QListView(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setUniformItemSizes(true);
        setFocusPolicy(Qt::NoFocus);
        // Without tracking, move events come only while a button is held, and the tint would not
        // follow a free pointer.
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
        // The rows sit on the card itself.
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
        setAccessibleName(QStringLiteral("Resultados"));
    }

    // The cast holds only once the panel has installed its Delegado; until then the view has Qt's
    // default delegate, so seguir must not run earlier.
    Delegado *delegado() const { return static_cast<Delegado *>(itemDelegate()); }

protected:
    // QListView's own handling is left out on purpose of the flow: the selection changes only
    // through onSelect and the panel. A press below the last row keeps the current selection.
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton) {
            e->ignore();
            return;
        }
        const QModelIndex i = indexAt(e->position().toPoint());
        if (i.isValid() && onSelect)
            onSelect(i.row());
    }
    void mouseReleaseEvent(QMouseEvent *e) override { seguir(e->position().toPoint()); }
    // Qt sends this in place of the second press. The row is selected again before opening because
    // onOpen opens the panel's current selection, and the second click may have landed on another
    // row.
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        const QModelIndex i = indexAt(e->position().toPoint());
        if (!i.isValid())
            return;
        if (onSelect)
            onSelect(i.row());
        if (onOpen)
            onOpen();
    }
    // Not passed on to QListView, so dragging with the button held moves the tint but never the
    // selection.
    void mouseMoveEvent(QMouseEvent *e) override { seguir(e->position().toPoint()); }
    void leaveEvent(QEvent *e) override
    {
        // A point left of the rows, where indexAt finds none, so the tint is cleared.
        seguir(QPoint(-1, -1));
        QListView::leaveEvent(e);
    }

private:
    // Moves the tint to the row at pos. Going from row 2 to row 5 repaints just those two, and a
    // move within one row repaints nothing.
    void seguir(const QPoint &pos)
    {
        Delegado *d = delegado();
        const QModelIndex i = indexAt(pos);
        const int fila = i.isValid() ? i.row() : -1;
        viewport()->setCursor(i.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (fila == d->encima)
            return;
        const int antes = d->encima;
        d->encima = fila;
        // After a shorter list arrives the old row may no longer exist; its index is then invalid,
        // its rectangle empty, and the update does nothing.
        if (antes >= 0)
            viewport()->update(visualRect(model()->index(antes, 0)));
        if (fila >= 0)
            viewport()->update(visualRect(i));
    }
};

}  // namespace panel_resultados_detalle

using organizar_comun::BotonContorno;
using panel_resultados_detalle::Delegado;
using panel_resultados_detalle::Lista;
using panel_resultados_detalle::Modelo;

PanelResultados::PanelResultados(AppContext &context, const QList<WsFile> &resultados, const QString &consulta,
                                 QWidget *parent)
    : PanelFlotante(context, QStringLiteral("Resultados"), parent)
    , m_resultados(resultados)
    , m_consulta(consulta)
{
    auto *body = cuerpo();
    const organizar_comun::Cabecera cabecera = ponerCabecera(QStringLiteral("search"), true, true);
    m_titulo = cabecera.titulo;
    m_subtitulo = cabecera.subtitulo;
    m_cerrar = cabecera.cerrar;
    m_modelo = new Modelo(this);
    m_vista = new Lista(this);
    m_vista->setItemDelegate(new Delegado(m_vista));
    // setModel gives the view a new selection model, so the connection to selectionChanged has to
    // be made after it.
    m_vista->setModel(m_modelo);
    m_vista->onSelect = [this](int fila) { seleccionar(fila); };
    m_vista->onOpen = [this]() { abrir(); };
    // A row selected from outside (assistive technology) becomes the panel's selection; the
    // list's selection always shows the panel's again.
    connect(m_vista->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &elegidas, const QItemSelection &) {
                // refrescarFilas changes the view's selection itself; without this check that
                // change would come back here and call it again.
                if (m_sincronizando)
                    return;
                // Holds only the newly selected rows. When it is empty something was just
                // deselected, and the mirror puts the panel's row back.
                const QModelIndexList filas = elegidas.indexes();
                if (!filas.isEmpty())
                    seleccionar(filas.first().row());
                else
                    refrescarFilas();
            });
    body->addWidget(m_vista, 1);

    // Actions
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_abrir = new GoldButton(QStringLiteral("Abrir"));
    m_abrir->setIconName(QStringLiteral("open_in_new"));
    m_abrirCarpeta = new BotonContorno(QStringLiteral("Abrir carpeta"), QStringLiteral("folder_open"), nullptr);
    actions->addWidget(m_abrir, 1);
    actions->addWidget(m_abrirCarpeta, 1);
    body->addLayout(actions);

    connect(m_abrirCarpeta, &QAbstractButton::clicked, this, [this]() { abrirCarpeta(); });

    // The controller may be absent; the panel then keeps the list it was built with. Its signal
    // also covers other changes, so the type and contents are compared first, sparing the list a
    // needless reset.
    if (m_context.panel) {
        connect(m_context.panel, &PanelController::changed, this, [this]() {
            PanelController *panel = m_context.panel;
            if (panel && panel->tipo() == PanelTipo::resultados
                && (panel->resultados() != m_resultados || panel->consulta() != m_consulta))
                setDatos(panel->resultados(), panel->consulta());
        });
    }

    // The members already hold these values, but this call is what fills the titles, the buttons
    // and the view, so it needs all the widgets to exist.
    setDatos(resultados, consulta);
    // Tab goes from the panel to the close button and on to the two actions; the list is no stop
    // because it takes no focus.
    setTabOrder(this, m_cerrar);
    setTabOrder(m_cerrar, m_abrir);
    setTabOrder(m_abrir, m_abrirCarpeta);
}

// Replaces the list in a fixed order: the members first, since the selection is worked out from
// the new size, then the model reset, then the mirror. Opened marks are kept by path, so an entry
// that is also in the new list still shows its check mark.
void PanelResultados::setDatos(const QList<WsFile> &resultados, const QString &consulta)
{
    m_resultados = resultados;
    m_consulta = consulta;
    m_seleccion = resultados_vista::seleccionTras(m_seleccion, int(m_resultados.size()));
    m_titulo->setText(resultados_vista::titulo(m_resultados));
    m_subtitulo->setText(resultados_vista::subtitulo(m_consulta));
    // With no results Abrir loses its handler and Abrir carpeta is disabled. The Enter key does
    // not go through the buttons, which is why abrir checks the selection itself.
    const bool hay = !m_resultados.isEmpty();
    if (hay)
        m_abrir->setOnTap([this]() { abrir(); });
    else
        m_abrir->clearOnTap();
    m_abrirCarpeta->setEnabled(hay);
    m_modelo->reiniciar();
    refrescarFilas();
}

void PanelResultados::refrescarFilas()
{
    // The list's selection and current row mirror the panel's selection, for assistive
    // technology; the rows read the rest from the panel.
    m_sincronizando = true;
    // A selection outside the list, as with an empty one, clears both the current row and the
    // selected one in the view.
    if (m_seleccion >= 0 && m_seleccion < m_resultados.size())
        m_vista->selectionModel()->setCurrentIndex(m_modelo->index(m_seleccion), QItemSelectionModel::ClearAndSelect);
    else
        m_vista->selectionModel()->clear();
    m_sincronizando = false;
    m_modelo->cambiaron(0, int(m_resultados.size()) - 1);
}

// Ignores a row outside the list, so the arrows stop at the ends instead of wrapping: with five
// rows, Down on row 4 asks for 5 and nothing changes.
void PanelResultados::seleccionar(int indice)
{
    if (indice < 0 || indice >= m_resultados.size())
        return;
    m_seleccion = indice;
    refrescarFilas();
    // Before the panel is laid out there is no sight to bring the row into.
    if (m_vista->isVisible())
        m_vista->scrollTo(m_modelo->index(indice));
}

void PanelResultados::abrir()
{
    if (m_seleccion < 0 || m_seleccion >= m_resultados.size())
        return;
    ejecutar(QStringLiteral("openPath"), m_resultados.at(m_seleccion).path, true);
}

void PanelResultados::abrirCarpeta()
{
    if (m_seleccion < 0 || m_seleccion >= m_resultados.size())
        return;
    // Passes false because showing the folder does not count as opening the entry, so it gets no
    // check mark.
    ejecutar(QStringLiteral("reveal"), m_resultados.at(m_seleccion).path, false);
}

// Sends one request with the path as its only argument. The callback holds copies of the method
// and path, so the answer marks the entry it was sent for even if the selection or the list has
// changed since. ejecutado is emitted on the answer, not on the request.
void PanelResultados::ejecutar(const QString &metodo, const QString &path, bool marcar)
{
    const CanalWorkspace canal(m_context.channels);
    canal.invocarCanal(metodo, QVariantMap{{QStringLiteral("path"), path}}, this,
                       [this, metodo, path, marcar](const std::optional<QVariant> &) {
                           // Whatever the host answered: a failed open is marked all the same.
                           if (marcar) {
                               m_abiertos.insert(path);
                               refrescarFilas();
                           }
                           emit ejecutado(metodo, path);
                       });
}

QString PanelResultados::tituloMostrado() const
{
    return m_titulo->text();
}

QString PanelResultados::subtituloMostrado() const
{
    return m_subtitulo->text();
}

QAbstractItemView *PanelResultados::lista() const
{
    return m_vista;
}

int PanelResultados::filas() const
{
    return m_modelo->rowCount();
}

QRect PanelResultados::rectDeFila(int i) const
{
    return m_vista->visualRect(m_modelo->index(i));
}

// This and the two queries below read the roles the delegate paints from, so they report what is
// drawn. A row outside the list gives an invalid index and thus false.
bool PanelResultados::filaSeleccionada(int i) const
{
    return m_modelo->index(i).data(panel_resultados_detalle::kSeleccionadaRole).toBool();
}

bool PanelResultados::filaMarcada(int i) const
{
    return m_modelo->index(i).data(panel_resultados_detalle::kAbiertaRole).toBool();
}

bool PanelResultados::filaConPill(int i) const
{
    return m_modelo->index(i).data(panel_resultados_detalle::kFueraRole).toBool();
}

QAbstractButton *PanelResultados::botonAbrir() const
{
    return m_abrir;
}

QAbstractButton *PanelResultados::botonAbrirCarpeta() const
{
    return m_abrirCarpeta;
}

QAbstractButton *PanelResultados::botonCerrar() const
{
    return m_cerrar;
}

// Arrows and both Enter keys are used up here; other keys go on to the base panel.
void PanelResultados::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        seleccionar(m_seleccion - 1);
        return;
    case Qt::Key_Down:
        seleccionar(m_seleccion + 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        abrir();
        return;
    default:
        break;
    }
    PanelFlotante::keyPressEvent(event);
}

}  // namespace tavik
