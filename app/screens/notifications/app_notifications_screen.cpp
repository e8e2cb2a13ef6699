/*
 * Shows the notification catalogue as cards of switches and passes the owner's choices to the
 * service. _rebuildList filters the catalogue into _shown, and each card's LazyRows asks _makeRow
 * for widgets from that entry. A flipped switch travels through AppRow::switched to toggleApp; the
 * service's changed signal comes back to _syncSwitches, or to _rebuildList when the catalogue
 * differs. _watched is the service whose signal is connected, so rows read and write through it,
 * and _watchService must run again when the controller offers another one.
 */
#include "screens/notifications/app_notifications_screen.h"

#include "app_context.h"
#include "screens/notifications/app_notifications_filter.h"
#include "services/controller/tavik_controller.h"
#include "services/notifications/notification_service.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/clear_layout.h"
#include "widgets/divider.h"
#include "widgets/icon_label.h"
#include "widgets/lazy_rows.h"
#include "widgets/page_header.h"
#include "widgets/page_stack.h"
#include "widgets/section_header.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/tavik_switch.h"
#include "widgets/transparent_scroll.h"
#include "widgets/enter_clicks.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace tavik {

namespace {

const QString kExplicacion = QStringLiteral(
    "Se configura en Ajustes › Proactividad › Cómo avisa, y vale para todo: notificaciones del teléfono, "
    "nudges y recordatorios.\n\nAquí solo eliges QUÉ apps pasan.");

constexpr int kBulkIcon = 16;
constexpr int kBulkGap = 4;
constexpr int kBulkPadY = 8;
constexpr qreal kBulkRadius = 10;
constexpr int kTile = 40;
constexpr qreal kTileRadius = 8;
constexpr int kRowPadX = 16;
constexpr int kRowPadY = 10;
// The tile ends at 16 + 40 = 56 and the name starts at 72, so the line begins between the two.
constexpr int kDividerIndent = 64;

// The kinds of items in a category's lazy list.
constexpr int kAppKind = 0;
constexpr int kDividerKind = 1;

// Measuring and painting both take the font from here, so the width computed for centring is that
// of the text drawn.
TextStyle bulkLabelStyle()
{
    return textStyle(TextRole::BodySmall).withSize(12).withWeight(600).withColor(color(ColorRole::TextPrimary));
}

// The search field with its magnifier glyph painted before the text. The glyph does nothing, so
// it is no button (a QLineEdit action would be one: unnamed, and useless, for assistive
// technology); it sits where the line edit puts a leading action, at the style's small icon size.
class CampoBusqueda : public QLineEdit {
public:
    // The first margin is set here; changeEvent renews it only on later style changes.
    explicit CampoBusqueda(QWidget *parent) : QLineEdit(parent) { ajustarMargen(); }

protected:
    void changeEvent(QEvent *event) override
    {
        QLineEdit::changeEvent(event);
        // The margin depends on the style's small icon size. Setting a style sheet also changes
        // the style, so the margin is computed again after the screen styles this field.
        if (event->type() == QEvent::StyleChange)
            ajustarMargen();
    }
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints first, because its background would cover a glyph drawn before it.
        QLineEdit::paintEvent(event);
        const int lado = ladoIcono();
        QRect icono(0, 0, lado, lado);
        // With an icon size of 16 in a field 44 high, the slot is 22 by 18 at (4, 13) and the
        // glyph is centred in it. The text margin is 4 + 22 = 26, so the text begins where the
        // slot ends.
        icono.moveCenter(QRect(kMargen, (height() - (lado + 2)) / 2, anchoGlifo(), lado + 2).center());
        QPainter p(this);
        p.drawPixmap(icono, m_glifo.pixmap(QSize(lado, lado), devicePixelRatio()));
    }

private:
    void ajustarMargen() { setTextMargins(kMargen + anchoGlifo(), 0, 0, 0); }
    // The line edit's own measures for a leading action.
    int ladoIcono() const { return style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this); }
    int anchoGlifo() const { return ladoIcono() + 6; }
    static constexpr int kMargen = 4;

    QIcon m_glifo = materialIcon(QStringLiteral("search"), color(ColorRole::TextMuted));
};

}  // namespace

