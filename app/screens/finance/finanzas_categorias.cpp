/*
 * Maps category keys to a colour and a glyph, and draws the small widgets built on that look. One
 * lookup table feeds catColor() and catIcono(), and paintIconoCat() combines the two for the badge
 * widget and for views that paint their own rows. ChipFiltro measures itself in sizeHint() and
 * paints with the same constants and text style, so the two have to be changed together. FinToggle
 * lines up such chips and reports a tap by key; it leaves its own current key alone until
 * setActual() is called.
 */
#include "screens/finance/finanzas_categorias.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/styled_label.h"
#include "widgets/enter_clicks.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QtMath>
#include <QVBoxLayout>

namespace tavik {

namespace {

// The colour is opaque ARGB, and the glyph name points to a string literal, so a Look can be
// copied freely and owns nothing.
struct Look {
    QRgb rgb;
    const char *icon;
};

// The category palette: each built-in category keeps its own colour wherever money is shown,
// so it is data of the category rather than a theme role.
const QHash<QString, Look> &looks()
{
    // Built on the first call and shared from then on. "otros" has no entry and so gets the
    // fallback look. "regalos" belongs to both kinds and looks the same in each, and "mercado" and
    // "sueldo" share one green, so a colour alone does not identify a category.
    static const QHash<QString, Look> table{
        {QStringLiteral("comida"), {0xFFFF8A4C, "restaurant"}},
        {QStringLiteral("mercado"), {0xFF3DB87A, "shopping_cart"}},
        {QStringLiteral("transporte"), {0xFF4F9DF7, "directions_car"}},
        {QStringLiteral("hogar"), {0xFF9B7FE8, "home"}},
        {QStringLiteral("servicios"), {0xFFF5A623, "bolt"}},
        {QStringLiteral("salud"), {0xFFEF5350, "favorite"}},
        {QStringLiteral("ocio"), {0xFFEC5FA4, "sports_esports"}},
        {QStringLiteral("ropa"), {0xFF2EC4B6, "checkroom"}},
        {QStringLiteral("educacion"), {0xFF6C7BF2, "school"}},
        {QStringLiteral("suscripciones"), {0xFFFF7A45, "subscriptions"}},
        {QStringLiteral("mascotas"), {0xFFB57BF0, "pets"}},
        {QStringLiteral("regalos"), {0xFFFF6F91, "card_giftcard"}},
        {QStringLiteral("deudas"), {0xFFE5484D, "credit_card"}},
        {QStringLiteral("trabajo"), {0xFF8D99AE, "work"}},
        {QStringLiteral("sueldo"), {0xFF3DB87A, "payments"}},
        {QStringLiteral("ventas"), {0xFF4FC3F7, "storefront"}},
        {QStringLiteral("freelance"), {0xFFC6A15B, "laptop_mac"}},
    };
    return table;
}

// The look for "otros" and for every key that the table lacks, such as a category of the owner's
// own.
constexpr Look kOtra{0xFF8A8A8A, "more_horiz"};

constexpr int kChipPadX = 12;
constexpr int kChipPadY = 6;
constexpr int kChipIcon = 13;
constexpr int kChipGap = 4;

// Used for measuring and for painting alike; if the two used different styles, the label would no
// longer fit the chip.
TextStyle chipStyle()
{
    return textStyle(TextRole::ChipLabel).withSize(12).withWeight(600);
}

}  // namespace

// The order here is the order shown. A key added to this list also needs an entry in looks(), or
// it appears grey with the three dots.
const QStringList &catsGastoBase()
{
    static const QStringList keys{
        QStringLiteral("comida"),    QStringLiteral("mercado"),       QStringLiteral("transporte"),
        QStringLiteral("hogar"),     QStringLiteral("servicios"),     QStringLiteral("salud"),
        QStringLiteral("ocio"),      QStringLiteral("ropa"),          QStringLiteral("educacion"),
        QStringLiteral("suscripciones"), QStringLiteral("mascotas"), QStringLiteral("regalos"),
        QStringLiteral("deudas"),    QStringLiteral("trabajo"),       QStringLiteral("otros"),
    };
    return keys;
}

const QStringList &catsIngresoBase()
{
    static const QStringList keys{QStringLiteral("sueldo"), QStringLiteral("ventas"), QStringLiteral("freelance"),
                                  QStringLiteral("regalos"), QStringLiteral("otros")};
    return keys;
}

const QStringList &catsBase(const QString &tipo)
{
    // The comparison is exact, so "Ingreso" with a capital letter gives the expense list, as an
    // empty kind does.
    return tipo == QLatin1String("ingreso") ? catsIngresoBase() : catsGastoBase();
}

QColor catColor(const QString &key)
{
    return QColor::fromRgba(looks().value(key, kOtra).rgb);
}

QString catIcono(const QString &key)
{
    return QString::fromLatin1(looks().value(key, kOtra).icon);
}

// The disc fills the box and the glyph gets half of its shorter side, centred: in a 34 px box the
// glyph is 17 px and runs from 8.5 to 25.5. Antialiasing is left to the caller, while the pen and
// brush set for the disc are restored before the glyph is drawn.
void paintIconoCat(QPainter &painter, const QRectF &box, const QString &key)
{
    const QColor c = catColor(key);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(c, 0.16));
    painter.drawEllipse(box);
    painter.restore();
    const qreal half = std::min(box.width(), box.height()) / 2;
    paintIcon(painter, QRectF(box.center().x() - half / 2, box.center().y() - half / 2, half, half), catIcono(key), c);
}

