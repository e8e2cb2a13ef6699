/*
 * Shows recommendations as a scrolling stack of cards, with a clickable strip over the bottom edge
 * telling how many cards lie further down. mostrar matches the new list to existing cards by key,
 * updates or creates them and puts them in order. Scrolling, range changes and resizes all lead to
 * contar, which counts the cards below the visible part and updates the strip. A click on the
 * strip runs bajar, whose animation moves the scroll bar and so triggers the count again at each
 * step.
 */
#include "screens/planner/planner_recos.h"

#include "screens/planner/planner_agenda.h"
#include "theme/box_shadow.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/json.h"
#include "widgets/robot_figure.h"
#include "widgets/styled_label.h"
#include "widgets/transparent_scroll.h"
#include "widgets/enter_clicks.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tavik {

namespace {
constexpr int kRadio = 20;
constexpr int kCirculoRobot = 92;
constexpr int kRobot = 72;
}  // namespace

// The rounded label of a card: the text of "etiqueta" in the accent on a tinted fill.
class PlannerTarjetaReco::Marca : public QWidget {
public:
    explicit Marca(QWidget *parent) : QWidget(parent)
    {
        // The font is stored on the widget so that sizeHint and paintEvent measure and draw with
        // the same one.
        setFont(textStyle(TextRole::BodySmall).withSize(12).withWeight(700).font());
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    void set(const QString &texto, QRgb acento)
    {
        _texto = texto;
        _acento = acento;
        // The width follows the text, so the layout must ask for sizeHint again.
        updateGeometry();
        update();
    }
    const QString &texto() const { return _texto; }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        // 22 is the 11 px inset on each side that paintEvent uses. Rounding up keeps the text from
        // being elided at its preferred width: an advance of 60.3 gives 61 + 22 = 83.
        return QSize(int(std::ceil(fm.horizontalAdvance(_texto))) + 22, int(std::ceil(fm.height())) + 8);
    }
    // A long text may be squeezed down to 48 px, where paintEvent elides it; a label whose
    // preferred width is less than 48 keeps that width as its minimum.
    QSize minimumSizeHint() const override { return QSize(std::min(sizeHint().width(), 48), sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = QColor::fromRgba(_acento);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
        p.fillPath(shape, withOpacity(c, 0.18));
        p.setPen(QPen(withOpacity(c, 0.5), 1));
        p.drawPath(shape);
        p.setFont(font());
        p.setPen(c);
        p.drawText(QRectF(rect()).adjusted(11, 0, -11, 0), Qt::AlignCenter,
                   QFontMetricsF(font()).elidedText(_texto, Qt::ElideRight, width() - 22));
    }

private:
    QString _texto;
    QRgb _acento = 0;
};

// The box of the robot; the card paints the glowing circle behind it.
class PlannerTarjetaReco::Halo : public QWidget {
public:
    explicit Halo(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(kCirculoRobot, kCirculoRobot);
        // A child is painted over its parent, so this box must stay see-through for the card's
        // circle to show behind the robot.
        setAttribute(Qt::WA_TranslucentBackground);
    }
};

// Builds the child widgets with no content and leaves the filling to set, the same method mostrar
// uses to update a card later. set writes to _etiqueta and _texto, so it has to come after both
// exist.
PlannerTarjetaReco::PlannerTarjetaReco(const Json &reco, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tarjetaReco"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 16, 18);
    row->setSpacing(12);
    auto *col = new QVBoxLayout;
    col->setSpacing(10);
    auto *cabecera = new QHBoxLayout;
    cabecera->setSpacing(6);
    _titulo = new StyledLabel(QStringLiteral("Tavik te recomienda"),
                              textStyle(TextRole::BodyMedium).withSize(13.5).withWeight(700).withColor(color(ColorRole::TextPrimary)),
                              this);
    cabecera->addSpacing(24);  // the sparkle is painted here
    cabecera->addWidget(_titulo, 1);
    col->addLayout(cabecera);
    _etiqueta = new Marca(this);
    col->addWidget(_etiqueta, 0, Qt::AlignLeft);
    TextStyle texto = textStyle(TextRole::BodyMedium).withSize(14).withColor(color(ColorRole::TextSecondary));
    texto.lineHeight = 1.4;
    _texto = new StyledLabel(QString(), texto, this);
    _texto->setWrap(true);
    col->addWidget(_texto);
    row->addLayout(col, 1);
    _halo = new Halo(this);
    auto *haloLayout = new QVBoxLayout(_halo);
    haloLayout->setContentsMargins(0, 0, 0, 0);
    _robot = new RobotFigure(kRobot, Mood::neutral, QStringLiteral("negro"), _halo);
    _robot->setFixedSize(kRobot, kRobot);
    haloLayout->addWidget(_robot, 0, Qt::AlignCenter);
    row->addWidget(_halo, 0, Qt::AlignVCenter);
    set(reco);
}

void PlannerTarjetaReco::set(const Json &reco)
{
    _acento = PlannerAgenda::colorReco(reco);
    const QString etiqueta = PlannerAgenda::textoDe(reco, "etiqueta");
    _etiqueta->set(etiqueta, _acento);
    // A hidden widget takes no room in the layout, so a card without a label closes up instead of
    // leaving an empty pill.
    _etiqueta->setVisible(!etiqueta.isEmpty());
    _texto->setText(PlannerAgenda::textoDe(reco, "texto"));
    setAccessibleName(QStringLiteral("Tavik te recomienda"));
    // The description joins label and text, as the card is one unit to a screen reader; without a
    // label the separator is left out too.
    setAccessibleDescription(etiqueta.isEmpty() ? _texto->text() : etiqueta + QStringLiteral(": ") + _texto->text());
    update();
}

QString PlannerTarjetaReco::etiqueta() const
{
    return _etiqueta->texto();
}

QString PlannerTarjetaReco::texto() const
{
    return _texto->text();
}

void PlannerTarjetaReco::paintEvent(QPaintEvent *)
{
    // Paints from back to front: card fill, diagonal tint fading to nothing, outline, then the
    // robot's glow and circle, and last the title's icon. The circle and the icon are placed from
    // the geometry of _halo and _titulo, so they follow the layout without positions of their own.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(_acento);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadio, kRadio);
    p.fillPath(shape, color(ColorRole::CardFill));
    QLinearGradient tinte(box.topLeft(), box.bottomRight());
    tinte.setColorAt(0, withOpacity(accent, 0.16));
    tinte.setColorAt(1, withOpacity(accent, 0));
    p.fillPath(shape, tinte);
    p.setPen(QPen(withOpacity(accent, 0.35), 1));
    p.drawPath(shape);

    p.save();
    // The glow spreads beyond the circle; the clip keeps it from spilling over the card's rounded
    // edge.
    p.setClipPath(shape);
    // The robot's circle and its glow.
    const QRectF circulo = QRectF(_halo->geometry());
    paintBoxShadow(p, circulo, circulo.width() / 2, BoxShadow{withOpacity(accent, 0.35), QPointF(0, 0), 18, 0});
    p.setPen(QPen(withOpacity(accent, 0.35), 1));
    p.setBrush(color(ColorRole::CardFill));
    p.drawEllipse(circulo.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setBrush(withOpacity(accent, 0.10));
    p.drawEllipse(circulo.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();

    // The sparkle before the title.
    const QRectF titulo = QRectF(_titulo->geometry());
    // The 24 px offset equals the spacing reserved before the title in the constructor; the 18 px
    // icon leaves 6 px between them.
    paintIcon(p, QRectF(titulo.left() - 24, titulo.center().y() - 9, 18, 18), QStringLiteral("auto_awesome"), accent);
}

// --- PlannerFranjaMas -------------------------------------------------------------------------

PlannerFranjaMas::PlannerFranjaMas(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("recosMas"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(textStyle(TextRole::BodyMedium).withSize(13.5).withWeight(700).font());
}

void PlannerFranjaMas::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void PlannerFranjaMas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fondo = color(ColorRole::PageBackground);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, withOpacity(fondo, 0));
    // The cards fade out under the strip: the page colour is solid from 60% of the height, while
    // the text is centred in the lower 55%. At a height of 40 the text area begins at 18 and the
    // solid part at 24.
    g.setColorAt(0.6, fondo);
    g.setColorAt(1, fondo);
    p.fillRect(rect(), g);
    const QRectF texto(0, height() * 0.45, width(), height() * 0.55);
    p.setFont(font());
    p.setPen(color(ColorRole::Gold));
    p.drawText(texto, Qt::AlignCenter, text());
    if (hasFocus()) {
        // The strip spans the whole list, so the focus ring is sized to the text, with 10 px on
        // each side, rather than to the widget.
        const qreal w = QFontMetricsF(font()).horizontalAdvance(text()) + 20;
        p.setPen(QPen(color(ColorRole::Gold, 0.7), 1.5));
        p.setBrush(Qt::NoBrush);
        const QRectF anillo(texto.center().x() - w / 2, texto.center().y() - 13, w, 26);
        p.drawRoundedRect(anillo, 13, 13);
    }
}

// --- PlannerRecomendaciones -------------------------------------------------------------------

PlannerRecomendaciones::PlannerRecomendaciones(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plannerRecomendaciones"));
    setAccessibleName(QStringLiteral("Recomendaciones"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = transparentScrollArea(this);
    _contenido = new QWidget;
    _contenido->setAutoFillBackground(false);
    // The cards stand in a stack as tall as they need, at the top of the scrolling area.
    _pila = new QWidget(_contenido);
    _lista = new QVBoxLayout(_pila);
    _lista->setContentsMargins(0, 0, 0, kLibreAbajo);
    _lista->setSpacing(kEspacio);
    auto *contenido = new QVBoxLayout(_contenido);
    contenido->setContentsMargins(0, 0, 0, 0);
    contenido->addWidget(_pila, 0, Qt::AlignTop);
    // The stretch takes the height left over when the cards are few, so they stay at the top at
    // their own height.
    contenido->addStretch(1);
    _scroll->setWidget(_contenido);
    // QScrollArea::setWidget turns autoFillBackground on, so it must be turned off again after
    // that call or the content would hide the page behind it.
    _contenido->setAutoFillBackground(false);
    outer->addWidget(_scroll);

    // The strip is not in the layout, because it has to lie over the scroll area; _colocarFranja
    // sets its position by hand.
    _franja = new PlannerFranjaMas(this);
    _franja->hide();
    connect(_franja, &QAbstractButton::clicked, this, [this] { bajar(); });

    _anim.setDuration(350);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    // A cubic curve that starts at speed and slows to a stop, since its second control point is
    // already at full height.
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    _anim.setEasingCurve(easeOut);
    connect(&_anim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { _scroll->verticalScrollBar()->setValue(v.toInt()); });

    // Every scroll and every change of the list's extent or of the visible part recounts.
    QScrollBar *bar = _scroll->verticalScrollBar();
    // The connections and filters come after _franja is created, because contar and _colocarFranja
    // use it without a null check.
    connect(bar, &QScrollBar::valueChanged, this, [this] { contar(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { contar(); });
    _scroll->viewport()->installEventFilter(this);
    _contenido->installEventFilter(this);
    _pila->installEventFilter(this);
}

QList<PlannerTarjetaReco *> PlannerRecomendaciones::tarjetas() const
{
    QList<PlannerTarjetaReco *> out;
    // Follows _orden, the order on screen, and not the order of the keys in _tarjetas.
    for (const QString &clave : _orden)
        if (PlannerTarjetaReco *t = _tarjetas.value(clave))
            out << t;
    return out;
}

PlannerRecomendaciones::~PlannerRecomendaciones() = default;

// Brings the cards in line with recos. An equal list leaves the cards alone and asks for a
// recount. Otherwise a card whose key is still listed is kept and refilled, so a changed or
// reordered list does not rebuild every widget.
void PlannerRecomendaciones::mostrar(const QList<Json> &recos)
{
    if (recos != _recos || _orden.size() != recos.size()) {
        _recos = recos;
        QList<QString> claves;
        QSet<QString> usadas;
        for (int i = 0; i < recos.size(); ++i) {
            QString clave = PlannerAgenda::claveReco(recos[i], i);
            // Keys a, b, a become a, b and a#2. Without the suffix the two would share one card
            // and the list would show one fewer.
            if (usadas.contains(clave))  // two with one id: each keeps a card of its own
                clave += QStringLiteral("#") + QString::number(i);
            usadas.insert(clave);
            claves << clave;
        }
        // Cards of recommendations no longer listed go; the others keep their card.
        for (auto it = _tarjetas.begin(); it != _tarjetas.end();) {
            if (!usadas.contains(it.key())) {
                if (it.value()) {
                    // deleteLater waits for the event loop, so the card is hidden at once to keep
                    // it from showing in the meantime.
                    it.value()->hide();
                    it.value()->deleteLater();
                }
                it = _tarjetas.erase(it);
            } else {
                ++it;
            }
        }
        // This deletes the layout's items, not the cards they refer to, which belong to _pila.
        // Emptying the layout lets the loop below add old and new cards in the order of the list.
        while (_lista->count() > 0)
            delete _lista->takeAt(0);
        for (int i = 0; i < recos.size(); ++i) {
            // For a new key, operator[] inserts an empty pointer, which the next test takes as the
            // sign to create the card.
            QPointer<PlannerTarjetaReco> &t = _tarjetas[claves[i]];
            if (!t)
                t = new PlannerTarjetaReco(recos[i], _pila);
            else
                t->set(recos[i]);
            _lista->addWidget(t);
            // A child added to a parent already on screen stays hidden until shown, and contar
            // skips hidden cards.
            t->show();
        }
        _orden = claves;
    }
    // Once the new frame has been laid out.
    QTimer::singleShot(0, this, [this] { contar(); });
}

void PlannerRecomendaciones::contar()
{
    QWidget *viewport = _scroll->viewport();
    // Before the first layout there are no positions to compare, so the last count stands until a
    // later resize or scroll calls again.
    if (!viewport || _contenido->geometry().isEmpty())
        return;
    const int fondo = viewport->height();
    int n = 0;
    // Shown whole (the page around scrolls them), no card lies below a bottom of the list's own.
    for (const QString &clave : scrollsItself(_scroll) ? _orden : QList<QString>()) {
        PlannerTarjetaReco *t = _tarjetas.value(clave);
        if (!t || t->isHidden() || t->geometry().isEmpty())
            continue;  // not laid out yet
        // The mapped position already includes the scroll offset. A card counts while its top is
        // below the viewport's bottom less kMargenConteo, so one that shows just a sliver still
        // counts and one that shows more does not, even if its end is cut off.
        if (t->mapTo(viewport, QPoint(0, 0)).y() > fondo - kMargenConteo)
            ++n;
    }
    // This runs at each step of a scroll, so an unchanged count returns before touching the strip;
    // _redibujos goes up just when the count changes.
    if (n == _debajo)
        return;
    _debajo = n;
    ++_redibujos;
    _franja->setText(PlannerAgenda::textoMas(n));
    _franja->setAccessibleName(PlannerAgenda::textoMas(n));
    _franja->setVisible(n > 0);
    // Placed after the new text is set, because the height comes from the strip's sizeHint.
    _colocarFranja();
}

void PlannerRecomendaciones::bajar()
{
    QScrollBar *bar = _scroll->verticalScrollBar();
    const int desde = bar->value();
    // Moves by 80% of the visible height, so part of what was on screen stays as a reference, and
    // stops at the end. With a viewport of 500, 300 goes to 700, or to 600 if that is the maximum.
    const int hasta = std::min(bar->maximum(), desde + int(std::lround(_scroll->viewport()->height() * 0.8)));
    // A click during a running animation starts over from where the bar is now. At the bottom
    // there is no distance to cover and nothing starts.
    _anim.stop();
    if (hasta == desde)
        return;
    _anim.setStartValue(desde);
    _anim.setEndValue(hasta);
    _anim.start();
}

void PlannerRecomendaciones::_colocarFranja()
{
    const int alto = _franja->sizeHint().height();
    const QRect vp = _scroll->viewport()->geometry();
    // The viewport's geometry is relative to the scroll area, while the strip is a child of this
    // widget, so the corner is converted before use.
    const QPoint origen = _scroll->mapTo(this, vp.topLeft());
    _franja->setGeometry(origen.x(), origen.y() + vp.height() - alto, vp.width(), alto);
    // Keeps the strip above the scroll area, which would otherwise be able to cover it and take
    // its clicks.
    _franja->raise();
}

void PlannerRecomendaciones::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _colocarFranja();
}

bool PlannerRecomendaciones::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport changes with the window, _contenido and _pila with the cards, and either can
    // move cards across the bottom edge. The events are observed and still passed on to their
    // widgets.
    if ((watched == _scroll->viewport() || watched == _contenido || watched == _pila)
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        _colocarFranja();
        contar();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tavik