// --- BulkButton ------------------------------------------------------------------------------

BulkButton::BulkButton(const QString &icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_label(label)
{
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize BulkButton::sizeHint() const
{
    // The width is rounded up so that a fraction of a pixel is not lost. A font 15 high gives
    // max(16, 15) + 2 * 8 = 32 for the height; a font taller than the icon makes the button grow.
    const QFont font = bulkLabelStyle().font();
    const qreal w = iconLabelWidth(font, m_label, m_icon, IconLabelMetrics{12, kBulkIcon, kBulkGap});
    const int h = std::max(kBulkIcon, QFontMetrics(font).height()) + 2 * kBulkPadY;
    return QSize(int(std::ceil(w)), h);
}

QSize BulkButton::minimumSizeHint() const
{
    // The button may be squeezed to 40 wide, far less than its label needs, but its height does
    // not give way.
    return QSize(kBulkIcon + 24, sizeHint().height());
}

void BulkButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the box moves in by half a pixel to keep the whole
    // border inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Keyboard focus lights the button as the pointer does, and a disabled button stays unlit even
    // under the pointer.
    const bool highlighted = isEnabled() && (isDown() || m_hover || hasFocus());
    p.setBrush(color(ColorRole::FieldFill));
    p.setPen(QPen(hasFocus() ? color(ColorRole::Gold) : color(ColorRole::Hairline), 1));
    p.drawRoundedRect(box, kBulkRadius, kBulkRadius);
    if (highlighted) {
        p.setPen(Qt::NoPen);
        // This is a thin layer over the fill already painted; pressing doubles its opacity.
        p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.08 : 0.04));
        p.drawRoundedRect(box, kBulkRadius, kBulkRadius);
    }
    const QFont font = bulkLabelStyle().font();
    const IconLabelMetrics metrics{0, kBulkIcon, kBulkGap};
    const qreal natural = iconLabelWidth(font, m_label, m_icon, metrics);
    // A button 200 wide with content of 120 starts it at 40. Content of 220 would start at -10, so
    // it starts at 8 instead and gets a box of 200 - 16 + 1 = 185. The extra 1 makes up for the
    // fraction that the conversion to int drops.
    const qreal x = std::max<qreal>(8, (width() - natural) / 2);
    p.translate(x, 0);
    paintIconLabel(p, QSize(int(width() - 2 * x + 1), height()), font, m_label, m_icon, bulkLabelStyle().color,
                   metrics);
}

void BulkButton::keyPressEvent(QKeyEvent *event)
{
    // Keys that clickOnEnter does not take go on to the base class, which handles Space.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void BulkButton::enterEvent(QEnterEvent *event)
{
    // Only paintEvent reads m_hover, so each change of it must ask for a repaint.
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BulkButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// --- AppRow ----------------------------------------------------------------------------------

AppRow::AppRow(const AppNotificationItem &app, bool on, QWidget *parent)
    : QWidget(parent), m_app(app), m_letter(AppNotificationsFilter::tileLetter(app.name)),
      m_switch(new TavikSwitch(on, this))
{
    setObjectName(QStringLiteral("appRow"));
    // The name beside the switch is a separate label, so the switch needs the application's name
    // as its own for assistive technology.
    m_switch->setAccessibleName(app.name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kRowPadX, kRowPadY, kRowPadX, kRowPadY);
    row->setSpacing(0);
    // The tile is painted by paintEvent and is no widget, so the layout has to leave its width and
    // the gap after it free.
    row->addSpacing(kTile + 16);
    auto *name = new StyledLabel(app.name,
                                 textStyle(TextRole::BodyLarge).withWeight(500).withColor(color(ColorRole::TextPrimary)),
                                 this);
    name->setObjectName(QStringLiteral("appName"));
    row->addWidget(name, 1);
    row->addSpacing(8);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // This comes to 40 + 2 * 10 = 60, the same height that _rebuildList gives the lazy list as its
    // estimate for an application row.
    setMinimumHeight(kTile + 2 * kRowPadY);
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool value) { Q_EMIT switched(m_app.id, value); });
}

void AppRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tile stays centred when the row is taller than its minimum; at 60 high its top is at 10.
    const QRectF tile(kRowPadX, (height() - kTile) / 2.0, kTile, kTile);
    p.setPen(QPen(color(ColorRole::Gold, 0.18), 1));
    p.setBrush(color(ColorRole::Gold, 0.12));
    p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius, kTileRadius);
    if (m_letter.isEmpty())
        return;  // an application without a name has a blank tile
    const TextStyle style = textStyle(TextRole::TitleMedium).withSize(18).withWeight(700).withColor(color(ColorRole::Gold));
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(tile, Qt::AlignCenter, m_letter);
}

// --- AppNotificationsScreen ------------------------------------------------------------------

AppNotificationsScreen::AppNotificationsScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    setAccessibleName(QStringLiteral("Notificaciones"));
    _header = new PageHeader(QStringLiteral("Notificaciones"), {}, {}, nullptr, 26, QMargins(24, 24, 24, 0), this);
    _header->setOnBack([this] {
        Q_EMIT backRequested();
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (auto *stack = qobject_cast<PageStack *>(w)) {
                // Only the nearest stack is considered, and it is popped only while this page, or
                // a widget that holds it, is on top. Otherwise the arrow would close some other
                // page.
                if (stack->top() == this || stack->top()->isAncestorOf(this))
                    stack->pop();
                return;
            }
        }
    });

    // The header panel.
    auto *panel = new QWidget(this);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(24, 8, 24, 24);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(new SectionHeader(QStringLiteral("Cómo avisa Tavik"), {}, nullptr, panel));
    panelLayout->addSpacing(8);
    auto *explicacion = new StyledLabel(kExplicacion, TextRole::BodyMedium, panel);
    explicacion->setWrap(true);
    panelLayout->addWidget(explicacion);
    panelLayout->addSpacing(16);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    _allOn = new BulkButton(QStringLiteral("done_all"), QStringLiteral("Activar todas"), panel);
    _allOff = new BulkButton(QStringLiteral("remove_done"), QStringLiteral("Desactivar todas"), panel);
    buttons->addWidget(_allOn, 1);
    buttons->addWidget(_allOff, 1);
    panelLayout->addLayout(buttons);
    // The service is looked up at each click, not when the button is made, because the controller
    // may provide another one later. Without a service the click does nothing.
    connect(_allOn, &QAbstractButton::clicked, this, [this] {
        if (auto *s = _service())
            s->setAll(true);
    });
    connect(_allOff, &QAbstractButton::clicked, this, [this] {
        if (auto *s = _service())
            s->setAll(false);
    });

    // The search field.
    _searchField = new CampoBusqueda(this);
    _searchField->setPlaceholderText(QStringLiteral("Buscar aplicación..."));
    _searchField->setAccessibleName(QStringLiteral("Buscar aplicación"));
    _searchField->setClearButtonEnabled(false);
    _searchField->setFont(textStyle(TextRole::BodyMedium).font());
    _searchField->setMinimumHeight(44);
    // HexArgb writes the alpha into the colour, which the default name format would leave out.
    _searchField->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 12px;"
                                               " padding: 0 12px 0 4px; color: %2; }")
                                    .arg(color(ColorRole::FieldFill).name(QColor::HexArgb),
                                         color(ColorRole::TextPrimary).name(QColor::HexArgb)));
    // textChanged also fires when code sets the text, so _search and the list follow the field in
    // that case too.
    connect(_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        _search = text;
        _rebuildList();
    });
    auto *searchBox = new QWidget(this);
    auto *searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(24, 16, 24, 16);
    searchLayout->addWidget(_searchField);

    // The list.
    _scroll = transparentScrollArea(this);
    _listHost = new QWidget;
    _listHost->setAutoFillBackground(false);
    _listLayout = new QVBoxLayout(_listHost);
    _listLayout->setContentsMargins(24, 0, 24, 0);
    _listLayout->setSpacing(0);
    _scroll->setWidget(_listHost);
    // The scroll bar takes its width from the right margin, so the cards stay aligned with the
    // search field above them.
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        // A maximum above 0 means the content is taller than the viewport. A bar 10 wide leaves a
        // right margin of 14, and one wider than 24 leaves 0.
        const int bar = max > 0 ? _scroll->verticalScrollBar()->sizeHint().width() : 0;
        _listLayout->setContentsMargins(24, 0, std::max(0, 24 - bar), 0);
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header);
    column->addWidget(panel);
    column->addWidget(searchBox);
    // The list takes all the spare height, so the header, the panel and the search field stay in
    // place while it scrolls.
    column->addWidget(_scroll, 1);

    setTabOrder(_allOn, _allOff);
    setTabOrder(_allOff, _searchField);

    if (context.controller)
        connect(context.controller, &TavikController::changed, this, [this] {
            // The controller's signal may come for other reasons; comparing the services first
            // avoids a rebuild, and the loss of the built rows, when the service is the same.
            if (_service() != _watched)
                _watchService();
        });
    // This makes the first list, so it must come after the search field, the scroll area and the
    // list layout exist. It runs without a controller too.
    _watchService();
}

