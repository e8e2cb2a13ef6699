/*
 * Builds the dashboard page: a header with the sync pill, a scrolling body with the needs, status
 * and recent-files cards, and a footer with the last report. Status changes run through
 * setStatus(), which asks DashboardTextos for the texts and hands them to the existing rows and
 * tiles by position. Workspace changes run through refreshFiles(), which replaces the file rows.
 * The body has no layout of its own: a resize of the scroll viewport reaches eventFilter(), and
 * relayoutBody() then chooses one or two columns and places the cards.
 */
#include "screens/dashboard/dashboard_view.h"

#include "screens/dashboard/card_header.h"
#include "screens/dashboard/dashboard_textos.h"
#include "screens/dashboard/ghost_button.h"
#include "screens/files/files_format.h"
#include "screens/shell/shell_sections.h"
#include "services/controller/tavik_controller.h"
#include "services/workspace/workspace_service.h"
#include "theme/fonts.h"
#include "theme/material_icon.h"
#include "theme/page_metrics.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/page_header.h"
#include "widgets/pill.h"
#include "widgets/soft_icon.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/text_button.h"
#include "utils/coalesced_update.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavik {

namespace {

constexpr int kSide = kPageMargin;
constexpr int kTop = 24;
constexpr int kGap = 24;

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The height a widget wants at a given width. Widgets whose height does not follow their width
// answer with their size hint, so the width plays no part for them.
int altoPara(QWidget *w, int width)
{
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}

// One need: icon, label and percentage on a line, the bar below.
class NeedRow : public QWidget
{
public:
    NeedRow(const NeedLine &line, QWidget *parent = nullptr) : QWidget(parent), m_line(line)
    {
        // The fixed height lets the needs card keep its height when values change, so a status
        // update needs no new body layout.
        setFixedHeight(44);
        setAccessibleName(line.etiqueta);
    }
    void setLine(const NeedLine &line)
    {
        // Only the value and its text are compared, as a row keeps the same label, icon and colour
        // role for life. The value counts apart from the percentage: 0.501 and 0.504 both read
        // "50%" but give bars of different length.
        if (line.porcentaje == m_line.porcentaje && line.valor == m_line.valor)
            return;
        m_line = line;
        update();
    }
    const NeedLine &line() const { return m_line; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = tavik::color(m_line.color);
        paintIcon(p, QRectF(0, 2, 20, 20), m_line.icono, c);
        const TextStyle label = textStyle(TextRole::BodyMedium).withColor(tavik::color(ColorRole::TextPrimary));
        p.setFont(label.font());
        p.setPen(label.color);
        p.drawText(QRectF(30, 0, width() - 100, 24), Qt::AlignLeft | Qt::AlignVCenter, m_line.etiqueta);
        const TextStyle pct = label.withWeight(700);
        p.setFont(pct.font());
        p.drawText(QRectF(width() - 80, 0, 80, 24), Qt::AlignRight | Qt::AlignVCenter, m_line.porcentaje);
        // In the 44 high row the bar takes 33 to 40 from the top, which leaves 4 free below it.
        const QRectF track(0, height() - 7 - 4, width(), 7);
        p.setPen(Qt::NoPen);
        p.setBrush(tavik::color(ColorRole::TextPrimary, 0.06));
        p.drawRoundedRect(track, 3.5, 3.5);
        if (m_line.valor > 0) {
            QRectF fill = track;
            // The fill is never narrower than the bar is high, so its round ends stay whole: 0.01
            // of a 400 wide track would be 4 and is drawn as 7. Zero draws no fill at all.
            fill.setWidth(std::max(7.0, track.width() * m_line.valor));
            p.setBrush(c);
            p.drawRoundedRect(fill, 3.5, 3.5);
        }
    }

private:
    NeedLine m_line;
};

// One fact: a rounded box with the icon and the label on a line, the value below.
class StatTile : public QWidget
{
public:
    explicit StatTile(const StatLine &line, QWidget *parent = nullptr) : QWidget(parent), m_line(line)
    {
        setFixedHeight(66);
        setAccessibleName(line.etiqueta);
        setAccessibleDescription(line.valor);
    }
    void setLine(const StatLine &line)
    {
        // A tile keeps its label and icon for life, so an equal value means that nothing visible
        // has changed.
        if (line.valor == m_line.valor)
            return;
        m_line = line;
        // The value is painted by hand, so the accessible description has to be updated with it
        // for assistive tools to read the current one.
        setAccessibleDescription(line.valor);
        update();
    }
    const StatLine &line() const { return m_line; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 wide outline wholly inside the widget and on pixel
        // centres.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(tavik::color(ColorRole::Hairline), 1));
        p.setBrush(tavik::color(ColorRole::TextPrimary, 0.02));
        p.drawRoundedRect(box, 14, 14);
        const int pad = 14;
        paintIcon(p, QRectF(pad, 12, 15, 15), m_line.icono, tavik::color(ColorRole::Gold));
        const TextStyle label = textStyle(TextRole::BodySmall).withColor(tavik::color(ColorRole::TextMuted));
        p.setFont(label.font());
        p.setPen(label.color);
        const QFontMetrics lm(label.font());
        // The label starts after the icon and a gap of 7, at 14 + 15 + 7 = 36. In a tile 200 wide
        // it has 200 - 36 - 14 = 150, and longer text ends in an ellipsis.
        const int labelX = pad + 15 + 7;
        p.drawText(QRectF(labelX, 10, width() - labelX - pad, 19), Qt::AlignLeft | Qt::AlignVCenter,
                   lm.elidedText(m_line.etiqueta, Qt::ElideRight, width() - labelX - pad));
        const TextStyle value = textStyle(TextRole::BodyMedium).withColor(tavik::color(ColorRole::TextPrimary)).withWeight(600);
        p.setFont(value.font());
        p.setPen(value.color);
        const QFontMetrics vm(value.font());
        p.drawText(QRectF(pad, 34, width() - 2 * pad, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   vm.elidedText(m_line.valor, Qt::ElideRight, width() - 2 * pad));
    }

private:
    StatLine m_line;
};

// The eight tiles in rows of two (inner width of 380 or more) or of one; 16 between them.
class TileGrid : public QWidget
{
public:
    explicit TileGrid(QWidget *parent = nullptr) : QWidget(parent)
    {
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Layouts ask for heightForWidth() only when the size policy says that the height depends
        // on the width.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    // The grid becomes the tile's parent and so its owner. The tile gets its place in the next
    // resizeEvent(), so tiles are to be added before the grid is sized.
    void add(StatTile *tile)
    {
        tile->setParent(this);
        m_tiles.append(tile);
    }
    const QList<StatTile *> &tiles() const { return m_tiles; }
    int columnsFor(int w) const { return DashboardTextos::columnasDeTiles(w); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        const int cols = columnsFor(w);
        // Rounds up so that a last, half-filled row counts. Eight tiles in two columns need 4
        // rows, 4 * 66 + 3 * 16 = 312 high; in one column they need 8 rows, 640 high. With no
        // tiles the formula would give -16, hence the test for 0.
        const int rows = int((m_tiles.size() + cols - 1) / cols);
        return rows == 0 ? 0 : rows * 66 + (rows - 1) * 16;
    }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
    QSize minimumSizeHint() const override { return QSize(120, 0); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Uses the same column rule, tile height and gap as heightForWidth(); a change to one must
        // be made in the other, or tiles are cut off or leave a hole.
        const int cols = columnsFor(width());
        // At a width of 401 each tile gets 385 / 2 = 192, and the second column starts at 208. The
        // odd pixel stays free at the right.
        const int tileW = cols == 2 ? (width() - 16) / 2 : width();
        for (int i = 0; i < m_tiles.size(); ++i) {
            const int r = i / cols, c = i % cols;
            m_tiles[i]->setGeometry(c * (tileW + 16), r * (66 + 16), tileW, 66);
        }
    }

private:
    QList<StatTile *> m_tiles;
};

// One recent file: the tinted kind badge, the name over the kind and date, the size at the right.
class RecienteRow : public QAbstractButton
{
public:
    RecienteRow(const WsFile &file, QWidget *parent = nullptr) : QAbstractButton(parent), m_file(file)
    {
        setFixedHeight(52);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(file.name());
        setText(file.name());
    }
    const WsFile &file() const { return m_file; }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Return and Enter click at once; other keys, Space among them, keep the base class's
        // handling.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Hover and keyboard focus share one highlight, so the row reached with Tab can be seen.
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(tavik::color(ColorRole::TextPrimary, 0.04));
            p.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        const QColor c = colorDe(m_file);
        const QRectF badge(6, (height() - 30) / 2.0, 30, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(c, 0.14));
        p.drawRoundedRect(badge, 8, 8);
        paintIcon(p, badge.adjusted(6.5, 6.5, -6.5, -6.5), iconoDe(m_file), c);

