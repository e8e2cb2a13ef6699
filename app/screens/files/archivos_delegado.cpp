/*
 * Paints the rows of the file list and fades a highlight in and out under the pointer. setEncima
 * names the hovered path and starts the timer, each tick of paso moves the levels in m_nivel
 * towards their goals and asks for a repaint, and paint reads the level of its row. Levels are
 * keyed by path, not by row number, so a fade stays with its file when the rows change order.
 */
#include "screens/files/archivos_delegado.h"

#include "screens/files/archivos_columnas.h"
#include "screens/files/archivos_modelo.h"
#include "screens/files/files_format.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QFontMetrics>
#include <QListView>
#include <QPainter>

#include <algorithm>

namespace tavik {

ArchivosView::Delegado::Delegado(ArchivosView *view, QListView *lista)
    : QStyledItemDelegate(lista), m_view(view), m_lista(lista)
{
    m_tick.setInterval(16);
    QObject::connect(&m_tick, &QTimer::timeout, lista, [this] { paso(); });
}

void ArchivosView::Delegado::setEncima(const QString &path)
{
    if (path == m_encima)
        return;
    m_encima = path;
    // An entry that is still fading out keeps its level, so a pointer that comes back resumes from
    // there instead of from 0.
    if (!path.isEmpty())
        m_nivel.try_emplace(path, 0.0);
    // Started for an empty path too: the row just left still has to fade out.
    m_tick.start();
}

QSize ArchivosView::Delegado::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(200, kFilaAlto);
}

void ArchivosView::Delegado::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    // The cast checks nothing, so the list must hold a Modelo directly, not a proxy around one.
    const auto *modelo = static_cast<Modelo *>(m_lista->model());
    const auto &filas = modelo->filas();
    if (index.row() >= filas.size())
        return;
    const WsFile &f = filas[index.row()];
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = opt.rect;
    const auto it = m_nivel.find(f.path);
    const qreal nivel = it == m_nivel.end() ? 0.0 : it->second;
    const bool foco = opt.state & QStyle::State_HasFocus && m_lista->hasFocus();
    // Keyboard focus counts as a full level at once, with no fade; hovering at level 0.5 gives
    // half the opacity, 0.0225.
    if (nivel > 0 || foco) {
        p->setPen(Qt::NoPen);
        p->setBrush(tavik::color(ColorRole::TextPrimary, 0.045 * std::max(nivel, foco ? 1.0 : 0.0)));
        p->drawRoundedRect(QRectF(r).adjusted(2, 1, -2, -1), 10, 10);
    }
    const Columnas c = columnas(r);
    // Badge
    const QColor kc = colorDe(f);
    const QRectF badge(c.nombre.left(), r.center().y() - 15 + 0.5, 30, 30);
    p->setPen(Qt::NoPen);
    p->setBrush(withOpacity(kc, 0.14));
    p->drawRoundedRect(badge, 8, 8);
    paintIcon(*p, QRectF(badge.center().x() - 8.5, badge.center().y() - 8.5, 17, 17), iconoDe(f), kc);
    // Name and, outside the workspace, its folder
    const int nx = c.nombre.left() + 30 + 12;
    // For a name column 200 wide starting at 12, right() is 211, the text starts at 54 and `nw` is
    // 157; textoFila takes another 8 off, so names are elided at 149.
    const int nw = c.nombre.right() - nx;
    const QFont fn = textStyle(TextRole::BodyMedium).withSize(13.5).withWeight(500).font();
    const QFont fs = textStyle(TextRole::BodySmall).font();
    const bool fuera = !modelo->dentro(index.row());
    p->setFont(fn);
    p->setPen(tavik::color(ColorRole::TextPrimary));
    // The two lines take 7 to 27 and 27 to 44 of the row's 52, which leaves 8 below them.
    if (fuera) {
        p->drawText(QRect(nx, r.top() + 7, nw, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    textoFila(QFontMetrics(fn), f.name(), nw));
        p->setFont(fs);
        p->setPen(tavik::color(ColorRole::TextMuted));
        p->drawText(QRect(nx, r.top() + 27, nw, 17), Qt::AlignLeft | Qt::AlignVCenter,
                    textoFila(QFontMetrics(fs), _carpetaCorta(f.path), nw));
    } else {
        p->drawText(QRect(nx, r.top(), nw, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    textoFila(QFontMetrics(fn), f.name(), nw));
    }
    const QFont fc = textStyle(TextRole::BodySmall).withSize(12.5).font();
    p->setFont(fc);
    p->setPen(tavik::color(ColorRole::TextSecondary));
    const QFontMetrics fm(fc);
    // columnas() leaves a dropped column as an empty rectangle, so this test and the one for the
    // size decide what is drawn; the date has no such test because it is always given a place.
    if (!c.tipo.isEmpty())
        p->drawText(c.tipo, Qt::AlignLeft | Qt::AlignVCenter, textoFila(fm, tipoDe(f), c.tipo.width()));
    p->drawText(c.modificado, Qt::AlignLeft | Qt::AlignVCenter,
                textoFila(fm, cuandoLegible(f.modified), c.modificado.width()));
    if (!c.tamano.isEmpty())
        p->drawText(c.tamano, Qt::AlignLeft | Qt::AlignVCenter,
                    textoFila(fm, f.isDir ? QStringLiteral("—") : tamanoLegible(f.size), c.tamano.width()));
    paintIcon(*p, QRectF(c.menu.center().x() - 9, c.menu.center().y() - 9, 18, 18), QStringLiteral("more_horiz"),
              tavik::color(ColorRole::TextMuted));
    p->restore();
}

void ArchivosView::Delegado::paso()
{
    bool activo = false;
    for (auto it = m_nivel.begin(); it != m_nivel.end();) {
        const qreal meta = it->first == m_encima ? 1.0 : 0.0;
        // One tick's share of a 200 ms fade, 0.08. A full fade takes 13 ticks: 12 reach 0.96 and
        // the last is clamped.
        const qreal step = 16.0 / 200.0;
        // Clamping lands exactly on the goal, and the exact comparisons below rely on that;
        // without it the level would swing around the goal and the timer would never stop.
        it->second = meta > it->second ? std::min(meta, it->second + step) : std::max(meta, it->second - step);
        if (it->second != meta)
            activo = true;
        // Rows that have faded out are forgotten, so the map does not grow with each row the
        // pointer crosses. The hovered path is kept even at 0.
        if (it->second == 0.0 && it->first != m_encima)
            it = m_nivel.erase(it);
        else
            ++it;
    }
    // Once each level is at its goal the timer rests until setEncima starts it again; the repaint
    // below still runs, so the last step is shown.
    if (!activo)
        m_tick.stop();
    m_lista->viewport()->update();
}

}  // namespace tavik
