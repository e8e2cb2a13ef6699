/*
 * Draws a two-way switch whose halves fade between a plain and a gold look. A click on a tab is
 * reported through elegida and leaves the selection as it was; the look changes when setAgenda is
 * called, which puts the two tabs in opposite states. Each tab keeps one blend value from 0 to 1,
 * moved by its animation and read by paintEvent for both the gold fill and the ink colour.
 */
#include "screens/planner/planner_tabs.h"

#include "screens/planner/planner_box.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/enter_clicks.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace tavik {

namespace {
constexpr int kAltoTab = 44;
constexpr int kAnchoMaximo = 620;
TextStyle estiloTab()
{
    return textStyle(TextRole::TitleMedium).withSize(15).withWeight(700);
}
}  // namespace

PlannerTab::PlannerTab(const QString &texto, const QString &icono, QWidget *parent)
    : QAbstractButton(parent), _icono(icono)
{
    setText(texto);
    setAccessibleName(texto);
    setCheckable(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(estiloTab().font());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _anim.setDuration(180);
    connect(&_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _mezcla = v.toReal();
        update();
    });
}

void PlannerTab::setSeleccionada(bool on, bool animar)
{
    // The same state is let through while the animation runs, so a call with animar false can
    // still snap a fade to its end.
    if (on == _seleccionada && _anim.state() != QAbstractAnimation::Running)
        return;
    _seleccionada = on;
    setAccessibleDescription(on ? QStringLiteral("seleccionada") : QString());
    _anim.stop();
    if (!animar) {
        _mezcla = on ? 1 : 0;
        update();
        return;
    }
    // Starting from the current blend keeps a reversal smooth: turned off at 0.6, the tab fades
    // from 0.6 to 0 instead of jumping to 1 first.
    _anim.setStartValue(_mezcla);
    _anim.setEndValue(on ? 1.0 : 0.0);
    _anim.start();
}

QSize PlannerTab::sizeHint() const
{
    const QFontMetrics fm(font());
    // Icon 20, gap 10, the text, and 32 to spare at the sides; paintEvent centres the same 30 plus
    // text in the real width.
    return QSize(20 + 10 + fm.horizontalAdvance(text()) + 32, kAltoTab);
}

void PlannerTab::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void PlannerTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    if (_mezcla > 0) {
        p.save();
        p.setOpacity(_mezcla);
        fillGoldGradient(p, shape);
        p.restore();
    }
    if (hasFocus() || underMouse())
        p.fillPath(shape, color(ColorRole::TextPrimary, 0.06));
    const QColor off = color(ColorRole::TextSecondary);
    const QColor on = color(ColorRole::InkOnGold);
    // Linear per channel: from 100 to 200 at a blend of 0.5 gives 100 + 100 * 0.5 = 150.
    const auto mix = [&](int a, int b) { return int(a + (b - a) * _mezcla); };
    const QColor c(mix(off.red(), on.red()), mix(off.green(), on.green()), mix(off.blue(), on.blue()),
                   mix(off.alpha(), on.alpha()));
    const QFontMetricsF fm(font());
    const qreal textW = fm.horizontalAdvance(text());
    const qreal total = 20 + 10 + textW;
    const qreal x = (width() - total) / 2;
    paintIcon(p, QRectF(x, (height() - 20) / 2.0, 20, 20), _icono, c);
    p.setPen(c);
    p.setFont(font());
    p.drawText(QRectF(x + 30, 0, width() - x - 30, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

PlannerTabs::PlannerTabs(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plannerTabs"));
    setMaximumWidth(kAnchoMaximo);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    _planner = new PlannerTab(QStringLiteral("Planner"), QStringLiteral("calendar_month"), this);
    _agenda = new PlannerTab(QStringLiteral("Agenda"), QStringLiteral("format_list_bulleted"), this);
    row->addWidget(_planner, 1);
    row->addWidget(_agenda, 1);
    // Matches the state that setAgenda(false) gives, set at once so that the first frame has no
    // fade.
    _planner->setSeleccionada(true, false);
    connect(_planner, &QAbstractButton::clicked, this, [this] { Q_EMIT elegida(false); });
    connect(_agenda, &QAbstractButton::clicked, this, [this] { Q_EMIT elegida(true); });
}

void PlannerTabs::setAgenda(bool agenda)
{
    // Before the switch is on screen the tabs jump to their state, so it does not appear halfway
    // through a fade.
    const bool animar = isVisible();
    _planner->setSeleccionada(!agenda, animar);
    _agenda->setSeleccionada(agenda, animar);
}

QSize PlannerTabs::sizeHint() const
{
    // The 8 are the layout's margins of 4 above and below the tabs: 44 + 8 = 52.
    return QSize(kAnchoMaximo, kAltoTab + 8);
}

void PlannerTabs::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inwards, so the 1 px outline falls on whole pixels and is not cut at the
    // widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    p.fillPath(shape, color(ColorRole::CardFill));
    p.setPen(QPen(color(ColorRole::Hairline), 1));
    p.drawPath(shape);
}

}  // namespace tavik
