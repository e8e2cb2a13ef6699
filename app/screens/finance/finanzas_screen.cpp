/*
 * Shows the finance page and keeps it in step with the period chosen. Selector, navigator and
 * history taps end in ir(), which stores the period and its offset and starts a load; _cargar()
 * waits for its answers and then calls reconstruir(). That compares a snapshot of what the body
 * shows with the last one drawn and builds the body again when they differ, while the chart and,
 * where possible, the movements section are carried over. Load counters decide which answer may
 * still write to the screen. The setup, administration and editor views come from hooks, and the
 * first two are pushed as pages over the root page.
 */
#include "screens/finance/finanzas_screen.h"

#include "app_context.h"
#include "screens/finance/finanzas_categorias.h"
#include "screens/finance/finanzas_chart.h"
#include "screens/finance/finanzas_resumen.h"
#include "services/controller/tavik_controller.h"
#include "theme/page_metrics.h"
#include "theme/tavik_theme.h"
#include "widgets/clear_layout.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/keyed_rows.h"
#include "widgets/notice.h"
#include "widgets/page_stack.h"
#include "widgets/refresh_action.h"
#include "widgets/section_header.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/text_button.h"
#include "widgets/transparent_scroll.h"
#include "widgets/enter_clicks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace tavik {

namespace {

// The floating "Anotar": its distance from the page's right and bottom edges, and the room the
// page keeps clear above it.
constexpr int kAnotarMargen = 24;
// Used on all four sides of the button too: _despejarDeAnotar() keeps a focused control at least
// this far from it.
constexpr int kAnotarHolgura = 16;
// The page's bottom margin: the last lines scroll clear of the button.
constexpr int kFondoPagina = ThemeMetrics::buttonHeight + kAnotarMargen + kAnotarHolgura;

const QString kNoSeCargo = QStringLiteral("No se pudo cargar.");
const QString kNoSeGuardo = QStringLiteral("No se pudo guardar.");
const QString kReintentar = QStringLiteral("No se pudo cargar. Desliza hacia abajo para reintentar.");
const QString kPista = QStringLiteral(
    "Dile a Tavik \"gasté veinte mil en el almuerzo\" o \"me pagaron dos millones\" y queda anotado. "
    "\"¿Cuánto gasté este mes?\" te lo cuenta; \"borra el último gasto\" corrige un error.");

// A segment of the period selector: its label, dark on the gold fill, light elsewhere.
class Segmento : public QAbstractButton {
public:
    Segmento(const QString &label, QWidget *parent) : QAbstractButton(parent)
    {
        setText(label);
        setAccessibleName(label);
        // Checkable so that isChecked() can choose the label's colour, but the state is set from
        // outside, by the selector.
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        // The label plus 8 px on either side, and the font's height plus 9 px above and below: a
        // label 30 px wide in a 17 px high font asks for 46 × 35.
        const QFontMetrics fm(style().font());
        return QSize(fm.horizontalAdvance(text()) + 16, fm.height() + 18);
    }
    static TextStyle style() { return textStyle(TextRole::BodyMedium).withSize(13).withWeight(700); }

protected:
    // Empty on purpose: the base class would flip the checked state on a click. Here a click just
    // reports the key, and the segment becomes checked when setActual() is told of the new period,
    // so a tap on the checked segment cannot leave the selector with none.
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent *event) override
    {
        // What the helper does not take goes to the base class, which keeps Space as a click and
        // the arrow keys moving the focus between the segments.
        if (!clickOnEnter(this, event))
            QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gold fill is painted by the selector, underneath this widget, so just a faint veil
        // goes on top of it. Focus shows on the checked segment as well; hovering shows on the
        // others alone.
        if (hasFocus() || (underMouse() && !isChecked())) {
            p.setPen(hasFocus() ? QPen(color(ColorRole::Gold, 0.7), 1) : Qt::NoPen);
            p.setBrush(color(ColorRole::TextPrimary, 0.04));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        }
        p.setFont(style().font());
        p.setPen(isChecked() ? color(ColorRole::InkOnGold) : color(ColorRole::TextSecondary));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Takes `w` out of `layout` or of a layout nested in it, leaving the widget as it is.
bool sacarDeLayout(QLayout *layout, QWidget *w)
{
    // Depth first, since the wide shape nests the columns two layouts deep. `w` must not be null:
    // a spacer or nested layout also answers null to widget() and would be taken for it.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w) {
            // takeAt() hands the item over to the caller, so it is deleted here; deleting a layout
            // item leaves its widget alive, with the same parent and focus.
            delete layout->takeAt(i);
            return true;
        }
        if (item->layout() && sacarDeLayout(item->layout(), w))
            return true;
    }
    return false;
}

}  // namespace

// FinSelectorPeriodo -------------------------------------------------------------------------

const QList<QPair<QString, QString>> &FinSelectorPeriodo::tipos()
{
    // The order matters beyond the display: an index here is also the index in m_segmentos and the
    // unit of m_pos, so "mes" is 2 in all three. The keys are what ir() stores and what is sent
    // when a report is asked for.
    static const QList<QPair<QString, QString>> list{{QStringLiteral("dia"), QStringLiteral("Día")},
                                                     {QStringLiteral("semana"), QStringLiteral("Semana")},
                                                     {QStringLiteral("mes"), QStringLiteral("Mes")},
                                                     {QStringLiteral("anio"), QStringLiteral("Año")}};
    return list;
}

