/*
 * Supplies the shared frame of the floating panels, an outlined button, and the measuring and
 * drawing of text lines. A panel's constructor puts a card in place, and ponerCabecera and
 * ponerLista then append to the card's layout, so the order of the calls is the order on screen.
 * Closing by button or by Escape ends in cerrarPanel. DosLineas turns text styles into rectangles,
 * the kind of box in which dibujarLinea places a single line.
 */
#include "screens/panels/organizar_comun.h"

#include "app_context.h"
#include "services/panels/panel_controller.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/icon_button.h"
#include "widgets/soft_icon.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/enter_clicks.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tavik::organizar_comun {

PanelFlotante::PanelFlotante(AppContext &context, const QString &nombre, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    // The panel itself must be able to hold the focus, so that Escape works before a child has
    // been chosen.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(nombre);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    auto *card = new TavikCard(nullptr, QMargins(18, 16, 18, 18));
    outer->addWidget(card);
    m_cuerpo = card->body();
    m_cuerpo->setSpacing(12);
}

// The title starts empty and the caller fills it through the result. subtitulo and cerrar are set
// only when asked for, so use them only then.
Cabecera PanelFlotante::ponerCabecera(const QString &icono, bool conSubtitulo, bool conCerrar)
{
    Cabecera c;
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SoftIcon(icono, color(ColorRole::Gold), 40, 20), 0, Qt::AlignVCenter);
    c.titulo = new StyledLabel(QString(), TextRole::TitleLarge);
    if (conSubtitulo) {
        auto *heads = new QVBoxLayout;
        heads->setSpacing(0);
        c.subtitulo = new StyledLabel(QString(), TextRole::BodyMedium);
        c.subtitulo->setColor(color(ColorRole::TextMuted));
        heads->addWidget(c.titulo);
        heads->addWidget(c.subtitulo);
        header->addLayout(heads, 1);
    } else {
        header->addWidget(c.titulo, 1, Qt::AlignVCenter);
    }
    if (conCerrar) {
        c.cerrar = new IconButton(QStringLiteral("close"), color(ColorRole::TextSecondary), 36, 20);
        c.cerrar->setAccessibleName(QStringLiteral("Cerrar"));
        c.cerrar->setFocusPolicy(Qt::StrongFocus);
        header->addWidget(c.cerrar, 0, Qt::AlignTop);
        connect(c.cerrar, &QAbstractButton::clicked, this, [this]() { cerrarPanel(); });
    }
    m_cuerpo->addLayout(header);
    return c;
}

// The caller gets the layout for its rows, with the stretch already in it. Rows must be inserted
// before that last item, at count() - 1; a row simply added would land below the stretch, at the
// bottom.
QVBoxLayout *PanelFlotante::ponerLista()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    // The rows sit on the card itself.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"
                                         " QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *contenido = new QWidget;
    contenido->setAutoFillBackground(false);
    auto *filas = new QVBoxLayout(contenido);
    filas->setContentsMargins(0, 0, 0, 0);
    filas->setSpacing(2);
    filas->addStretch(1);
    // The layout is installed before this call, as QScrollArea needs it to size and show the
    // content.
    scroll->setWidget(contenido);
    m_cuerpo->addWidget(scroll, 1);
    return filas;
}

// Does nothing when the context has no panel controller.
void PanelFlotante::cerrarPanel()
{
    if (m_context.panel)
        m_context.panel->cerrar();
}

// Qt passes a key up from a focused child that ignores it, so this also catches Escape pressed
// there. Returning without the base call keeps the event accepted, and it goes no further up.
void PanelFlotante::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cerrarPanel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelFlotante::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), color(ColorRole::PageBackground));
}