AppNotificationsScreen::~AppNotificationsScreen() = default;

NotificationService *AppNotificationsScreen::_service() const
{
    // The controller's service wins over the context's own, which serves as the fallback. The
    // result may be null, and callers check for it.
    if (_context.controller && _context.controller->notificationService())
        return _context.controller->notificationService();
    return _context.notifications;
}

void AppNotificationsScreen::_watchService()
{
    // The old service is let go before _watched moves on, or its later changes would still reach
    // this page. If it was destroyed, the QPointer is already null and there is nothing to
    // disconnect.
    if (_watched)
        disconnect(_watched, nullptr, this, nullptr);
    _watched = _service();
    if (_watched)
        connect(_watched, &NotificationService::changed, this, [this] {
            // A new catalogue rebuilds the list; a change of the set only moves switches.
            if (_watched && _watched->catalogo() != _shownCatalog)
                _rebuildList();
            else
                _syncSwitches();
        });
    // This also runs when there is no service, which empties the list.
    _rebuildList();
}

QStringList AppNotificationsScreen::categoryNames() const
{
    return _categoryNames;
}

int AppNotificationsScreen::rowCount() const
{
    // Counted from the data and not from widgets, so rows not built yet count and dividers do not.
    int n = 0;
    for (const Shown &category : _shown)
        n += int(category.apps.size());
    return n;
}

AppNotificationItem AppNotificationsScreen::appAt(int index) const
{
    for (const Shown &category : _shown) {
        if (index >= 0 && index < category.apps.size())
            return category.apps[index];
        // With categories of 3 and 5 applications, index 4 becomes 1 in the second. A negative
        // index only gets lower, so it matches nothing and ends in the empty item.
        index -= int(category.apps.size());
    }
    return {};
}

AppRow *AppNotificationsScreen::row(int index) const
{
    for (const Shown &category : _shown) {
        // Doubling skips the dividers: application 1 of a category is item 2 of its list.
        if (index >= 0 && index < category.apps.size())
            return category.list ? qobject_cast<AppRow *>(category.list->ensureRow(2 * index)) : nullptr;
        index -= int(category.apps.size());
    }
    return nullptr;
}