FinSelectorPeriodo::FinSelectorPeriodo(const QString &actual, std::function<void(const QString &)> alElegir,
                                       QWidget *parent)
    : QWidget(parent), m_actual(actual), m_alElegir(std::move(alElegir)), m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("finSelector"));
    setAccessibleName(QStringLiteral("Periodo"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    for (int i = 0; i < tipos().size(); ++i) {
        const QString key = tipos()[i].first;
        auto *seg = new Segmento(tipos()[i].second, this);
        seg->setObjectName(QStringLiteral("finSegmento_") + key);
        seg->setChecked(key == actual);
        if (key == actual)
            m_pos = i;
        // Reports the key even when the segment is already checked. The screen answers with
        // ir(key, 0), so tapping "Mes" while looking at an older month returns to the current one.
        connect(seg, &QAbstractButton::clicked, this, [this, key] {
            if (m_alElegir)
                m_alElegir(key);
        });
        row->addWidget(seg, 1);
        m_segmentos << seg;
    }
    m_anim->setDuration(180);
    m_anim->setEasingCurve(QEasingCurve::InOutCubic);
    // m_pos moves through fractions between two segments; paintEvent() reads it, so each step
    // needs a repaint.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pos = v.toReal();
        update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Null for a key that is not in tipos().
QAbstractButton *FinSelectorPeriodo::segmento(const QString &key) const
{
    for (int i = 0; i < tipos().size(); ++i)
        if (tipos()[i].first == key)
            return m_segmentos[i];
    return nullptr;
}

void FinSelectorPeriodo::setActual(const QString &key)
{
    // The screen calls this from every rebuild. Without the early return, a rebuild during the
    // slide would start the animation again from wherever the fill stood.
    if (key == m_actual)
        return;
    m_actual = key;
    int target = 0;
    for (int i = 0; i < tipos().size(); ++i) {
        m_segmentos[i]->setChecked(tipos()[i].first == key);
        if (tipos()[i].first == key)
            target = i;
    }
    // Starts from where the fill is now, not from the old segment: if a slide from 2 to 0 is
    // interrupted at 1.2 by a tap on the last segment, the fill turns back from 1.2 to 3 without a
    // jump.
    m_anim->stop();
    m_anim->setStartValue(m_pos);
    m_anim->setEndValue(qreal(target));
    m_anim->start();
}

QRectF FinSelectorPeriodo::rectoDe(int index) const
{
    // The inset of 4 and the equal split must match the row's margins, zero spacing and equal
    // stretch, or the fill would not lie under the labels. At a width of 408 the inner width is
    // 400, each part is 100 wide and index 2 starts at 204.
    const QRectF inner = QRectF(rect()).adjusted(4, 4, -4, -4);
    const qreal w = inner.width() / tipos().size();
    return QRectF(inner.left() + index * w, inner.top(), w, inner.height());
}

void FinSelectorPeriodo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

void FinSelectorPeriodo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(ColorRole::Hairline), 1));
    p.setBrush(color(ColorRole::CardFill));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    const QRectF first = rectoDe(0);
    // With parts 100 px wide and m_pos at 1.5, the fill's left edge is at 4 + 150 = 154, halfway
    // between the second and third segments. The labels are child widgets and so are drawn over
    // it.
    const QRectF fill(first.left() + m_pos * first.width(), first.top(), first.width(), first.height());
    p.setPen(Qt::NoPen);
    p.setBrush(color(ColorRole::Gold));
    p.drawRoundedRect(fill, 10, 10);
}

// FinNavegador -------------------------------------------------------------------------------

FinNavegador::FinNavegador(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("finNavegador"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_prev = new IconButton(QStringLiteral("chevron_left"), color(ColorRole::TextPrimary), 48, 26, this);
    m_prev->setObjectName(QStringLiteral("finAnterior"));
    m_prev->setAccessibleName(QStringLiteral("Periodo anterior"));
    m_prev->setToolTip(QStringLiteral("Periodo anterior"));
    row->addWidget(m_prev, 0, Qt::AlignVCenter);

    auto *mid = new QVBoxLayout;
    mid->setSpacing(0);
    m_label = new StyledLabel(QString(), textStyle(TextRole::TitleMedium).withSize(16).withWeight(700).withColor(
                                             color(ColorRole::TextPrimary)), this);
    m_label->setObjectName(QStringLiteral("finEtiqueta"));
    m_label->setAlignment(Qt::AlignCenter);
    mid->addWidget(m_label);
    auto *hoy = new TextButton(QStringLiteral("Volver a hoy"), this);
    hoy->setFont(textStyle(TextRole::BodySmall).withSize(12).withWeight(600).font());
    hoy->setObjectName(QStringLiteral("finVolverAHoy"));
    m_hoy = hoy;
    mid->addSpacing(2);
    mid->addWidget(m_hoy, 0, Qt::AlignHCenter);
    row->addLayout(mid, 1);

    // Shares its place with the next arrow: set() shows one or the other. The margins and the
    // spinner add up to the fixed size, 14 + 20 + 14 = 48.
    m_spinnerBox = new QWidget(this);
    m_spinnerBox->setObjectName(QStringLiteral("finNavSpinner"));
    m_spinnerBox->setFixedSize(48, 48);
    auto *sl = new QVBoxLayout(m_spinnerBox);
    sl->setContentsMargins(14, 14, 14, 14);
    auto *spinner = new Spinner(20, 2, color(ColorRole::Gold), m_spinnerBox);
    spinner->setAccessibleName(QStringLiteral("Cargando"));
    sl->addWidget(spinner);
    row->addWidget(m_spinnerBox, 0, Qt::AlignVCenter);
    m_next = new IconButton(QStringLiteral("chevron_right"), color(ColorRole::TextPrimary), 48, 26, this);
    m_next->setObjectName(QStringLiteral("finSiguiente"));
    m_next->setAccessibleName(QStringLiteral("Periodo siguiente"));
    m_next->setToolTip(QStringLiteral("Periodo siguiente"));
    row->addWidget(m_next, 0, Qt::AlignVCenter);

    // The three buttons are connected once and look up the stored function at the click, so set()
    // can replace the functions without touching the connections.
    connect(m_prev, &QAbstractButton::clicked, this, [this] {
        if (m_anterior)
            m_anterior();
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_siguiente)
            m_siguiente();
    });
    connect(m_hoy, &QAbstractButton::clicked, this, [this] {
        if (m_aHoy)
            m_aHoy();
    });
}

