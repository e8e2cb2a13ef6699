/*
 * Shows a long track list through row widgets that exist only in and near the visible part of a
 * scroll area, while the list's fixed height stands for all the rows. mostrar compares the new
 * tracks with the live rows, drops those that left or changed, and hands over to recolocar, which
 * computes the row tops and the total height. actualizar then creates, drops and places rows for
 * the current view; scrolling, resizing and showing lead there too. Live rows are found by the
 * track's clave, so claves must be unique within a list.
 */
#include "screens/multimedia/lista_pistas.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tavik {

namespace {

constexpr int kEntreFilas = 8;
// Room under the last row, inside the list, for the cards' shadows.
constexpr int kPie = 8;

}  // namespace

// A null scroll is accepted: nothing is connected, and actualizar works from the top of the list.
// m_y starts with one entry because its last element is the end mark, not a row.
ListaPistas::ListaPistas(QScrollArea *scroll, Fabrica fabrica, QWidget *parent)
    : QWidget(parent), m_scroll(scroll), m_fabrica(std::move(fabrica))
{
    setObjectName(QStringLiteral("multimediaPistas"));
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(0);
    m_y.push_back(0);
    if (m_scroll) {
        connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { actualizar(); });
        m_scroll->viewport()->installEventFilter(this);
    }
}

void ListaPistas::medir()
{
    // Clamping the results to 0 or more makes this test true after the first call, so the samples
    // are built once.
    if (m_altoConCarpeta >= 0)
        return;
    // Every row of a kind is as tall (one line per label), so one sample of each kind says it.
    auto alto = [this](const QString &carpeta) {
        PistaSd muestra;
        muestra.nombre = QStringLiteral("Canción");
        muestra.carpeta = carpeta;
        QWidget *card = m_fabrica(muestra, this);
        card->ensurePolished();
        if (card->layout())
            card->layout()->activate();
        // The list may still be narrower than a real row here, so wrapping heights are asked for
        // at 200 pixels or more.
        const int h = card->hasHeightForWidth() ? card->heightForWidth(std::max(width(), 200)) : card->sizeHint().height();
        delete card;
        return std::max(h, 0);
    };
    m_altoConCarpeta = alto(QStringLiteral("Carpeta"));
    m_altoSinCarpeta = alto(QString());
}

void ListaPistas::mostrar(const QList<PistaSd> &pistas)
{
    const bool iguales = pistas.size() == m_pistas.size()
        && std::equal(pistas.cbegin(), pistas.cend(), m_pistas.cbegin(), [](const PistaSd &a, const PistaSd &b) {
               return a.clave == b.clave && a.mismoContenido(b);
           });
    // Reset even when nothing changed, so the value speaks only of the latest call.
    m_focoPerdidoEn = -1;
    if (iguales)
        return;
    medir();
    QWidget *foco = QApplication::focusWidget();
    QHash<quint64, int> indice;
    indice.reserve(pistas.size());
    for (int i = 0; i < pistas.size(); ++i)
        indice.insert(pistas.at(i).clave, i);
    // A row whose track left or changed goes; the focus, if it was there, moves to the row that
    // takes its place (the same place for a changed track, else the nearest one).
    for (auto it = m_vivas.begin(); it != m_vivas.end();) {
        const auto donde = indice.constFind(it.key());
        const bool sigue = donde != indice.cend() && pistas.at(*donde).mismoContenido(it->pista);
        if (sigue) {
            it->pista = pistas.at(*donde);
            ++it;
            continue;
        }
        // m_indice still holds the old positions here. If the focused row was 9 and the new list
        // has 5 tracks, min(9, 4) gives 4; an empty list gives -1, no row.
        if (it->card && it->card->isAncestorOf(foco)) {
            if (donde != indice.cend())
                m_focoPerdidoEn = *donde;
            else
                m_focoPerdidoEn = std::min(m_indice.value(it.key(), 0), int(pistas.size()) - 1);
        }
        soltar(it->card);
        it = m_vivas.erase(it);
    }
    m_pistas = pistas;
    m_indice = std::move(indice);
    recolocar();
}

// m_y gets one entry more than there are tracks: each row's top, then the bottom of the last row.
// Two rows of 60 give 0, 68 and 128, and a list height of 136.
void ListaPistas::recolocar()
{
    m_y.assign(size_t(m_pistas.size()) + 1, 0);
    int y = 0;
    for (int i = 0; i < m_pistas.size(); ++i) {
        m_y[size_t(i)] = y;
        y += m_pistas.at(i).carpeta.isEmpty() ? m_altoSinCarpeta : m_altoConCarpeta;
        if (i + 1 < m_pistas.size())
            y += kEntreFilas;
    }
    m_y.back() = y;
    const int alto = m_pistas.isEmpty() ? 0 : y + kPie;
    if (height() != alto)
        setFixedHeight(alto);
    actualizar();
}