// IconoCat -----------------------------------------------------------------------------------

IconoCat::IconoCat(const QString &key, int diameter, QWidget *parent)
    : QWidget(parent), m_key(key), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    // The badge lets the mouse through, so a click on it reaches the row beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconoCat::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintIconoCat(p, QRectF(0, 0, m_diameter, m_diameter), m_key);
}

// ChipFiltro ---------------------------------------------------------------------------------

ChipFiltro::ChipFiltro(const QString &etiqueta, bool activo, std::function<void()> alTocar, bool quitable,
                       const QString &icono, QWidget *parent)
    : QAbstractButton(parent), m_etiqueta(etiqueta), m_alTocar(std::move(alTocar)), m_quitable(quitable),
      m_icono(icono)
{
    // This has to come before setChecked(), which does nothing on a button that is not checkable.
    setCheckable(true);
    setChecked(activo);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(etiqueta);
    setText(etiqueta);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // QAbstractButton emits clicked for the mouse and for the keyboard alike, so this one
    // connection serves both. An empty action is allowed and does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_alTocar)
            m_alTocar();
    });
}

void ChipFiltro::setEtiqueta(const QString &etiqueta)
{
    // The comparison needs the old label, so it comes before m_etiqueta is replaced. If label and
    // name are both "Hoy", the name follows the new label; a name of "Filtro: Hoy" differs and
    // stays.
    if (accessibleName() == m_etiqueta)
        setAccessibleName(etiqueta);
    m_etiqueta = etiqueta;
    setText(etiqueta);
    // The width depends on the label, so the layout has to ask for the size hint again.
    updateGeometry();
    update();
}

QColor ChipFiltro::fillColor() const
{
    return activo() ? color(ColorRole::Gold, 0.16) : color(ColorRole::CardFill);
}

QColor ChipFiltro::borderColor() const
{
    return activo() ? color(ColorRole::CardBorder) : color(ColorRole::Hairline);
}

QColor ChipFiltro::labelColor() const
{
    return activo() ? color(ColorRole::Gold) : color(ColorRole::TextSecondary);
}

// Adds up the same pieces that paintEvent() lays out from left to right. A removable chip without
// a glyph and with a label 40.3 px wide needs 24 + 40.3 + 17 = 81.3, rounded up to 82 so that
// nothing is cut.
QSize ChipFiltro::sizeHint() const
{
    const TextStyle style = chipStyle();
    const QFontMetricsF fm(style.font());
    // The advance already holds the style's letter spacing.
    qreal w = 2 * kChipPadX + fm.horizontalAdvance(m_etiqueta);
    if (!m_icono.isEmpty())
        w += kChipIcon + kChipGap;
    if (m_quitable)
        w += kChipGap + kChipIcon;
    const qreal h = 2 * kChipPadY + std::max<qreal>(fm.height(), kChipIcon);
    return QSize(qCeil(w), qCeil(h));
}