// An empty function means that the step is not available: without `siguiente` the arrow is
// disabled and faded, and without `hoy` the link is hidden. While loading, the spinner stands in
// for the next arrow, whose enabled state is still brought up to date for when it returns.
void FinNavegador::set(const QString &label, bool cargando, std::function<void()> anterior,
                       std::function<void()> siguiente, std::function<void()> hoy)
{
    m_label->setText(label);
    m_label->setAccessibleName(label);
    m_anterior = std::move(anterior);
    m_siguiente = std::move(siguiente);
    m_aHoy = std::move(hoy);
    m_hoy->setVisible(bool(m_aHoy));
    m_spinnerBox->setVisible(cargando);
    m_next->setVisible(!cargando);
    const bool next = bool(m_siguiente);
    m_next->setEnabled(next);
    m_next->setColor(next ? color(ColorRole::TextPrimary) : color(ColorRole::Hairline));
}

// FinanzasScreen -----------------------------------------------------------------------------

FinanzasScreen::FinanzasScreen(AppContext &context, QWidget *parent, bool conVolver, Hooks hooks)
    : QWidget(parent), _context(context), _controller(context.controller), _conVolver(conVolver),
      _hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("finanzasScreen"));
    setAccessibleName(QStringLiteral("Mis finanzas"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new PageStack(this);
    outer->addWidget(_pages);

    _raiz = new QWidget;
    _raiz->setObjectName(QStringLiteral("finRaiz"));
    auto *rootLayout = new QVBoxLayout(_raiz);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    _scroll = transparentScrollArea(_raiz);
    rootLayout->addWidget(_scroll);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(kPageMargin, 16, kPageMargin, kFondoPagina);
    centre->setSpacing(0);
    _column = new QWidget(content);
    _column->setObjectName(QStringLiteral("finColumna"));
    _column->setMaximumWidth(760);
    // At the page's left edge, as every section's content (a centred column would move it), and
    // as wide as it may be: the room past its widest goes to the space after it.
    centre->addWidget(_column, 1, Qt::AlignTop);
    centre->addStretch(0);
    _columnLayout = new QVBoxLayout(_column);
    _columnLayout->setContentsMargins(0, 0, 0, 0);
    _columnLayout->setSpacing(0);
    _scroll->setWidget(content);

    // Must exist before _cabecera() runs, which moves it into the header's row.
    _refresh = new RefreshAction(nullptr, this);
    // A refresh also reads the history again. `done` travels with the load and is called when that
    // load has all its answers, even if a newer load has overtaken it.
    _refresh->setOnRefresh([this](RefreshAction::Done done) { _cargar(true, std::move(done)); });

    _columnLayout->addWidget(_cabecera());
    _columnLayout->addSpacing(16);
    _selector = new FinSelectorPeriodo(_tipoPeriodo, [this](const QString &key) { ir(key, 0); }, _column);
    _columnLayout->addWidget(_selector);
    _columnLayout->addSpacing(8);
    _navegador = new FinNavegador(_column);
    _columnLayout->addWidget(_navegador);
    _columnLayout->addSpacing(8);
    // The part that reconstruir() empties and fills. Header, selector, navigator and hint stay
    // outside it, so their widgets last as long as the screen.
    _bodyHost = new QWidget(_column);
    _bodyHost->setObjectName(QStringLiteral("finCuerpo"));
    _bodyLayout = new QVBoxLayout(_bodyHost);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    _bodyLayout->setSpacing(0);
    _columnLayout->addWidget(_bodyHost);
    _columnLayout->addSpacing(24);
    TextStyle hintStyle = textStyle(TextRole::BodySmall).withSize(12).withColor(color(ColorRole::TextMuted));
    hintStyle.lineHeight = 1.4;
    auto *hint = new StyledLabel(kPista, hintStyle, _column);
    hint->setObjectName(QStringLiteral("finPista"));
    hint->setWrap(true);
    _columnLayout->addWidget(hint);

    // One chart for the life of the screen. It waits hidden in the body host, and _analisis()
    // moves it into a new card whenever the period has a chart.
    _grafica = new FinGrafica(_bodyHost);
    _grafica->hide();

    // Child of the root page but in no layout, so it floats over the scroll area and does not
    // scroll with the content. _ubicarAnotar() gives it its geometry.
    _anotar = new GoldButton(QStringLiteral("Anotar"), [this] { anotar(); }, _raiz);
    _anotar->setObjectName(QStringLiteral("finAnotar"));
    _anotar->setIconName(QStringLiteral("add"));
    _anotar->setAccessibleName(QStringLiteral("Anotar"));
    _anotar->raise();

    _pages->push(_raiz);
    // The button's place follows the root page's own size, so it is set again when that page is
    // resized or shown, not just when the whole screen is.
    _raiz->installEventFilter(this);
    // A control of the page that takes the focus (Tab on to a row) is moved clear of "Anotar",
    // after the scroll area has brought it into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The signal covers the whole application, so focus moving to the header of another
        // section, a dialog or the button itself is ignored here.
        if (!now || !_scroll->widget()->isAncestorOf(now))
            return;
        // A rebuild may delete the widget before the queued call runs; the QPointer is then null
        // and _despejarDeAnotar() returns at once.
        QMetaObject::invokeMethod(
            this, [this, w = QPointer<QWidget>(now)] { _despejarDeAnotar(w); }, Qt::QueuedConnection);
    });

    // Keep the tab order: header, selector, navigator, body, then "Anotar".
    _actualizarNavegador();
    reconstruir();

    // The first load and the setup check, once the screen has been laid out and only while it
    // still exists.
    QTimer::singleShot(0, this, [this] {
        cargar(true);
        revisarConfig();
    });
}

