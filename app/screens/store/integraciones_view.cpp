/*
 * Draws the store page and keeps its grid of integration cards in step with the filters, the
 * plugin list, the controller and the workspace service. Every such change ends in
 * IntegracionesView::rebuild(), which filters a fresh list of entries, reuses the cards it can and
 * hands the result to StoreGrid for placing. A card paints its own frame and icon tile and only
 * emits abrir or instalar; the view answers by opening the settings sheet, after marking the entry
 * as installed in the second case. The filter state lives in m_query, m_categoria and m_precio,
 * and the chips merely mirror it.
 */
#include "screens/store/integraciones_view.h"

#include "app_context.h"
#include "screens/store/store_banner.h"
#include "screens/store/store_sheets.h"
#include "services/controller/tavik_controller.h"
#include "services/workspace/workspace_service.h"
#include "theme/material_icon.h"
#include "theme/page_metrics.h"
#include "theme/tavik_theme.h"
#include "widgets/bottom_sheet.h"
#include "widgets/chip.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/page_stack.h"
#include "widgets/pill.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"
#include "widgets/enter_clicks.h"
#include "utils/coalesced_update.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavik {

// --- BotonInstalar -----------------------------------------------------------------------------

BotonInstalar::BotonInstalar(bool instalada, QWidget *parent) : QAbstractButton(parent), m_instalada(instalada)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setText(label());
    setAccessibleName(label());
    // The size depends on the label and the check icon, so it has to be fixed again whenever the
    // state changes, as setInstalada() does.
    setFixedSize(sizeHint());
}

void BotonInstalar::setInstalada(bool instalada)
{
    // Rebuilds call this often with an unchanged state; leaving early spares a resize and a
    // repaint.
    if (instalada == m_instalada)
        return;
    m_instalada = instalada;
    setText(label());
    setAccessibleName(label());
    setFixedSize(sizeHint());
    update();
}

QString BotonInstalar::label() const
{
    return m_instalada ? QStringLiteral("Instalado") : QStringLiteral("Instalar");
}

QColor BotonInstalar::colorActual() const
{
    return color(m_instalada ? ColorRole::Success : ColorRole::Sky);
}

QSize BotonInstalar::sizeHint() const
{
    const QFontMetrics fm(textStyle(TextRole::PillLabel).withSize(12).font());
    const int icon = m_instalada ? 14 + 4 : 0;
    // 12 px of padding on each side, plus 18 px for the check and its gap when installed. A 50 px
    // label gives 12 + 50 + 12 = 74 px, or 92 px with the check. paintEvent() uses the same
    // offsets, so change both together.
    return QSize(12 + icon + fm.horizontalAdvance(label()) + 12, 28);
}

void BotonInstalar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = colorActual();
    // Inset by half of the 1.4 px pen, so that the outline is not cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7);
    p.setPen(QPen(c, 1.4));
    p.setBrush(underMouse() || hasFocus() ? withOpacity(c, 0.16) : withOpacity(c, 0.06));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    qreal x = 12;
    if (m_instalada) {
        paintIcon(p, QRectF(x, height() / 2.0 - 7, 14, 14), QStringLiteral("check"), c);
        x += 18;
    }
    const TextStyle st = textStyle(TextRole::PillLabel).withSize(12).withColor(c);
    p.setFont(st.font());
    p.setPen(c);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, label());
}