void ChipFiltro::keyPressEvent(QKeyEvent *event)
{
    // Keys that clickOnEnter() does not take go on to the base class, which handles Space.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void ChipFiltro::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side, so that the 1 px border lies wholly inside the widget and
    // stays sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(fillColor());
    p.drawRoundedRect(box, radius, radius);
    // A translucent layer over the fill, so the active colour still shows through it; pressing
    // doubles its strength.
    if (hasFocus() || underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.05));
        p.drawRoundedRect(box, radius, radius);
    }
    if (hasFocus()) {
        p.setPen(QPen(color(ColorRole::Gold, 0.7), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, radius, radius);
    }

    // From here x moves along by the widths that sizeHint() counted; a new piece has to be added
    // in both places.
    qreal x = kChipPadX;
    const qreal cy = height() / 2.0;
    if (!m_icono.isEmpty()) {
        paintIcon(p, QRectF(x, cy - kChipIcon / 2.0, kChipIcon, kChipIcon), m_icono, color(ColorRole::Gold));
        x += kChipIcon + kChipGap;
    }
    const TextStyle style = chipStyle();
    QFont font = style.font();
    p.setFont(font);
    p.setPen(labelColor());
    const QFontMetricsF fm(font);
    const qreal textW = fm.horizontalAdvance(m_etiqueta);
    // The extra pixel keeps rounding from cutting the last letter.
    p.drawText(QRectF(x, 0, textW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_etiqueta);
    x += textW;
    // The close mark is only painted and has no hit area of its own, so a click on it is a click
    // on the chip.
    if (m_quitable) {
        x += kChipGap;
        paintIcon(p, QRectF(x, cy - kChipIcon / 2.0, kChipIcon, kChipIcon), QStringLiteral("close"),
                  color(ColorRole::Gold));
    }
}

// FinToggle ----------------------------------------------------------------------------------

FinToggle::FinToggle(const Opciones &opciones, const QString &actual, std::function<void(const QString &)> alElegir,
                     QWidget *parent)
    : QWidget(parent), m_opciones(opciones), m_actual(actual)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The chips share one copy of the action, which lives as long as any chip still refers to it.
    auto shared = std::make_shared<std::function<void(const QString &)>>(std::move(alElegir));
    for (const auto &[key, label] : opciones) {
        // The gap goes before each chip, the first included, so three chips take 18 px of spacing
        // and the row starts 6 px in.
        row->addSpacing(6);
        auto *chip = new ChipFiltro(label, key == actual, [shared, key] {
            if (*shared)
                (*shared)(key);
        }, false, {}, this);
        chip->setObjectName(QStringLiteral("toggle_") + key);
        // m_chips runs parallel to m_opciones: the same index means the same option. setActual()
        // and chip() rely on it.
        m_chips << chip;
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Only changes the look; the choice action is not called, since setting the checked state emits no
// click. A key that is not among the options leaves every chip inactive but is still what actual()
// returns.
void FinToggle::setActual(const QString &key)
{
    m_actual = key;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setActivo(m_opciones[i].first == key);
}

// With a repeated key the first chip is returned; an unknown key gives null, which the caller has
// to check.
ChipFiltro *FinToggle::chip(const QString &key) const
{
    for (int i = 0; i < m_opciones.size(); ++i)
        if (m_opciones[i].first == key)
            return m_chips[i];
    return nullptr;
}

// VacioMovimientos ---------------------------------------------------------------------------

const QString &VacioMovimientos::texto()
{
    static const QString text = QStringLiteral(
        "No hay movimientos aquí. Dile a Tavik lo que gastaste o toca \"Anotar\".");
    return text;
}

VacioMovimientos::VacioMovimientos(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("finVacio"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 24);
    TextStyle style = textStyle(TextRole::BodyMedium).withSize(13).withColor(color(ColorRole::TextMuted));
    style.lineHeight = 1.4;
    auto *label = new StyledLabel(texto(), style, this);
    // The message is longer than a narrow panel, so it has to be able to break into several lines.
    label->setWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addWidget(label);
}

}  // namespace tavik