FinanzasScreen::~FinanzasScreen() = default;

void FinanzasScreen::setHooks(Hooks hooks)
{
    _hooks = std::move(hooks);
    // The section shown was built by the previous hooks.
    _soltarMovimientos();
    // Forgetting the last snapshot gets reconstruir() past its early return, even though the
    // figures are the same as before.
    _dibujado.reset();
    reconstruir();
}

QWidget *FinanzasScreen::_cabecera()
{
    auto *box = new QWidget(_column);
    box->setObjectName(QStringLiteral("finCabecera"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _back = new IconButton(QStringLiteral("arrow_back"), color(ColorRole::TextPrimary), 40, 22, box);
    _back->setObjectName(QStringLiteral("finVolver"));
    _back->setAccessibleName(QStringLiteral("Volver"));
    _back->setToolTip(QStringLiteral("Volver"));
    connect(_back, &QAbstractButton::clicked, this, [this] { _volver(); });
    row->addWidget(_back, 0, Qt::AlignVCenter);
    // The gap goes with the arrow: without it the title starts at the page's edge.
    _backGap = new QSpacerItem(8, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addSpacerItem(_backGap);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new StyledLabel(QStringLiteral("Mis finanzas"),
                                  textStyle(TextRole::PageTitle).withSize(24).withWeight(800).withColor(
                                      color(ColorRole::TextPrimary)),
                                  box);
    titles->addWidget(title);
    auto *subtitle = new StyledLabel(QStringLiteral("Lo que entra, lo que sale y en qué"),
                                     textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextMuted)), box);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    row->addSpacing(8);
    // Created in the constructor with the screen as parent; from here on it belongs to the header
    // box.
    _refresh->setParent(box);
    row->addWidget(_refresh, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    _admin = new IconButton(QStringLiteral("tune"), color(ColorRole::TextSecondary), 40, 22, box);
    _admin->setObjectName(QStringLiteral("finAdministrar"));
    _admin->setToolTip(QStringLiteral("Administrar"));
    _admin->setAccessibleName(QStringLiteral("Administrar"));
    connect(_admin, &QAbstractButton::clicked, this, [this] { administrar(); });
    row->addWidget(_admin, 0, Qt::AlignVCenter);
    // Needs _back, _backGap and the row in place. The screen may not be inside its stack yet at
    // this point, so showEvent() asks again.
    _actualizarVolver();
    return box;
}

PageStack *FinanzasScreen::_pilaExterior() const
{
    // Starts at the parent, so the screen's own _pages, which is a child, is not found. The
    // nearest stack around the screen wins.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *stack = qobject_cast<PageStack *>(w))
            return stack;
    return nullptr;
}

void FinanzasScreen::_actualizarVolver()
{
    if (!_back)
        return;
    PageStack *outer = _pilaExterior();
    // The arrow shows when the host asked for it or when the surrounding stack has a page to go
    // back to.
    const bool shown = _conVolver || (outer && outer->canPop());
    _back->setVisible(shown);
    // Changing a spacer's size does not tell the layout, so the row is invalidated by hand; the
    // comparison avoids that work when the width is already right.
    if (_backGap && _backGap->sizeHint().width() != (shown ? 8 : 0)) {
        _backGap->changeSize(shown ? 8 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        if (QLayout *row = _back->parentWidget()->layout())
            row->invalidate();
    }
}

void FinanzasScreen::_volver()
{
    // The surrounding stack has priority. The signal is for a host that asked for the arrow and
    // handles going back itself, or for a stack with nothing left to pop.
    PageStack *outer = _pilaExterior();
    if (outer && outer->canPop()) {
        outer->pop();
        return;
    }
    Q_EMIT volverPedido();
}

void FinanzasScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _actualizarVolver();
}

void FinanzasScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Read before _ancho changes, so that the two values differ exactly when this resize crossed
    // the limit between one and two columns.
    const bool antes = ancha();
    // The whole width decides (the scroll bar does not): a bar that comes and goes with the
    // content's height must not flip the shape.
    _ancho = width();
    _column->setMaximumWidth(ancha() ? 1320 : 760);
    // Without a report the body has the same shape at any width, so there is nothing to rearrange.
    if (antes != ancha() && _periodo)
        reconstruir();
    _ubicarAnotar();
}

bool FinanzasScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Watches without consuming: the event goes on to the root page.
    if (watched == _raiz && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        _ubicarAnotar();
    return QWidget::eventFilter(watched, event);
}

void FinanzasScreen::_ubicarAnotar()
{
    if (!_anotar)
        return;
    // For a root page of 1000 × 700 and a hint of 120 × 48, the width is raised to 140 and the
    // button goes to x = 1000 - 140 - 24 = 836, y = 700 - 48 - 24 = 628.
    const QSize hint = _anotar->sizeHint();
    const int w = std::max(hint.width(), 140);
    _anotar->setGeometry(_raiz->width() - w - kAnotarMargen, _raiz->height() - hint.height() - kAnotarMargen, w,
                         hint.height());
    _anotar->raise();
}

void FinanzasScreen::_despejarDeAnotar(QWidget *w)
{
    QWidget *page = _scroll ? _scroll->widget() : nullptr;
    if (!w || !page || !page->isAncestorOf(w) || !_anotar || !_anotar->isVisible())
        return;
    // Both in the root page's terms: the button floats in it, over the scroll area.
    const QRect shown(w->mapTo(_raiz, QPoint()), w->size());
    const QRect button = _anotar->geometry();
    const int top = _scroll->viewport()->mapTo(_raiz, QPoint()).y();
    // Controls that end to the left of this area do not meet it and stay put, even when they are
    // at the button's height.
    const QRect kept = button.adjusted(-kAnotarHolgura, -kAnotarHolgura, kAnotarHolgura, kAnotarHolgura);
    if (!shown.intersects(kept))
        return;
    // Up by what sits under the button, never so far that the widget's top leaves the page.
    const int up = std::min(shown.bottom() - kept.top() + 1, shown.top() - top);
    // With the button at y = 628 the kept area starts at 612. A control from 600 to 639 needs 639
    // - 612 + 1 = 28 and then ends at 611, just above it. The value is 0 or less when the
    // control's top is already at or above the viewport's, as with one taller than the page; then
    // nothing moves.
    if (up > 0)
        _scroll->verticalScrollBar()->setValue(_scroll->verticalScrollBar()->value() + up);
}

void FinanzasScreen::_actualizarNavegador()
{
    const qint64 off = _off;
    const QString tipo = _tipoPeriodo;
    std::function<void()> siguiente, hoy;
    // Offset 0 is the current period and past ones are negative. At -1 the next arrow leads to 0
    // and the previous one to -2; at 0 both functions stay empty, which disables the arrow and
    // hides the link.
    if (off < 0) {
        siguiente = [this, tipo, off] { ir(tipo, off + 1); };
        hoy = [this, tipo] { ir(tipo, 0); };
    }
    // During a load the label still names the report on screen, while the functions already count
    // from the new offset. Two quick taps on the previous arrow therefore go back two periods,
    // without waiting for the first answer.
    _navegador->set(_periodo ? _periodo->etiqueta : QString(), _cargando, [this, tipo, off] { ir(tipo, off - 1); },
                    siguiente, hoy);
    _selector->setActual(_tipoPeriodo);
}

void FinanzasScreen::setTipoCats(const QString &tipo)
{
    // Stores the choice alone; the body shows it at the next reconstruir().
    _tipoCats = tipo;
}

FinanzasScreen::Dibujo FinanzasScreen::_dibujo() const
{
    // Whatever the body outside the movements section depends on must be in here. A value left out
    // would change without the body being drawn again, because reconstruir() would find the two
    // snapshots equal.
    Dibujo d;
    d.periodo = _periodo;
    // The movements are left out since their section is checked on its own, by
    // _movimientosAlDia(). A report that differs just in them need not rebuild the summary and the
    // chart.
    if (d.periodo)
        d.periodo->movs.clear();
    d.meses = _meses;
    d.tipoCats = _tipoCats;
    d.filtroCat = _filtroCat;
    d.tipoPeriodo = _tipoPeriodo;
    d.off = _off;
    d.ancha = ancha();
    // Loading counts only while there is no report, where it chooses between the spinner and the
    // retry text. With a report on screen, the navigator alone shows the load, and the body is not
    // rebuilt for it.
    d.cargando = !_periodo && _cargando;
    return d;
}

void FinanzasScreen::reconstruir()
{
    _actualizarNavegador();
    // Nothing the body shows changed (a load started, a reload brought the same figures, the
    // movements' filter changed): only the movements section follows.
    Dibujo dibujo = _dibujo();
    // The order of the tests matters: _movimientosAlDia() may update the section in place, and it
    // runs here only if the rest is unchanged. If the rest did change, _seccionMovimientos() asks
    // it further down.
    if (_dibujado == dibujo && (!_periodo || _movimientosAlDia(*_periodo)))
        return;
    _dibujado = std::move(dibujo);
    const bool hadFocus = _bodyHost->isAncestorOf(QApplication::focusWidget());
    // The chart sits inside a card that is about to be cleared away. It goes back to the body host
    // first, or it would be deleted as a child of that card.
    _grafica->hide();
    _grafica->setParent(_bodyHost);
    // The movements section stays where it is (shown, with its focus) while the layout around
    // it is built again.
    if (_movimientos)
        sacarDeLayout(_bodyLayout, _movimientos);
    clearLayout(_bodyLayout, _grafica);

    if (!_periodo) {
        // No report, no movements: a section left from an earlier report would show figures that
        // no longer belong to the page.
        _soltarMovimientos();
        _bodyLayout->addWidget(_estadoSinReporte(_bodyHost));
    } else {
        const FinPeriodo &periodo = *_periodo;
        QWidget *analisis = _analisis(periodo, _bodyHost);
        _movimientos = _seccionMovimientos(periodo);
        QWidget *historico = _historico(_bodyHost);
        // Two columns share the width 6 to 5: of 1320 px, 24 go to the gap and the other 1296
        // split into about 707 and 589. The stretch below each column keeps the shorter one at the
        // top. In one column the movements come before the history.
        if (ancha()) {
            auto *row = new QHBoxLayout;
            row->setSpacing(24);
            auto *left = new QVBoxLayout;
            left->setSpacing(0);
            left->addWidget(analisis);
            if (historico)
                left->addWidget(historico);
            left->addStretch(1);
            auto *right = new QVBoxLayout;
            right->setSpacing(0);
            right->addWidget(_movimientos);
            right->addStretch(1);
            row->addLayout(left, 6);
            row->addLayout(right, 5);
            _bodyLayout->addLayout(row);
        } else {
            _bodyLayout->addWidget(analisis);
            _bodyLayout->addWidget(_movimientos);
            if (historico)
                _bodyLayout->addWidget(historico);
        }
    }
    // The new parts show at once, not on a later turn: a layout pass in between would see the
    // body without them, shrink the scrolled page and lose the scroll position.
    for (QWidget *w : _bodyHost->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        showInPlace(w);
    // If the focused control went away with the old body, the focus goes to the previous arrow,
    // which outlives rebuilds and can be reached in every period, so keyboard use goes on from
    // near the same place.
    if (hadFocus && !_bodyHost->isAncestorOf(QApplication::focusWidget()))
        _navegador->anterior()->setFocus(Qt::OtherFocusReason);
    // The floating button comes last in the tab order.
    QWidget::setTabOrder(_bodyHost, _anotar);
}

bool FinanzasScreen::_movimientosAlDia(const FinPeriodo &periodo)
{
    // More than a question: when the update hook is set, this call lets it bring the section to
    // `periodo`, and true means that it managed. With a builder hook but no update hook the answer
    // is false, so the section is built again at every reconstruir() with a report.
    if (!_movimientos)
        return false;
    // A stand-in (no hook) shows nothing that depends on the report.
    return !_hooks.movimientos
        || (_hooks.actualizarMovimientos && _hooks.actualizarMovimientos(*this, periodo, _movimientos));
}

QWidget *FinanzasScreen::_seccionMovimientos(const FinPeriodo &periodo)
{
    // The update hook can run twice for one report: first in reconstruir()'s early test and, if it
    // refused there, again here. When it refuses here, the old section is dropped and the builder
    // makes a new one.
    if (_movimientosAlDia(periodo))
        return _movimientos;
    _soltarMovimientos();
    QWidget *seccion = _hooks.movimientos ? _hooks.movimientos(*this, periodo, _bodyHost) : nullptr;
    // An empty widget takes the place of a missing builder or a null result, so the layout code
    // can add the section without a check.
    if (!seccion)
        seccion = new QWidget(_bodyHost);
    seccion->setObjectName(QStringLiteral("finSeccionMovimientos"));
    return seccion;
}

void FinanzasScreen::_soltarMovimientos()
{
    if (!_movimientos)
        return;
    // Out of the layout before the delayed deletion, so that the old section takes no room beside
    // its replacement.
    sacarDeLayout(_bodyLayout, _movimientos);
    // Deleted on the next turn: a chip or a button of it may be handling its click.
    _movimientos->hide();
    _movimientos->deleteLater();
    _movimientos = nullptr;
}

QWidget *FinanzasScreen::_estadoSinReporte(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("finSinReporte"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 32, 0, 32);
    // No report and no load running means that the last load brought none, so the text tells how
    // to try again.
    if (_cargando) {
        auto *spinner = new Spinner(36, 4, color(ColorRole::Gold), box);
        spinner->setObjectName(QStringLiteral("finCargando"));
        spinner->setAccessibleName(QStringLiteral("Cargando"));
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        auto *text = new StyledLabel(kReintentar, textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextMuted)),
                                     box);
        text->setObjectName(QStringLiteral("finReintentar"));
        text->setWrap(true);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        layout->addWidget(text);
    }
    return box;
}