void AppNotificationsScreen::_rebuildList()
{
    NotificationService *service = _watched;
    // This copy is what the changed handler compares with the service's catalogue to choose
    // between a rebuild and a mere move of switches.
    _shownCatalog = service ? service->catalogo() : NotificationCatalog{};
    const bool hadFocus = _listHost->isAncestorOf(QApplication::focusWidget());
    // The focus goes before the rows do: a hidden focus would move on to the next control.
    if (hadFocus)
        _searchField->setFocus(Qt::OtherFocusReason);
    clearLayout(_listLayout);
    _shown.clear();
    _categoryNames.clear();

    const QList<NotificationCategory> visible = AppNotificationsFilter::visible(_shownCatalog, _search);
    _shown.reserve(visible.size());
    for (const NotificationCategory &category : visible) {
        _categoryNames << category.name;
        auto *name = new StyledLabel(
            category.name, textStyle(TextRole::BodyMedium).withWeight(600).withColor(color(ColorRole::TextSecondary)),
            _listHost);
        name->setObjectName(QStringLiteral("categoryName"));
        _listLayout->addWidget(name);
        _listLayout->addSpacing(8);

        auto *card = new TavikCard(nullptr, QMargins(0, 0, 0, 0), std::nullopt, _listHost);
        auto *list = new LazyRows(card);
        list->setEstimate(kAppKind, kTile + 2 * kRowPadY);
        list->setEstimate(kDividerKind, 1);
        card->body()->addWidget(list);
        // The entry goes in before setRows, because the factory looks up _shown[at] and would
        // build nothing without it.
        _shown.append(Shown{category.name, category.apps, list});

        QList<LazyItem> items;
        items.reserve(2 * category.apps.size());
        for (int i = 0; i < category.apps.size(); ++i) {
            const QString &id = category.apps[i].id;
            // The prefix keeps the divider's string different from the id of the row below it.
            // Applications a, b and c give five items: a, |b, b, |c, c.
            if (i > 0)
                items << LazyItem::row(QStringLiteral("|") + id, kDividerKind);
            items << LazyItem::row(id, kAppKind);
        }
        const int at = int(_shown.size()) - 1;
        list->setRows(
            items,
            [this, at, list](int item) -> QWidget * {
                // A list on its way out (after a rebuild) builds nothing more.
                return at < _shown.size() && _shown[at].list == list ? _makeRow(at, item) : nullptr;
            },
            [this](QWidget *row, int) {
                // Dividers fail the cast and are left alone, as they have no state to renew.
                if (auto *app = qobject_cast<AppRow *>(row))
                    _syncRow(app);
            },
            _searchField);
        _listLayout->addWidget(card);
        _listLayout->addSpacing(24);
    }
    // The stretch takes the leftover height, so a short list stays at the top instead of spreading
    // out.
    _listLayout->addStretch(1);
    // The cards take their places now, before they are shown: each list then builds the rows
    // that its place brings into sight, not those of a card at the top of the page.
    _listLayout->activate();
}

QWidget *AppNotificationsScreen::_makeRow(int category, int item)
{
    // An index outside _shown, or a list already destroyed, gives no widget.
    if (category < 0 || category >= _shown.size() || !_shown[category].list)
        return nullptr;
    const Shown &shown = _shown[category];
    if (item % 2 == 1) {
        // The divider above a row, indented past the letter tiles.
        auto *indent = new QWidget(shown.list);
        auto *indentRow = new QHBoxLayout(indent);
        indentRow->setContentsMargins(kDividerIndent, 0, 0, 0);
        indentRow->addWidget(new Divider(1, indent));
        return indent;
    }
    // Item 4 is application 2, since even items are rows.
    const AppNotificationItem &app = shown.apps[item / 2];
    // The switch gets its state in the constructor, before switched is connected, so building a
    // row writes nothing to the service. Without a service it starts off.
    auto *row = new AppRow(app, _watched && _watched->isOn(app.id), shown.list);
    connect(row, &AppRow::switched, this, [this](const QString &id, bool on) {
        if (_watched)
            _watched->toggleApp(id, on);
    });
    return row;
}

void AppNotificationsScreen::_syncRow(AppRow *row) const
{
    const bool on = _watched && _watched->isOn(row->app().id);
    if (row->toggle()->isOn() != on) {
        // Without the block, moving the switch from here could go out through switched to
        // toggleApp, as if the owner had flipped it.
        const QSignalBlocker block(row->toggle());
        row->toggle()->setOn(on);
    }
}

void AppNotificationsScreen::_syncSwitches()
{
    for (const Shown &category : std::as_const(_shown)) {
        if (!category.list)
            continue;
        // Only rows that exist need moving; the others read the current set when _makeRow builds
        // them.
        for (QWidget *built : category.list->builtRows())
            if (auto *row = qobject_cast<AppRow *>(built))
                _syncRow(row);
    }
}

}  // namespace tavik