void BotonInstalar::keyPressEvent(QKeyEvent *event)
{
    // QAbstractButton handles Space by itself; keys that clickOnEnter() does not take are passed
    // on to it.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

// --- IntegracionCard ---------------------------------------------------------------------------

IntegracionCard::IntegracionCard(const IntegracionDef &entry, QWidget *parent) : QWidget(parent), m_entry(entry)
{
    setFixedHeight(kAlto);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(entry.nombre);
    setAccessibleDescription(store::estadoTexto(entry));
    setAttribute(Qt::WA_Hover);

    auto *col = new QVBoxLayout(this);
    // The 16 px left and top margins and the 42 px height of topHost match the tile that
    // paintEvent() draws at (16, 16) with a side of 42. Move one and the other must follow.
    col->setContentsMargins(16, 16, 16, 14);
    col->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addSpacing(42);  // the tile is painted
    top->addStretch(1);
    auto *marca = new Pill(QStringLiteral("Gratis"), color(ColorRole::Success), QStringLiteral("check"), this);
    top->addWidget(marca, 0, Qt::AlignTop);
    auto *topHost = new QWidget(this);
    topHost->setFixedHeight(42);
    topHost->setLayout(top);
    top->setContentsMargins(0, 0, 0, 0);
    col->addWidget(topHost);
    col->addSpacing(12);

    m_nombre = new StyledLabel(entry.nombre, textStyle(TextRole::TitleMedium).withWeight(700), this);
    m_nombre->setMaxLines(1);
    col->addWidget(m_nombre);
    col->addSpacing(4);

    TextStyle ds = textStyle(TextRole::BodyMedium).withSize(12.5);
    ds.lineHeight = 1.2;
    m_desc = new StyledLabel(entry.descripcion, ds, this);
    m_desc->setWrap(true);
    m_desc->setMaxLines(3);
    // At size 12.5 and line height 1.2 a line takes about 15 px, so three lines need 45 and fit in
    // 46. The height is fixed so that a short text takes as much room as a long one.
    m_desc->setFixedHeight(46);
    m_desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    col->addWidget(m_desc);
    col->addStretch(1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(6);
    // An entry still to be configured shows its platform icon and state in the warning colour.
    // set() makes the same choice again, so the two have to agree.
    const bool pendiente = store::porConfigurar(entry);
    const QColor estadoColor = color(pendiente ? ColorRole::Warning : ColorRole::TextMuted);
    m_plataforma = new IconView(store::plataformaIcono(entry.plataforma), 16, estadoColor, this);
    bottom->addWidget(m_plataforma);
    m_estado = new StyledLabel(store::estadoTexto(entry),
                               textStyle(TextRole::LabelLarge).withSize(12).withColor(estadoColor), this);
    m_estado->setMaxLines(1);
    bottom->addWidget(m_estado, 1);
    m_boton = new BotonInstalar(entry.instalada, this);
    bottom->addWidget(m_boton);
    col->addLayout(bottom);

    // The signals carry a copy: what they start may update this card in place meanwhile.
    connect(m_boton, &QAbstractButton::clicked, this, [this] {
        const IntegracionDef entry = m_entry;
        // On an installed entry the button does what a click on the card does; otherwise it asks
        // for the installation.
        if (entry.instalada)
            Q_EMIT abrir(entry);
        else
            Q_EMIT instalar(entry);
    });
}

void IntegracionCard::set(const IntegracionDef &entry)
{
    // rebuild() calls this for every card it keeps, so an unchanged entry must cost nothing. Past
    // this point, everything the constructor derived from the entry is refreshed; the tile's icon
    // and colour are read from m_entry while painting, hence the final update().
    if (entry == m_entry)
        return;
    m_entry = entry;
    setAccessibleName(entry.nombre);
    setAccessibleDescription(store::estadoTexto(entry));
    m_nombre->setText(entry.nombre);
    m_desc->setText(entry.descripcion);
    const QColor estadoColor = color(store::porConfigurar(entry) ? ColorRole::Warning : ColorRole::TextMuted);
    m_plataforma->setIconName(store::plataformaIcono(entry.plataforma));
    m_plataforma->setColor(estadoColor);
    m_estado->setText(store::estadoTexto(entry));
    m_estado->setColor(estadoColor);
    m_boton->setInstalada(entry.instalada);
    update();
}

void IntegracionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Focus wins over hover: a focused card keeps its thicker gold outline whether or not the
    // mouse is over it.
    p.setPen(QPen(hasFocus() ? color(ColorRole::Gold) : (m_hover ? color(ColorRole::CardBorder) : color(ColorRole::Hairline)),
                  hasFocus() ? 1.5 : 1));
    p.setBrush(color(ColorRole::CardFill));
    p.drawRoundedRect(r, 18, 18);
    const QColor c = color(m_entry.color);
    const QRectF tile(16, 16, 42, 42);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(c, 0.18));
    p.drawRoundedRect(tile, 12, 12);
    paintIcon(p, tile.adjusted(10, 10, -10, -10), m_entry.icono, c);
}

void IntegracionCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the card cancels the click. A completed click on m_boton is consumed by
    // the button and does not also open the card from here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        const IntegracionDef entry = m_entry;
        Q_EMIT abrir(entry);
    }
}

void IntegracionCard::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget has no keyboard activation of its own, so the keys that would press a button
    // are handled here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        const IntegracionDef entry = m_entry;
        Q_EMIT abrir(entry);
        return;
    }
    QWidget::keyPressEvent(event);
}

void IntegracionCard::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void IntegracionCard::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

// --- StoreGrid ---------------------------------------------------------------------------------

StoreGrid::StoreGrid(QWidget *parent) : QWidget(parent)
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes the surrounding layout ask heightForWidth(), because the number of rows depends on how
    // many columns fit.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void StoreGrid::setCards(const QList<IntegracionCard *> &cards)
{
    // This compares pointers and their order, not the entries: changes inside a card have already
    // been applied by IntegracionCard::set().
    if (cards == m_cards)
        return;
    for (IntegracionCard *c : std::as_const(m_cards)) {
        if (cards.contains(c))
            continue;
        // The rebuild may have been started by a signal from this very card, so it is hidden at
        // once but deleted only when control is back in the event loop.
        c->hide();
        c->deleteLater();
    }
    m_cards = cards;
    for (IntegracionCard *c : std::as_const(m_cards)) {
        if (c->parentWidget() != this)
            c->setParent(this);
        // A child added to a parent that is already on screen stays invisible until it is shown.
        c->show();
    }
    place();
    // Another number of cards can mean another number of rows, so the layout has to ask for the
    // height again.
    updateGeometry();
}

int StoreGrid::columns() const
{
    return store::columnas(width());
}

int StoreGrid::heightForWidth(int width) const
{
    const int cols = store::columnas(width);
    // Division rounded up: 7 cards in 3 columns give (7 + 3 - 1) / 3 = 3 rows, that is three card
    // heights and two gaps of 10 px. No cards give 0 rows, and the check below keeps the gap term
    // from turning the height negative. columnas() must return at least 1.
    const int rows = (int(m_cards.size()) + cols - 1) / cols;
    return rows == 0 ? 0 : rows * IntegracionCard::kAlto + (rows - 1) * 10;
}

QSize StoreGrid::sizeHint() const
{
    return QSize(600, heightForWidth(600));
}

void StoreGrid::resizeEvent(QResizeEvent *)
{
    place();
}

void StoreGrid::place()
{
    const int cols = columns();
    const qreal w = store::anchoCarta(width());
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / cols, col = i % cols;
        const qreal x = col * (w + 10);
        // Both edges are rounded, rather than the width, so the error does not add up along the
        // row. With w = 203.3 the cards span 0–203, 213–417 and 427–630: widths differ by a pixel
        // while the gaps stay at 10.
        const int left = qRound(x), right = qRound(x + w);
        m_cards[i]->setGeometry(left, row * (IntegracionCard::kAlto + 10), right - left, IntegracionCard::kAlto);
    }
}

// --- IntegracionesView -------------------------------------------------------------------------