        const TextStyle sizeStyle = textStyle(TextRole::BodySmall).withColor(tavik::color(ColorRole::TextMuted));
        const QString size = tamanoLegible(m_file.size);
        const QFontMetrics sm(sizeStyle.font());
        // The size is measured before the name is placed because the name and the line below it
        // get only the width that is left.
        const int sizeW = sm.horizontalAdvance(size) + 2;
        p.setFont(sizeStyle.font());
        p.setPen(sizeStyle.color);
        p.drawText(QRectF(width() - 8 - sizeW, 0, sizeW, height()), Qt::AlignRight | Qt::AlignVCenter, size);

        const int x = 48;
        // With a row 300 wide and a size text of 50 this leaves 300 - 48 - 50 - 20 = 182, so the
        // name ends at 230 and the size starts at 242. A very narrow row is held at 0 and not
        // given a negative width.
        const int textW = std::max(0, width() - x - sizeW - 20);
        const TextStyle name = textStyle(TextRole::BodyMedium).withSize(13.5).withColor(tavik::color(ColorRole::TextPrimary));
        p.setFont(name.font());
        p.setPen(name.color);
        p.drawText(QRectF(x, 7, textW, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(name.font()).elidedText(m_file.name(), Qt::ElideRight, textW));
        const TextStyle sub = textStyle(TextRole::BodySmall).withSize(11.5).withColor(tavik::color(ColorRole::TextMuted));
        // The date is worded against the current day each time the row is painted, so a repaint
        // after midnight brings it up to date.
        const QString line = tipoDe(m_file) + s(" · ") +
                             cuandoLegible(m_file.modified, Clock::current().now().date());
        p.setFont(sub.font());
        p.setPen(sub.color);
        p.drawText(QRectF(x, 27, textW, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(sub.font()).elidedText(line, Qt::ElideRight, textW));
    }

private:
    WsFile m_file;
};

}  // namespace

// Builds every widget first and fills it afterwards: setStatus() and refreshFiles() use the pill,
// rows, tiles, footer and file card without null checks, so both run at the end. Controller and
// workspace are both optional; without them the page shows a default status and no files.
DashboardView::DashboardView(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context)
{
    setAccessibleName(s("Resumen"));
    const DeviceStatus status = m_ctx.controller ? m_ctx.controller->status() : DeviceStatus{};
    const SyncPill pill = DashboardTextos::pill(status);
    m_pill = new Pill(pill.texto, tavik::color(pill.color), pill.icono);
    m_header = new PageHeader(DashboardTextos::saludo(status.owner), s("Así está Tavik hoy"),
                              s("Su ánimo, sus necesidades, lo que viene y lo último que tocaste"), m_pill, 26,
                              QMargins(kPageMargin, 24, kPageMargin, 0));

    // Needs.
    m_needsCard = new TavikCard(nullptr, QMargins(24, 24, 24, 24));
    m_needsCard->body()->setSpacing(0);
    m_needsCard->body()->addWidget(new CardHeader(s("favorite"), tavik::color(ColorRole::Gold),
                                                  s("Necesidades de Tavik"), s("Así se siente y funciona")));
    m_needsCard->body()->addSpacing(20);
    // The rows are created once, in the order of necesidades(); setStatus() later relies on that
    // order and only changes their contents.
    const auto needs = DashboardTextos::necesidades(status.needs);
    for (int i = 0; i < needs.size(); ++i) {
        if (i > 0)
            m_needsCard->body()->addSpacing(16);
        auto *row = new NeedRow(needs[i]);
        m_needRows.append(row);
        m_needsCard->body()->addWidget(row);
    }

    // Facts.
    m_statusCard = new TavikCard(nullptr, QMargins(24, 24, 24, 24));
    m_statusCard->body()->setSpacing(0);
    m_statusCard->body()->addWidget(new CardHeader(s("sentiment_satisfied_alt"), tavik::color(ColorRole::Gold),
                                                   s("Estado de Tavik"), s("Información general del robot")));
    m_statusCard->body()->addSpacing(20);
    auto *grid = new TileGrid;
    for (const StatLine &line : DashboardTextos::estado(status))
        grid->add(new StatTile(line));
    // The grid's type is local to this source file, so the member is cast back to TileGrid
    // wherever the tiles are needed.
    m_tiles = grid;
    m_statusCard->body()->addWidget(grid);

    // Recent files.
    m_filesCard = new TavikCard(nullptr, QMargins(24, 24, 24, 24));
    m_filesCard->body()->setSpacing(0);
    auto *filesHead = new QHBoxLayout;
    filesHead->setSpacing(14);
    filesHead->addWidget(new SoftIcon(s("folder"), tavik::color(ColorRole::Gold), 40, 20), 0, Qt::AlignVCenter);
    auto *filesTitles = new QVBoxLayout;
    filesTitles->setSpacing(2);
    filesTitles->addWidget(new StyledLabel(s("Archivos recientes"),
                                           TextStyle{familyPoppins(), 17, 700, 0, 0, tavik::color(ColorRole::TextPrimary)}));
    filesTitles->addWidget(new StyledLabel(
        s("Workspace de Tavik"), textStyle(TextRole::BodySmall).withSize(12.5).withColor(tavik::color(ColorRole::TextMuted))));
    filesHead->addLayout(filesTitles, 1);
    m_finder = new GhostButton(s("folder_open"), s("Finder"));
    filesHead->addWidget(m_finder, 0, Qt::AlignVCenter);
    m_filesCard->body()->addLayout(filesHead);
    m_filesCard->body()->addSpacing(16);
    m_rowsHost = new QWidget;
    auto *rowsLayout = new QVBoxLayout(m_rowsHost);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(4);
    m_filesEmpty = new StyledLabel(QString(), textStyle(TextRole::BodyMedium).withSize(13).withColor(tavik::color(ColorRole::TextMuted)));
    m_filesEmpty->setWrap(true);
    m_filesEmpty->setAlignment(Qt::AlignCenter);
    m_filesCard->body()->addWidget(m_rowsHost);
    // The stretch of 1 gives the message the card's spare height, and its centred alignment then
    // puts it in the middle.
    m_filesCard->body()->addWidget(m_filesEmpty, 1);
    m_filesCard->body()->addStretch(0);
    m_allFiles = new TextButton(s("Ver todos los archivos"));
    m_allFiles->setFont(TextStyle{familyPoppins(), 13, 600, 0, 0, {}}.font());
    m_allFiles->setIconName(s("arrow_forward"));
    m_filesCard->body()->addSpacing(8);
    m_filesCard->body()->addWidget(m_allFiles, 0, Qt::AlignLeft);

    connect(m_finder, &QAbstractButton::clicked, this, [this] {
        // Without a workspace or a root folder there is nothing to reveal. refreshFiles() disables
        // the button in the same cases.
        if (m_ctx.workspace && !m_ctx.workspace->root().isEmpty())
            m_ctx.workspace->revelar(m_ctx.workspace->root(), this, [](const std::optional<QVariant> &) {});
    });
    connect(m_allFiles, &QAbstractButton::clicked, this, [this] { selectShellSection(this, s("Archivos")); });

    // The scrolling body: the cards placed by relayoutBody().
    m_body = new QWidget;
    // The cards are plain children of the body, with no layout between them, so their positions
    // come only from relayoutBody().
    m_needsCard->setParent(m_body);
    m_statusCard->setParent(m_body);
    m_filesCard->setParent(m_body);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // relayoutBody() sets the body's size itself; a resizable widget would be resized by the
    // scroll area as well.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);
    m_scroll->setWidget(m_body);
    // The viewport is watched and not the view, because its width is the one that counts: it also
    // changes when the vertical scroll bar comes or goes.
    m_scroll->viewport()->installEventFilter(this);

    // Footer.
    const TextStyle foot = textStyle(TextRole::BodySmall).withColor(tavik::color(ColorRole::TextMuted));
    m_version = new StyledLabel(s("Tavik Workspace v1.0.4 (11)"), foot);
    m_report = new StyledLabel(QString(), foot);
    m_report->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(kSide, 10, kSide, 14);
    footer->addWidget(m_version);
    footer->addStretch(1);
    footer->addWidget(m_report);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_scroll, 1);
    column->addLayout(footer);