QWidget *FinanzasScreen::_analisis(const FinPeriodo &periodo, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("finAnalisis"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new ResumenCard(periodo, [this](qint64 actual) { presupuesto(actual); }, box));
    col->addSpacing(16);
    // Done for a day as well, although it has no chart card, so the chart does not keep the
    // figures of an earlier period.
    _grafica->setPeriodo(periodo);
    if (periodo.p != QLatin1String("dia")) {
        auto *card = new TavikCard(nullptr, QMargins(16, 16, 16, 16), std::nullopt, box);
        card->setObjectName(QStringLiteral("finGraficaCard"));
        // Adding it to the card's layout makes the chart a child of the card, which is why
        // reconstruir() has to take it back before clearing.
        card->body()->addWidget(_grafica);
        _grafica->show();
        // Nothing at all without points.
        card->setVisible(!periodo.serie.isEmpty());
        col->addWidget(card);
        if (!periodo.serie.isEmpty())
            col->addSpacing(24);
    }
    if (QWidget *cats = _seccionCategorias(periodo, box))
        col->addWidget(cats);
    return box;
}

QWidget *FinanzasScreen::_seccionCategorias(const FinPeriodo &periodo, QWidget *parent)
{
    // The section disappears only when both lists are empty. With one of them empty it stays,
    // since the toggle in its header is the way to the other.
    if (periodo.catsGasto.isEmpty() && periodo.catsIngreso.isEmpty())
        return nullptr;
    // Any value other than "ingreso" shows the expenses.
    const bool ingreso = _tipoCats == QLatin1String("ingreso");
    const QList<FinCatN> &items = ingreso ? periodo.catsIngreso : periodo.catsGasto;
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("finSeccionCategorias"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *toggle = new FinToggle({{QStringLiteral("gasto"), QStringLiteral("Gastos")},
                                  {QStringLiteral("ingreso"), QStringLiteral("Ingresos")}},
                                 _tipoCats, [this](const QString &key) {
                                     // Rebuilding deletes the chip that was tapped: do it on the next turn.
                                     _tipoCats = key;
                                     QTimer::singleShot(0, this, [this] { reconstruir(); });
                                 });
    toggle->setObjectName(QStringLiteral("finToggleCats"));
    col->addWidget(new SectionHeader(ingreso ? QStringLiteral("De dónde entra") : QStringLiteral("En qué se va"),
                                     QStringLiteral("Toca una categoría para ver sus movimientos"), toggle, box));
    if (items.isEmpty()) {
        auto *none = new StyledLabel(ingreso ? QStringLiteral("Sin ingresos en este periodo.")
                                             : QStringLiteral("Sin gastos en este periodo."),
                                     textStyle(TextRole::BodyMedium).withSize(13).withColor(color(ColorRole::TextMuted)),
                                     box);
        none->setObjectName(QStringLiteral("finCatsVacio"));
        none->setContentsMargins(0, 16, 0, 16);
        none->setWrap(true);
        col->addWidget(none);
    } else {
        col->addSpacing(8);
        col->addWidget(new FinCategoriasCard(items, _filtroCat, [this](const QString &key) {
            // A second tap on the same category clears the filter; a tap on another one replaces
            // it.
            _filtroCat = (_filtroCat == key) ? std::nullopt : std::optional<QString>(key);
            // Remembers which list the key came from. The toggle above changes _tipoCats without
            // touching the filter, so the two can differ later.
            _filtroTipo = _tipoCats;
            QTimer::singleShot(0, this, [this] { reconstruir(); });
        }, box));
    }
    col->addSpacing(24);
    return box;
}

QWidget *FinanzasScreen::_historico(QWidget *parent)
{
    if (_meses.isEmpty())
        return nullptr;
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("finBloqueHistorico"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 24, 0, 0);
    col->setSpacing(0);
    col->addWidget(new SectionHeader(QStringLiteral("Histórico"), QStringLiteral("Últimos 12 meses · toca uno para verlo"),
                                     nullptr, box));
    col->addSpacing(8);
    // The history's offsets count months, so a month is marked only when the page shows months
    // too. Without the test, the week at offset -2 would mark the month two back.
    const std::optional<qint64> sel = _tipoPeriodo == QLatin1String("mes") ? std::optional<qint64>(_off) : std::nullopt;
    col->addWidget(new FinHistoricoCard(_meses, sel, [this](qint64 off) {
        // ir() rebuilds the body at once, which would delete this card while it still handles the
        // tap. The selector and navigator live outside the body and can call ir() directly.
        QTimer::singleShot(0, this, [this, off] { ir(QStringLiteral("mes"), off); });
    }, box));
    return box;
}

// Loading --------------------------------------------------------------------------------------

void FinanzasScreen::cargar(bool conHistorico)
{
    _cargar(conHistorico, {});
}

void FinanzasScreen::_cargar(bool conHistorico, std::function<void()> alTerminar)
{
    // Numbers the loads so that late answers can be told apart. If load 4 is still out when load 5
    // starts, 4 no longer equals _cargaActual and its report is dropped, whichever order they
    // arrive in.
    const quint64 carga = ++_cargaActual;
    // 0 stands for a load without history, as the counter is raised before it is read.
    const quint64 historico = conHistorico ? ++_historicoActual : 0;
    _cargando = true;
    reconstruir();

    struct Espera {
        int faltan = 0;
        std::optional<FinPeriodo> periodo;
        QList<FinMesHist> meses;
    };
    // Shared because each answer's callback holds its own copy of `fin`, and all the copies must
    // count down the same number.
    auto espera = std::make_shared<Espera>();
    // With the history asked for, neither result is applied until both are in, so the body is
    // rebuilt once for the pair.
    espera->faltan = conHistorico ? 2 : 1;
    auto fin = [this, espera, carga, historico, alTerminar = std::move(alTerminar)] {
        if (--espera->faltan > 0)
            return;
        // The history does not depend on the period: it applies unless a later load asked for it.
        const bool historicoVale = historico != 0 && historico == _historicoActual;
        // Suppose the first load asks for the history and the user steps back a month before it
        // ends. Its report is outdated, but no later load asked for the history, so its months are
        // still kept.
        if (historicoVale)
            _meses = espera->meses;
        if (carga == _cargaActual) {
            // A failed load leaves no value here, and the page then swaps the old report for the
            // retry text. _cargando is cleared only by the newest load, so an overtaken one cannot
            // stop the spinner.
            _periodo = espera->periodo;
            _cargando = false;
        }
        if (carga == _cargaActual || historicoVale)
            reconstruir();
        // Runs for overtaken loads as well, as does the signal below; otherwise a refresh
        // interrupted by a change of period would never be told that it ended.
        if (alTerminar)
            alTerminar();
        Q_EMIT cargaTerminada();
    };

    if (!_controller) {
        // Without a controller the load still ends on a later turn, as a real one would, with no
        // report and no months. Each timer stands for one answer, so their number must match
        // `faltan`.
        QTimer::singleShot(0, this, [fin]() mutable {
            fin();
        });
        if (conHistorico)
            QTimer::singleShot(0, this, [fin]() mutable { fin(); });
        return;
    }
    _controller->fetchFinPeriodo(_tipoPeriodo, _off, this, [espera, fin](const std::optional<FinPeriodo> &p) mutable {
        espera->periodo = p;
        fin();
    });
    if (conHistorico)
        _controller->fetchFinHistorico(this, [espera, fin](const QList<FinMesHist> &m) mutable {
            espera->meses = m;
            fin();
        });
}

void FinanzasScreen::ir(const QString &tipo, qint64 off)
{
    // Stored before the load begins: `tipo` may be a reference into a navigator function, and the
    // load makes set() replace those functions.
    _tipoPeriodo = tipo;
    // There is no period after the current one, so a positive offset becomes 0.
    _off = off <= 0 ? off : 0;
    // The filter and the two settings after it belong to the period being left. _tipoCats is kept,
    // so the choice between expenses and income lasts from one period to the next.
    _filtroCat.reset();
    _limite = 60;
    _verTodos = false;
    // The list of months is the same for every period, so moving around does not read it again.
    cargar(false);
}

void FinanzasScreen::revisarConfig()
{
    if (!_controller)
        return;
    _controller->fetchFinConfig(this, [this](const std::optional<FinConfig> &config) {
        // A failed read passes in silence here, since the user asked for nothing; administrar()
        // posts a notice in the same case. The flag is set before the page is opened, so a second
        // answer does not open another assistant.
        if (!config || config->configurado || _asistenteAbierto)
            return;
        _asistenteAbierto = true;
        _abrirPaginaDe(_hooks.asistente, *config);
    });
}

void FinanzasScreen::administrar()
{
    // A second tap (a double click) while the configuration is read, or with the page open,
    // would stack a second page over the first, and saving one would write the other's stale
    // values back.
    if (_adminPedido || _abierta(_paginaAdmin))
        return;
    if (!_controller) {
        aviso(kNoSeCargo);
        return;
    }
    _adminPedido = true;
    _controller->fetchFinConfig(this, [this](const std::optional<FinConfig> &config) {
        // Cleared before the result is looked at, so that a failed read does not leave the button
        // dead.
        _adminPedido = false;
        if (!config) {
            aviso(kNoSeCargo);
            return;
        }
        // Stays null when there is no hook or it makes no page; _abierta() is false for null, so
        // the next tap tries again.
        _paginaAdmin = _abrirPaginaDe(_hooks.admin, *config);
    });
}

bool FinanzasScreen::_abierta(const QWidget *pagina) const
{
    // A popped page leaves the stack at once and is deleted on a later turn.
    for (int i = 0; pagina && i < _pages->depth(); ++i)
        if (_pages->pageAt(i) == pagina)
            return true;
    return false;
}

QWidget *FinanzasScreen::_abrirPaginaDe(const Hooks::Pagina &hacer, const FinConfig &config)
{
    if (!hacer)
        return nullptr;
    // The page keeps `cerrar` and may call it after the screen is gone; the guarded pointer makes
    // that call do nothing.
    QPointer<FinanzasScreen> self(this);
    // The hook needs `cerrar` before its page exists, so the callback holds this shared slot,
    // filled once the hook returns. A page must therefore not call `cerrar` while it is being
    // built: the slot is still null and nothing would be closed.
    auto pagina = std::make_shared<QPointer<QWidget>>();
    auto cerrar = [self, pagina](bool ok) {
        if (!self)
            return;
        self->cerrarPagina(*pagina);
        // True tells that something was saved, so the report is read again; the months are not.
        if (ok)
            self->cargar(false);
    };
    *pagina = hacer(config, cerrar);
    if (*pagina)
        abrirPagina(*pagina);
    return *pagina;
}

void FinanzasScreen::presupuesto(qint64 actual)
{
    PresupuestoDialog *dialog = PresupuestoDialog::open(this, actual);
    if (!dialog)
        return;
    connect(dialog, &PresupuestoDialog::closed, this, [this](const QVariant &answer) {
        // An invalid answer means that the dialog was cancelled. An amount of 0 is a valid answer
        // and is sent like any other.
        if (!answer.isValid() || !_controller)
            return;
        _controller->setPresupuesto(answer.toLongLong(), this, [this](bool ok) {
            if (!ok)
                aviso(kNoSeGuardo);
            // Also after a failure, so the card goes back to the figures that are really stored.
            cargar(false);
        });
    });
}

void FinanzasScreen::anotar()
{
    // No movement in the second argument asks the editor for a new one; editar() passes the one to
    // change. Without the hook neither does anything.
    if (_hooks.editor)
        _hooks.editor(*this, std::nullopt);
}

void FinanzasScreen::editar(const Movimiento &m)
{
    if (_hooks.editor)
        _hooks.editor(*this, m);
}

void FinanzasScreen::aviso(const QString &texto)
{
    Notice::post(this, texto);
}

void FinanzasScreen::abrirPagina(QWidget *pagina)
{
    if (pagina)
        _pages->push(pagina);
}

bool FinanzasScreen::cerrarPagina(QWidget *pagina)
{
    // Only the page on top can be closed. A repeated call for the same page finds another one on
    // top and returns false, instead of popping whatever lies beneath.
    if (!pagina || _pages->top() != pagina)
        return false;
    return _pages->pop();
}

}  // namespace tavik