namespace {

// A section title: the icon in gold beside the title and the smaller subtitle.
QWidget *seccion(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconView(icon, 24, color(ColorRole::GoldGradientMid), w), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(new StyledLabel(title, TextRole::SectionTitle, w));
    col->addWidget(new StyledLabel(subtitle, TextRole::SectionSubtitle, w));
    row->addLayout(col, 1);
    return w;
}

// A row that scrolls sideways.
QScrollArea *filaLateral(QWidget *inner, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(inner);
    area->setWidgetResizable(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is read once, so inner must already hold its contents when this is called. The
    // extra 12 px leave room for the horizontal bar, as the area does not scroll vertically.
    area->setFixedHeight(inner->sizeHint().height() + 12);
    // Transparent without a style sheet: one would restyle the chips inside (their font too).
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    return area;
}

}  // namespace

IntegracionesView::IntegracionesView(AppContext &context, QWidget *parent) : QWidget(parent), m_ctx(context)
{
    setAccessibleName(QStringLiteral("Tavik Store"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new PageStack(this);
    outer->addWidget(m_pages);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("storePage"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(kPageMargin, 28, kPageMargin, 32);
    col->setSpacing(0);

    // Header.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new QWidget(page);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    const TextStyle big = textStyle(TextRole::HeadingMedium);
    titleRow->addWidget(new StyledLabel(QStringLiteral("Tavik "), big, title));
    titleRow->addWidget(new StyledLabel(QStringLiteral("Store"), big.withColor(color(ColorRole::GoldGradientMid)), title));
    titleRow->addStretch(1);
    title->setAccessibleName(QStringLiteral("Tavik Store"));
    titles->addWidget(title);
    titles->addWidget(new StyledLabel(QStringLiteral("Personaliza, amplía y haz más con tu Tavik"), TextRole::BodyMedium, page));
    header->addLayout(titles, 1);
    m_searchButton = new IconButton(QStringLiteral("search"), color(ColorRole::TextPrimary), 44, 24, page);
    m_searchButton->setAccessibleName(QStringLiteral("Buscar"));
    header->addWidget(m_searchButton, 0, Qt::AlignTop);
    col->addLayout(header);
    col->addSpacing(22);

    m_banner = new BannerDestacado(page);
    col->addWidget(m_banner);
    col->addSpacing(28);
    col->addWidget(seccion(QStringLiteral("checkroom"), QStringLiteral("Packs para Tavik"),
                           QStringLiteral("Skins, diseños, voces y experiencias completas"), page));
    col->addSpacing(14);
    col->addWidget(new RejillaPacks(page));
    col->addSpacing(28);
    col->addWidget(seccion(QStringLiteral("extension"), QStringLiteral("Funciones y Plugins"),
                           QStringLiteral("Herramientas y habilidades para tu Tavik"), page));
    col->addSpacing(14);

    // Price chips.
    auto *precios = new QHBoxLayout;
    precios->setSpacing(8);
    // The label is also the filter value: a click stores it in m_precio, and syncChips() finds the
    // selected chip by comparing texts.
    for (const QString &label : {store::kPrecioTodos, store::kPrecioGratis, store::kPrecioPremium}) {
        auto *chip = new Chip(label, page);
        chip->setSelectable(true);
        connect(chip, &QAbstractButton::clicked, this, [this, label] { setPrecio(label); });
        m_priceChips.append(chip);
        precios->addWidget(chip);
    }
    precios->addStretch(1);
    col->addLayout(precios);

    // Search (only while open).
    m_searchBox = new QWidget(page);
    auto *sb = new QVBoxLayout(m_searchBox);
    sb->setContentsMargins(0, 14, 0, 0);
    sb->setSpacing(10);
    m_search = new TavikTextField({}, m_searchBox);
    m_search->setHint(QStringLiteral("Buscar plugin (Google, Outlook, Clima...)"));
    m_search->setLeadingIcon(QStringLiteral("search"));
    m_search->setAccessibleName(QStringLiteral("Buscar plugin"));
    sb->addWidget(m_search);
    m_categoryRow = new QWidget;
    auto *cats = new QHBoxLayout(m_categoryRow);
    cats->setContentsMargins(0, 0, 0, 0);
    cats->setSpacing(8);
    cats->setSizeConstraint(QLayout::SetFixedSize);  // always as wide as the chips need
    // These chips are made once, from the entries known at this moment; rebuild() changes which
    // one is selected but does not add or remove any.
    for (const QString &cat : store::categorias(entradas())) {
        auto *chip = new Chip(cat, m_categoryRow);
        chip->setSelectable(true);
        connect(chip, &QAbstractButton::clicked, this, [this, cat] { setCategoria(cat); });
        m_categoryChips.append(chip);
        cats->addWidget(chip);
    }
    // The row needs its final size before filaLateral() measures it, as that area does not resize
    // its content.
    m_categoryRow->adjustSize();
    sb->addWidget(filaLateral(m_categoryRow, m_searchBox));
    m_searchBox->hide();
    col->addWidget(m_searchBox);
    col->addSpacing(16);

    m_grid = new StoreGrid(page);
    col->addWidget(m_grid);
    m_empty = new StyledLabel(QString(), TextRole::BodyMedium, page);
    m_empty->setColor(color(ColorRole::TextMuted));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(80);
    m_empty->hide();
    col->addWidget(m_empty);
    col->addStretch(1);

    m_scroll->setWidget(page);
    m_pages->push(m_scroll);

    connect(m_searchButton, &QAbstractButton::clicked, this, &IntegracionesView::toggleSearch);
    // Filters on each change of the text; m_query holds the form returned by consulta(), not the
    // raw input.
    connect(m_search, &TavikTextField::textChanged, this, [this](const QString &text) {
        m_query = store::consulta(text);
        rebuild();
    });

    // The removed list is loaded every time the page is created; the page follows it, the
    // controller and the workspace service.
    connect(&Plugins::instancia(), &Plugins::cambiado, this, &IntegracionesView::rebuild);
    // Both services are optional. Without one, the page still builds, and entradas() passes the
    // null pointer on.
    if (m_ctx.controller)
        coalesce(m_ctx.controller, &TavikController::changed, this, [this] { rebuild(); });
    if (m_ctx.workspace) {
        m_watchedWorkspace = m_ctx.workspace;
        connect(m_ctx.workspace, &WorkspaceService::cambiado, this, &IntegracionesView::rebuild);
    }
    // Loaded after the connections are made. The direct rebuild() that follows fills the grid even
    // if loading reports no change.
    Plugins::instancia().cargar(m_ctx.prefs);
    rebuild();

    setTabOrder(m_searchButton, m_banner);
}

IntegracionesView::~IntegracionesView() = default;

QList<IntegracionDef> IntegracionesView::entradas() const
{
    // Computed anew on each call and not cached, so callers get the state of the services and of
    // the removed list as it is now.
    return store::integraciones(EstadoIntegraciones::de(m_ctx.controller, m_ctx.workspace),
                                Plugins::instancia().quitados());
}

QList<IntegracionCard *> IntegracionesView::cards() const
{
    return m_grid->cards();
}

QStringList IntegracionesView::visibleIds() const
{
    // The ids come in the order in which the cards are placed.
    QStringList out;
    for (IntegracionCard *c : m_grid->cards())
        out.append(c->entry().id);
    return out;
}

QString IntegracionesView::emptyText() const
{
    // Tests the label's own hidden flag, so the answer is right even while the page itself is not
    // on screen.
    return m_empty->isHidden() ? QString() : m_empty->text();
}

void IntegracionesView::syncChips()
{
    // setPrecio() and setCategoria() run a rebuild even for the value already chosen, so clicking
    // the selected chip passes through here and leaves it selected.
    for (Chip *c : std::as_const(m_priceChips))
        c->setSelected(c->label() == m_precio);
    for (Chip *c : std::as_const(m_categoryChips))
        c->setSelected(c->label() == m_categoria);
}

void IntegracionesView::rebuild()
{
    syncChips();
    // The category, the query and the price are applied together: an entry has to pass all three
    // filters to get a card.
    const QList<IntegracionDef> shown = store::filtrar(entradas(), m_categoria, m_query, m_precio);
    // The cards of entries still shown are kept and updated in place (a press in progress, the
    // focus and the hover stay on them); only entries that appear get a new card.
    QList<IntegracionCard *> cards;
    for (const IntegracionDef &d : shown) {
        IntegracionCard *card = nullptr;
        // Cards are matched by id, so an id should occur only once in shown; a duplicate could put
        // one card in two grid positions.
        for (IntegracionCard *c : m_grid->cards())
            if (c->entry().id == d.id)
                card = c;
        if (card) {
            card->set(d);
        } else {
            card = new IntegracionCard(d, m_grid);
            // Connected only when the card is created. Doing it for reused cards too would open
            // one more sheet per click after each rebuild.
            connect(card, &IntegracionCard::abrir, this, [this](const IntegracionDef &e) { abrirModal(e); });
            connect(card, &IntegracionCard::instalar, this, [this](const IntegracionDef &e) { instalar(e); });
        }
        cards.append(card);
    }
    // Keep keyboard focus on the same card across a rebuild.
    QString focused;
    // Noted before setCards(), because hiding a removed card can move the focus. Focus on a card's
    // button counts as well, and the card itself receives it afterwards. While the user types in
    // the search field no card qualifies, so the focus stays there.
    for (IntegracionCard *c : m_grid->cards()) {
        if (c->hasFocus() || c->isAncestorOf(focusWidget()))
            focused = c->entry().id;
    }
    m_grid->setCards(cards);
    for (IntegracionCard *c : cards) {
        if (c->entry().id == focused)
            c->setFocus();
    }
    // The grid and the empty text take turns: exactly one of them is set visible.
    m_grid->setVisible(!shown.isEmpty());
    m_empty->setText(shown.isEmpty() ? store::textoVacio(m_query, m_precio) : QString());
    m_empty->setVisible(shown.isEmpty());
}

void IntegracionesView::toggleSearch()
{
    m_searchOpen = !m_searchOpen;
    m_searchButton->setIconName(m_searchOpen ? QStringLiteral("close") : QStringLiteral("search"));
    m_searchButton->setAccessibleName(m_searchOpen ? QStringLiteral("Cerrar búsqueda") : QStringLiteral("Buscar"));
    m_searchBox->setVisible(m_searchOpen);
    if (m_searchOpen) {
        m_search->lineEdit()->setFocus();
        return;
    }
    {
        // Without the blocker, clear() would trigger a rebuild through textChanged while the old
        // category is still set. The state is reset first and the grid is then rebuilt once.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_query.clear();
    // Closing the search drops the text and the category, whose chips disappear with the box. The
    // price filter stays, since its chips remain in view.
    m_categoria = store::kTodas;
    rebuild();
}

void IntegracionesView::setSearchText(const QString &text)
{
    m_search->setText(text);
    // Set directly as well, so the filter is right even if the field already held this text and
    // sent no signal. The search box is not opened by this.
    m_query = store::consulta(text);
    rebuild();
}

void IntegracionesView::setCategoria(const QString &categoria)
{
    m_categoria = categoria;
    rebuild();
}

void IntegracionesView::setPrecio(const QString &precio)
{
    m_precio = precio;
    rebuild();
}

BottomSheet *IntegracionesView::abrirModal(const IntegracionDef &entry)
{
    BottomSheetOptions options;
    options.maxHeightFactor = 0.85;
    // The frame gets the view itself, through which a sheet's content can reach context() and
    // pushPage().
    auto *frame = new ModalAjustesIntegracion(*this, entry);
    return BottomSheet::open(this, frame, options);
}

void IntegracionesView::instalar(const IntegracionDef &entry)
{
    // The sheet opens with the entry as the card showed it (not installed: no "Desinstalar").
    Plugins::instancia().poner(m_ctx.prefs, entry.id, true);
    // If poner() reports a change, rebuild() has already updated the card by now. The entry used
    // here is the copy that the card's click handler made, so it still reads as not installed.
    abrirModal(entry);
}

void IntegracionesView::pushPage(QWidget *page)
{
    // Starts at the parent and takes the nearest PageStack around the view, so the page covers
    // whatever that stack holds. The view's own m_pages is a child and is not met on the way up;
    // it serves when the view is used outside such a stack.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *stack = qobject_cast<PageStack *>(w)) {
            stack->push(page);
            return;
        }
    }
    m_pages->push(page);
}

}  // namespace tavik