QRect ListaPistas::rectDeFila(int i) const
{
    if (i < 0 || i >= m_pistas.size())
        return {};
    const int alto = m_pistas.at(i).carpeta.isEmpty() ? m_altoSinCarpeta : m_altoConCarpeta;
    return QRect(0, m_y[size_t(i)], width(), alto);
}

// Only makes and registers the row; the caller must place and show it.
QWidget *ListaPistas::crear(int i)
{
    const PistaSd &pista = m_pistas.at(i);
    QWidget *card = m_fabrica(pista, this);
    m_vivas.insert(pista.clave, Viva{pista, card});
    return card;
}

// Hidden at once so it can't overlap its replacement before deletion. The caller removes the entry
// from m_vivas.
void ListaPistas::soltar(QWidget *card)
{
    if (!card)
        return;
    // Later, not now: the row's own button may be running the handler that led here.
    card->hide();
    card->deleteLater();
}

// A row made here out of sight lasts only until the next actualizar, unless it gets the focus.
QWidget *ListaPistas::fila(int i)
{
    if (i < 0 || i >= m_pistas.size())
        return nullptr;
    const auto it = m_vivas.constFind(m_pistas.at(i).clave);
    if (it != m_vivas.cend() && it->card)
        return it->card;
    QWidget *card = crear(i);
    card->setGeometry(rectDeFila(i));
    card->show();
    return card;
}

void ListaPistas::actualizar()
{
    // Placing rows can raise events that lead back here, and a nested run would change m_vivas
    // during the loops below.
    if (m_actualizando || m_pistas.isEmpty()) {
        return;
    }
    m_actualizando = true;
    // What the scroll area shows, in this list's coordinates, and one screen more on each side.
    QRect vista(0, 0, width(), 0);
    if (m_scroll && m_scroll->viewport()->isAncestorOf(this)) {
        QWidget *vp = m_scroll->viewport();
        vista = QRect(mapFrom(vp, QPoint(0, 0)), vp->size());
    }
    const int margen = std::max(vista.height(), 200);
    const int arriba = vista.top() - margen;
    const int abajo = vista.bottom() + margen;
    // The last row starting at or above the upper limit comes first, as it may reach into range.
    // With rows of 60, a 600-high view scrolled to 1000 spans 400 to 2199: row 5 (top 340) to row
    // 32 (top 2176). The end mark is left out of the search, so the index stays valid past the
    // last row.
    const auto primera = std::upper_bound(m_y.cbegin(), m_y.cend() - 1, arriba);
    int desde = int(std::max<std::ptrdiff_t>(0, (primera - m_y.cbegin()) - 1));
    int hasta = desde;
    while (hasta + 1 < m_pistas.size() && m_y[size_t(hasta + 1)] <= abajo)
        ++hasta;

    // Rows far from sight go, but the one that holds the focus.
    QWidget *foco = QApplication::focusWidget();
    for (auto it = m_vivas.begin(); it != m_vivas.end();) {
        const int i = m_indice.value(it.key(), -1);
        const bool cerca = i >= desde && i <= hasta;
        if (!it->card || (!cerca && !it->card->isAncestorOf(foco))) {
            soltar(it->card);
            it = m_vivas.erase(it);
        } else {
            ++it;
        }
    }
    QList<QPair<int, QWidget *>> vivas;
    vivas.reserve(m_vivas.size() + (hasta - desde + 1));
    for (int i = desde; i <= hasta; ++i)
        if (!m_vivas.contains(m_pistas.at(i).clave))
            crear(i);
    // A focused row kept outside the range is placed and linked in the tab order too.
    for (auto it = m_vivas.cbegin(); it != m_vivas.cend(); ++it)
        vivas.append({m_indice.value(it.key()), it->card});
    std::sort(vivas.begin(), vivas.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QWidget *anterior = nullptr;
    for (const auto &[i, card] : std::as_const(vivas)) {
        const QRect r = rectDeFila(i);
        if (card->geometry() != r)
            card->setGeometry(r);
        if (card->isHidden())
            card->show();
        // The keyboard goes from row to row in list order, whatever order they were made in.
        for (QWidget *w : card->findChildren<QWidget *>()) {
            if (!(w->focusPolicy() & Qt::TabFocus))
                continue;
            if (anterior)
                QWidget::setTabOrder(anterior, w);
            anterior = w;
        }
    }
    m_actualizando = false;
}

QList<QWidget *> ListaPistas::filasVivas() const
{
    QList<QPair<int, QWidget *>> vivas;
    for (auto it = m_vivas.cbegin(); it != m_vivas.cend(); ++it)
        if (it->card)
            vivas.append({m_indice.value(it.key()), it->card});
    std::sort(vivas.begin(), vivas.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QWidget *> out;
    for (const auto &v : vivas)
        out << v.second;
    return out;
}

// A taller viewport uncovers rows without scrolling or resizing the list. The event is passed on.
bool ListaPistas::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        actualizar();
    return QWidget::eventFilter(watched, event);
}

void ListaPistas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    actualizar();
}

void ListaPistas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    actualizar();
}

}  // namespace tavik