BotonContorno::BotonContorno(const QString &label, const QString &icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse test in paintEvent
    // depends on.
    setAttribute(Qt::WA_Hover);
    setFont(textStyle(TextRole::ButtonLabel).font());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BotonContorno::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    // The width hint follows the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize BotonContorno::sizeHint() const
{
    // The 40 is padding for both sides: at exactly this width paintEvent starts the icon at x = 40
    // / 2 = 20.
    const int w = fontMetrics().horizontalAdvance(text()) + ThemeMetrics::buttonIconSize + ThemeMetrics::buttonIconGap + 40;
    return {w, ThemeMetrics::buttonHeight};
}

QSize BotonContorno::minimumSizeHint() const
{
    return sizeHint();
}

void BotonContorno::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = isEnabled() ? color(ColorRole::Gold) : color(ColorRole::TextMuted);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // An enabled button is tinted at 0.16 while pressed and at 0.08 under the pointer or with
    // focus; a disabled one gets no fill.
    p.setBrush(isEnabled() && (isDown() || underMouse() || hasFocus()) ? withOpacity(c, isDown() ? 0.16 : 0.08)
                                                                         : QColor(Qt::transparent));
    p.setPen(QPen(withOpacity(c, isEnabled() ? 0.7 : 0.3), hasFocus() ? 1.5 : 1));
    p.drawRoundedRect(box, ThemeMetrics::buttonRadius, ThemeMetrics::buttonRadius);
    const QFontMetrics fm(font());
    const int textW = fm.horizontalAdvance(text());
    const int iconS = ThemeMetrics::buttonIconSize;
    const int total = iconS + ThemeMetrics::buttonIconGap + textW;
    const int x = (width() - total) / 2;
    paintIcon(p, QRectF(x, (height() - iconS) / 2.0, iconS, iconS), m_icon, c);
    p.setPen(c);
    p.setFont(font());
    // The extra 2 leaves room beyond the measured width, since text drawn into a rectangle can be
    // clipped by it.
    p.drawText(QRect(x + iconS + ThemeMetrics::buttonIconGap, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

// A positive lineHeight is a factor: size 14 with 1.5 gives 21. Zero or less falls back to the
// font's own spacing.
qreal cajaDeLinea(const TextStyle &style)
{
    return style.lineHeight > 0 ? style.size * style.lineHeight : QFontMetricsF(style.font()).lineSpacing();
}

// The whole-number heights are computed from the exact ones, so the m_linea members must be
// declared before the m_alto members. Rounding is upwards: 19.6 becomes 20, so a line never
// exceeds its box.
DosLineas::DosLineas()
    : fuenteTitulo(textStyle(TextRole::TitleMedium).font())
    , fuenteSegunda(textStyle(TextRole::BodySmall).font())
    , m_lineaTitulo(cajaDeLinea(textStyle(TextRole::TitleMedium)))
    , m_lineaSegunda(cajaDeLinea(textStyle(TextRole::BodySmall)))
    , m_altoTitulo(int(std::ceil(m_lineaTitulo)))
    , m_altoSegunda(int(std::ceil(m_lineaSegunda)))
{
}

int DosLineas::alto(bool conSegunda) const
{
    return m_altoTitulo + (conSegunda ? kEntre + m_altoSegunda : 0);
}

QRectF DosLineas::cajaTitulo(qreal x, int arriba, qreal ancho) const
{
    return QRectF(x, arriba, ancho, m_altoTitulo);
}

// Centres the exact line in the rounded box: for 19.6 in 20 it starts 0.2 lower.
QRectF DosLineas::lineaTitulo(qreal x, int arriba, qreal ancho) const
{
    return QRectF(x, arriba + (m_altoTitulo - m_lineaTitulo) / 2, ancho, m_lineaTitulo);
}

// Starts from the rounded title height, the same sum that alto uses, so the drawing agrees with
// the row height.
QRectF DosLineas::lineaSegunda(qreal x, int arriba, qreal ancho) const
{
    const qreal top = arriba + m_altoTitulo + kEntre;
    return QRectF(x, top + (m_altoSegunda - m_lineaSegunda) / 2, ancho, m_lineaSegunda);
}

qreal dibujarLinea(QPainter &p, const QRectF &caja, const QFont &font, const QColor &color, const QString &texto)
{
    const QFontMetricsF fm(font);
    QString linea = texto;
    linea.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Half a pixel of tolerance avoids an ellipsis over rounding: in a box 100 wide, text of 100.3
    // is drawn whole and 100.6 is shortened.
    if (fm.horizontalAdvance(linea) > caja.width() + 0.5)
        linea = fm.elidedText(linea, Qt::ElideRight, caja.width());
    // Centres ascent plus descent in the box, then draws at the baseline: height 20, ascent 12 and
    // descent 4 give an inset of 2 and a baseline 14 below the top.
    const qreal inset = (caja.height() - (fm.ascent() + fm.descent())) / 2;
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(caja.left(), caja.top() + inset + fm.ascent()), linea);
    // Measured after any shortening, so the caller gets the width really drawn.
    return fm.horizontalAdvance(linea);
}

void BotonContorno::keyPressEvent(QKeyEvent *event)
{
    // Keys that clickOnEnter does not take go to the base class, which handles Space.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

}  // namespace tavik::organizar_comun