    setTabOrder(m_finder, m_allFiles);

    setStatus(status);
    if (m_ctx.controller) {
        // The callback reads the status when it runs and does not carry one along, so it shows the
        // controller's state at that moment.
        coalesce(m_ctx.controller, &TavikController::changed, this, [this] { setStatus(m_ctx.controller->status()); });
    }
    if (m_ctx.workspace)
        connect(m_ctx.workspace, &WorkspaceService::cambiado, this, &DashboardView::refreshFiles);
    refreshFiles();
}

void DashboardView::setStatus(const DeviceStatus &status)
{
    // Recomputed on every notification: the age texts move on even when the status is the same.
    m_status = status;
    m_haveStatus = true;
    m_header->setTitle(DashboardTextos::saludo(status.owner));
    const SyncPill pill = DashboardTextos::pill(status);
    m_pill->setText(pill.texto);
    m_pill->setIconName(pill.icono);
    m_pill->setColor(tavik::color(pill.color));
    const auto needs = DashboardTextos::necesidades(status.needs);
    // Rows and needs are paired by position, so necesidades() must keep its order and length. The
    // double bound guards the shorter of the two lists.
    for (int i = 0; i < needs.size() && i < m_needRows.size(); ++i)
        static_cast<NeedRow *>(m_needRows[i])->setLine(needs[i]);
    const auto stats = DashboardTextos::estado(status);
    const auto &tiles = static_cast<TileGrid *>(m_tiles)->tiles();
    // Tiles and facts are paired by position in the same way, in the order of estado().
    for (int i = 0; i < stats.size() && i < tiles.size(); ++i)
        tiles[i]->setLine(stats[i]);
    m_report->setText(DashboardTextos::ultimoReporte(status));
    // The colour follows the age of the data alone, so "Reconectando…" is shown in the warning
    // colour too when the data is old.
    m_report->setColor(tavik::color(status.datoViejo() ? ColorRole::Warning : ColorRole::TextMuted));
}

// Read from the rows themselves and not from m_status, so the answer is what the page paints.
QStringList DashboardView::needTexts() const
{
    QStringList out;
    for (QWidget *w : m_needRows)
        out << static_cast<NeedRow *>(w)->line().porcentaje;
    return out;
}

QStringList DashboardView::statValues() const
{
    QStringList out;
    for (StatTile *t : static_cast<TileGrid *>(m_tiles)->tiles())
        out << t->line().valor;
    return out;
}

QString DashboardView::filesEmptyText() const
{
    // Visibility is asked relative to the card, so the answer is right even while the page itself
    // is hidden or not yet shown.
    return m_filesEmpty->isVisibleTo(m_filesCard) ? m_filesEmpty->text() : QString();
}

// Replaces all file rows with the workspace's current recent files, then sets the empty text, the
// Finder button and the tab order to match. The card's height does not depend on its rows, so the
// body is not laid out again here.
void DashboardView::refreshFiles()
{
    const QList<WsFile> recientes = m_ctx.workspace ? m_ctx.workspace->recientes() : QList<WsFile>{};
    // Without a workspace nothing is being prepared, so that counts as ready and the text says
    // that the workspace is empty.
    const bool listo = !m_ctx.workspace || m_ctx.workspace->listo();
    // Deleting a row also takes it out of the layout and ends its connection; the list is then
    // cleared so that it holds no dangling pointers.
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const WsFile &f : recientes) {
        auto *row = new RecienteRow(f, m_rowsHost);
        // The path is copied into the handler because the loop's file is gone by the time of a
        // click.
        connect(row, &QAbstractButton::clicked, this, [this, path = f.path] {
            if (m_ctx.workspace)
                m_ctx.workspace->abrir(path, this, [](bool) {});
        });
        m_rowsHost->layout()->addWidget(row);
        m_rows.append(row);
    }
    const QString vacio = DashboardTextos::archivosVacio(listo, !recientes.isEmpty());
    m_filesEmpty->setText(vacio);
    m_filesEmpty->setVisible(!vacio.isEmpty());
    // The rows' host and the message take turns: archivosVacio() gives an empty text exactly when
    // there are files.
    m_rowsHost->setVisible(!recientes.isEmpty());
    m_finder->setEnabled(m_ctx.workspace && !m_ctx.workspace->root().isEmpty());
    // New rows join the tab chain in order of creation, after widgets they should precede. The
    // chain is rebuilt as Finder, each row from the top, then the link to all files; with no rows
    // it goes from Finder straight to the link.
    QWidget *previous = m_finder;
    for (QWidget *row : m_rows) {
        setTabOrder(previous, row);
        previous = row;
    }
    setTabOrder(previous, m_allFiles);
}

// The width between the side margins. Unlike the width in relayoutBody() it is not held at 0, so
// it is negative for a viewport narrower than both margins.
int DashboardView::bodyWidth() const
{
    return m_scroll->viewport()->width() - 2 * kSide;
}

bool DashboardView::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport already has its new size when this event arrives. The event is only observed
    // and still goes on to the viewport.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        relayoutBody();
    return QWidget::eventFilter(watched, event);
}

// Places the three cards by hand and sizes the body to fit them. Needs and status take the height
// they want at their width, while the files card gets its height from altoArchivos().
void DashboardView::relayoutBody()
{
    const int viewportW = m_scroll->viewport()->width();
    const int w = std::max(0, viewportW - 2 * kSide);
    const int available = std::max(0, m_scroll->viewport()->height() - 2 * kTop);
    m_twoColumns = DashboardTextos::dosColumnas(w);
    int height = 0;
    if (m_twoColumns) {
        // The left column gets five ninths of the width without the gap, and the right one gets
        // the rest, so rounding loses no pixel: a width of 1000 gives 976 * 5 / 9 = 542 and 1000 -
        // 24 - 542 = 434.
        const int left = (w - kGap) * 5 / 9;
        const int right = w - kGap - left;
        const int needsH = altoPara(m_needsCard, left);
        const int statusH = altoPara(m_statusCard, left);
        const int filesH = DashboardTextos::altoArchivos(true, available);
        m_needsCard->setGeometry(kSide, kTop, left, needsH);
        m_statusCard->setGeometry(kSide, kTop + needsH + kGap, left, statusH);
        m_filesCard->setGeometry(kSide + left + kGap, kTop, right, filesH);
        // The taller column decides the height, with the top margin repeated at the bottom.
        height = kTop + std::max(needsH + kGap + statusH, filesH) + kTop;
    } else {
        const int needsH = altoPara(m_needsCard, w);
        const int statusH = altoPara(m_statusCard, w);
        const int filesH = DashboardTextos::altoArchivos(false, available);
        // One column: y moves down past each card and its gap, in the order needs, status, files.
        int y = kTop;
        m_needsCard->setGeometry(kSide, y, w, needsH);
        y += needsH + kGap;
        m_statusCard->setGeometry(kSide, y, w, statusH);
        y += statusH + kGap;
        m_filesCard->setGeometry(kSide, y, w, filesH);
        height = y + filesH + kTop;
    }
    // This size sets the scroll range. If it makes the vertical scroll bar appear and the viewport
    // narrower, the resize brings control back here with the new width.
    m_body->resize(viewportW, height);
}

}  // namespace tavik
