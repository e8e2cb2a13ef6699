/*
 * Lets the owner note a new movement or correct or delete an existing one in a bottom sheet.
 * MovimientoBorrador holds the type, category and date, while the amount and the description stay
 * in their two fields until saving. A choice changes the draft first, and refrescar() then sets
 * the widgets from it. guardar() and borrar() do not call the service: they close the sheet with a
 * MovimientoEditado, and abrirEditorMovimiento(), listening for that close, turns it into the add,
 * edit or delete request and then reloads the screen.
 */
#include "screens/finance/movimiento_editor.h"

#include "app_context.h"
#include "screens/finance/finanzas_categorias.h"
#include "screens/finance/finanzas_movimientos.h"
#include "screens/finance/miles.h"
#include "services/controller/tavik_controller.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "utils/local_datetime.h"
#include "widgets/bottom_sheet.h"
#include "widgets/clear_layout.h"
#include "widgets/date_picker.h"
#include "widgets/flow_layout.h"
#include "widgets/gold_button.h"
#include "widgets/in_window_dialog.h"
#include "widgets/notice.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"
#include "widgets/enter_clicks.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tavik {

namespace {

// Shown for a failed add, edit or delete alike, and when there is no controller to ask.
const QString kNoSeGuardo = QStringLiteral("No se pudo guardar.");
constexpr int kSheetMaxWidth = 560;
// Enforced by the description field itself; guardar() does not check the length again.
constexpr int kMaxDescripcion = 60;

// Qt style sheets accept the alpha as 0 to 255, like the other channels, so opaque red becomes
// "rgba(255, 0, 0, 255)".
QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// A category's shown name without case or accents, to tell two spellings of one name apart.
QString nombrePlegado(const QString &cat)
{
    // Form D splits "ó" into "o" and a combining mark, which the loop below drops, so "Educación"
    // and "educacion" fold to the same text. The tilde of "ñ" goes the same way.
    const QString descompuesto = catEtiqueta(cat.trimmed()).normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(descompuesto.size());
    for (const QChar c : descompuesto) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toCaseFolded();
}

// Used for a new movement and when a change of type leaves the chosen category out of the offer. A
// type other than "ingreso" counts as an expense.
QString catPorDefecto(const QString &tipo)
{
    return tipo == QLatin1String("ingreso") ? QStringLiteral("sueldo") : QStringLiteral("comida");
}

}  // namespace

// ---- The money field ---------------------------------------------------------------------------

namespace fin_edit {

// The prefix is painted and is not part of the text, so text() holds just the grouped amount and
// leerMiles() can read it as it is.
CampoPesos::CampoPesos(const QString &hint, const TextStyle &estilo, QWidget *parent)
    : QLineEdit(parent), m_color(estilo.color)
{
    setPlaceholderText(hint);
    setFont(estilo.font());
    setInputMethodHints(Qt::ImhDigitsOnly);
    MilesFormatter::adjuntar(this);
    const QFontMetricsF fm(font());
    // Reserves room on the left for the painted prefix. The width is measured after setFont(),
    // because another font would give another width, and is rounded up so that the digits do not
    // run into it.
    setTextMargins(int(std::ceil(fm.horizontalAdvance(prefijo()))), 0, 0, 0);
    setColorTexto(estilo.color);
}

// Replaces the field's whole style sheet, so any other rule for the field has to be added here.
// The prefix keeps its muted colour, since paintEvent() picks that on its own.
void CampoPesos::setColorTexto(const QColor &c)
{
    m_color = c;
    setStyleSheet(QStringLiteral("QLineEdit { color: %1; }").arg(css(c)));
}

void CampoPesos::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    // The prefix sits where the text area begins, on the text's baseline.
    QStyleOptionFrame option;
    initStyleOption(&option);
    // This rectangle does not have the text margins taken off, so its left edge is where the room
    // reserved by the constructor begins.
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(color(ColorRole::TextMuted));
    const QFontMetrics fm(font());
    // Centres the line as QLineEdit does with its own text, so prefix and digits share a baseline:
    // a height of 40 with a font height of 33 gives an offset of (40 - 33 + 1) / 2 = 4.
    const int y = r.y() + (r.height() - fm.height() + 1) / 2;
    p.drawText(QPoint(r.x() + 2, y + fm.ascent()), prefijo());
}

}  // namespace fin_edit

// ---- The fields and their rules ----------------------------------------------------------------

MovimientoBorrador::MovimientoBorrador(const std::optional<Movimiento> &movimiento, const QString &tipoInicial,
                                       const QDateTime &ahora, const QStringList &propiasGasto,
                                       const QStringList &propiasIngreso)
    : m_original(movimiento), m_propiasGasto(propiasGasto), m_propiasIngreso(propiasIngreso)
{
    if (movimiento) {
        m_tipo = movimiento->tipo;
        m_cat = movimiento->categoria;
        // Held in local time because the day comparisons and ponerDia() work on the calendar day
        // and clock time the owner sees.
        m_fecha = movimiento->fecha().toLocalTime();
        m_montoInicial = miles(movimiento->monto);
        m_descInicial = movimiento->descripcion;
    } else {
        m_tipo = tipoInicial;
        m_cat = catPorDefecto(m_tipo);
        m_fecha = ahora.toLocalTime();
    }
}

QStringList MovimientoBorrador::categorias(const QString &tipo) const
{
    // The owner's own categories may repeat a built-in one ("Comida", "comida", "educación"):
    // each name is offered once, the first that shows it.
    QStringList out;
    // Holds the folded names, while the list keeps the keys as they were given. Built-in keys come
    // first, so an own "Comida" is dropped in favour of the built-in "comida".
    QSet<QString> vistos;
    const QStringList propias = tipo == QLatin1String("ingreso") ? m_propiasIngreso : m_propiasGasto;
    for (const QString &cat : catsBase(tipo) + propias) {
        if (!vistos.contains(nombrePlegado(cat))) {
            vistos.insert(nombrePlegado(cat));
            out << cat;
        }
    }
    return out;
}

// The category survives the switch if the new type offers the very same key; otherwise the default
// replaces it. The earlier choice is not remembered, so switching back does not restore it.
void MovimientoBorrador::cambiarTipo(const QString &tipo)
{
    if (tipo == m_tipo)
        return;
    m_tipo = tipo;
    if (!categorias(tipo).contains(m_cat))
        m_cat = catPorDefecto(tipo);
}

void MovimientoBorrador::ponerDia(const QDate &dia)
{
    if (!dia.isValid())
        return;
    // Keeps the hour and minute and drops the seconds: 14:37:52 moved to another day becomes
    // 14:37:00. The text form used below carries no seconds either.
    const QTime hora(m_fecha.time().hour(), m_fecha.time().minute());
    QDateTime nueva(dia, hora);
    if (!nueva.isValid()) {
        // That hour was skipped by the clocks on that day: the time the clocks show instead.
        if (const auto pasada = leerFechaHoraLocal(dia.toString(Qt::ISODate) + QLatin1Char('T')
                                                   + hora.toString(QStringLiteral("HH:mm"))))
            nueva = *pasada;
    }
    // If no valid time came out, the earlier date stays, so an invalid one does not reach
    // guardar().
    if (nueva.isValid())
        m_fecha = nueva;
}

bool MovimientoBorrador::esHoy(const QDate &hoy) const
{
    return m_fecha.date() == hoy;
}

bool MovimientoBorrador::esAyer(const QDate &hoy) const
{
    return m_fecha.date() == hoy.addDays(-1);
}

// The third chip names a day only when neither "Hoy" nor "Ayer" covers it; otherwise it keeps its
// plain label.
QString MovimientoBorrador::textoOtraFecha(const QDate &hoy) const
{
    if (esHoy(hoy) || esAyer(hoy))
        return QStringLiteral("Otra fecha");
    return MovimientosFormato::diaTexto(m_fecha, hoy);
}

// The picker opened by elegirFecha() ends today, so a movement dated tomorrow starts it on today
// instead of on a day outside its range.
QDate MovimientoBorrador::fechaInicialSelector(const QDateTime &ahora) const
{
    return m_fecha > ahora ? ahora.toLocalTime().date() : m_fecha.date();
}

// Builds the movement from the draft and the two field texts without changing the draft.
// leerMiles() gives 0 for an empty or unreadable amount, so the one test for above zero covers
// those cases too: "1.500" saves 1500, "" gives no movement.
std::optional<Movimiento> MovimientoBorrador::guardar(const QString &montoTexto, const QString &descTexto) const
{
    const qint64 monto = leerMiles(montoTexto);
    if (monto <= 0)
        return std::nullopt;
    // Starts from the original so that its id, and whatever else the sheet does not edit, is
    // carried over to the saved movement.
    Movimiento m = m_original.value_or(Movimiento{});
    if (!m_original)
        m.id.clear();
    m.tipo = m_tipo;
    m.monto = monto;
    m.categoria = m_cat;
    m.descripcion = descTexto.trimmed();
    // Stored as seconds since the epoch, which do not depend on the time zone; the constructor
    // turns them back into local time.
    m.ts = m_fecha.toSecsSinceEpoch();
    return m;
}

// ---- Pieces of the sheet -----------------------------------------------------------------------

namespace {

// A category choice: the category's glyph and label in a pill, tinted with its colour when
// chosen.
class CategoriaChip : public QAbstractButton {
public:
    CategoriaChip(const QString &cat, QWidget *parent) : QAbstractButton(parent), m_cat(cat)
    {
        // A click toggles a checkable button before clicked() is emitted. refrescar() then sets
        // the state again from the draft, so clicking the chosen chip leaves it chosen.
        setCheckable(true);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setText(catEtiqueta(cat));
        setAccessibleName(text());
        setFont(estilo().font());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QString cat() const { return m_cat; }

    // The pill is 39 wide plus its label (10 + 14 + 5 before the text, 10 after it), and as high
    // as the taller of icon and line plus 14. A label 50 wide with a line height of 15.2 gives 89
    // by 30.
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        const int w = int(std::ceil(kPadX + kIcon + kGap + fm.horizontalAdvance(text()) + kPadX));
        const int h = int(std::ceil(std::max<qreal>(kIcon, fm.height()))) + 2 * kPadY;
        return QSize(w, h);
    }

protected:
    static TextStyle estilo() { return textStyle(TextRole::BodyMedium).withSize(12.5); }

    // Enter is offered to clickOnEnter() first; keys it does not take go on to QAbstractButton,
    // which handles Space.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!clickOnEnter(this, event))
            QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = catColor(m_cat);
        // The half-pixel inset centres the 1-wide outline on whole pixels and keeps it from being
        // cut at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal r = box.height() / 2;
        const bool on = isChecked();
        p.setPen(QPen(on ? c : color(ColorRole::Hairline), 1));
        p.setBrush(on ? withOpacity(c, 0.22) : color(ColorRole::CardFill));
        p.drawRoundedRect(box, r, r);
        // Hover, focus and press share one wash over the pill, twice as strong while pressed. It
        // goes before the icon and label so that it does not dull them.
        if (underMouse() || isDown() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.05));
            p.drawRoundedRect(box, r, r);
        }
        paintIcon(p, QRectF(kPadX, (height() - kIcon) / 2.0, kIcon, kIcon), catIcono(m_cat), c);
        const QFontMetricsF fm(font());
        p.setFont(font());
        p.setPen(on ? color(ColorRole::TextPrimary) : color(ColorRole::TextSecondary));
        const qreal x = kPadX + kIcon + kGap;
        // Centres the line and moves down to its baseline: height 30, ascent 12 and descent 3 give
        // 7.5 + 12 = 19.5. The label starts at x = 29 and is elided 10 before the right edge, in
        // case the chip is laid out narrower than its hint.
        p.drawText(QPointF(x, (height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent()),
                   fm.elidedText(text(), Qt::ElideRight, width() - x - kPadX));
    }

private:
    static constexpr int kPadX = 10;
    static constexpr int kPadY = 7;
    static constexpr int kIcon = 14;
    static constexpr int kGap = 5;
    QString m_cat;
};

// The question before deleting, drawn inside the window: "Borrar gasto" / "Borrar ingreso", "No se
// puede deshacer.", "Cancelar" and "Borrar". Answers once: true for "Borrar"; false for
// "Cancelar", Esc or a click outside.
void confirmarBorrado(QWidget *anchor, const QString &titulo, std::function<void(bool)> done)
{
    // Without an anchor no question is shown and done is not called, which leaves the movement as
    // it is.
    if (!anchor)
        return;
    auto *d = new InWindowDialog(anchor, titulo, {.width = 380});
    d->setObjectName(QStringLiteral("confirmarBorrado"));
    d->titleLabel()->setObjectName(QStringLiteral("confirmarTitulo"));
    auto *text = new StyledLabel(QStringLiteral("No se puede deshacer."), TextRole::BodyMedium, d->panel());
    text->setWrap(true);
    d->body()->addWidget(text);
    auto *cancel = new TextButton(QStringLiteral("Cancelar"), d->panel());
    cancel->setObjectName(QStringLiteral("confirmarCancelar"));
    cancel->setColor(color(ColorRole::TextMuted));
    auto *borrar = new TextButton(QStringLiteral("Borrar"), d->panel());
    borrar->setObjectName(QStringLiteral("confirmarBorrar"));
    borrar->setColor(color(ColorRole::Error));
    d->addButton(cancel);
    d->addButton(borrar);
    QObject::connect(cancel, &QAbstractButton::clicked, d, [d] { d->finish(false); });
    QObject::connect(borrar, &QAbstractButton::clicked, d, [d] { d->finish(true); });
    // Both buttons go through finish(), so this is the one place that calls done. An answer
    // without a value reads as false, so closing the dialog in another way does not delete.
    QObject::connect(d, &InWindowDialog::closed, d, [done = std::move(done)](const QVariant &answer) {
        if (done)
            done(answer.toBool());
    });
    d->start(cancel);
}

StyledLabel *etiquetaTenue(const QString &texto, QWidget *parent)
{
    return new StyledLabel(texto, textStyle(TextRole::BodySmall).withSize(12).withColor(color(ColorRole::TextMuted)),
                           parent);
}

}  // namespace

// ---- The sheet ---------------------------------------------------------------------------------

MovimientoEditor::MovimientoEditor(AppContext &context, const std::optional<Movimiento> &movimiento,
                                   const QString &tipoInicial, QWidget *parent)
    : QWidget(parent),
      m_b(movimiento, tipoInicial, Clock::current().now(),
          context.controller && context.controller->finConfig() ? context.controller->finConfig()->catsGasto
                                                                 : QStringList{},
          context.controller && context.controller->finConfig() ? context.controller->finConfig()->catsIngreso
                                                                 : QStringList{})
{
    // The draft is already built at this point, and the title, the toggle and the field texts
    // below are read from it. Without a controller or a configuration it gets no own categories
    // and offers the built-in ones alone.
    setObjectName(QStringLiteral("movimientoEditor"));
    setAccessibleName(m_b.editando() ? QStringLiteral("Editar movimiento") : QStringLiteral("Anotar"));

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 0, 16, 16);
    col->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_titulo = new StyledLabel(m_b.editando() ? QStringLiteral("Editar movimiento") : QStringLiteral("Anotar"),
                               textStyle(TextRole::TitleLarge).withSize(17).withWeight(700), this);
    m_titulo->setObjectName(QStringLiteral("movEditorTitulo"));
    top->addWidget(m_titulo, 1, Qt::AlignVCenter);
    m_toggle = new FinToggle({{QStringLiteral("gasto"), QStringLiteral("Gasto")},
                              {QStringLiteral("ingreso"), QStringLiteral("Ingreso")}},
                             m_b.tipo(), [this](const QString &k) { cambiarTipo(k); }, this);
    top->addWidget(m_toggle, 0, Qt::AlignVCenter);
    col->addLayout(top);
    col->addSpacing(16);

    m_monto = new fin_edit::CampoPesos(QStringLiteral("0"),
                                       textStyle(TextRole::TitleLarge).withSize(28).withWeight(700), this);
    m_monto->setObjectName(QStringLiteral("movEditorMonto"));
    m_monto->setAccessibleName(QStringLiteral("Monto"));
    // Set by the program, so the formatter takes it as given; miles() has already grouped it.
    m_monto->setText(m_b.montoInicial());
    col->addWidget(m_monto);
    col->addSpacing(8);

    m_desc = new QLineEdit(this);
    m_desc->setObjectName(QStringLiteral("movEditorDesc"));
    m_desc->setAccessibleName(QStringLiteral("Descripción"));
    m_desc->setMaxLength(kMaxDescripcion);
    m_desc->setText(m_b.descInicial());
    col->addWidget(m_desc);
    col->addSpacing(16);

    col->addWidget(etiquetaTenue(QStringLiteral("Categoría"), this));
    col->addSpacing(8);
    m_cats = new QWidget(this);
    m_cats->setObjectName(QStringLiteral("movEditorCats"));
    // Left empty here: rehacerCategorias() fills it, called by refrescar() when the chips shown
    // belong to another type.
    new FlowLayout(m_cats, 6, 6);
    m_cats->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_cats);
    col->addSpacing(16);

    col->addWidget(etiquetaTenue(QStringLiteral("Fecha"), this));
    col->addSpacing(8);
    auto *fechas = new QWidget(this);
    auto *flow = new FlowLayout(fechas, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // The day is read from the clock at the click, not when the sheet opens, so "Hoy" and "Ayer"
    // are right even if midnight passes meanwhile.
    m_hoy = new ChipFiltro(QStringLiteral("Hoy"), false, [this] { ponerDia(Clock::current().now().date()); }, false,
                           {}, fechas);
    m_hoy->setObjectName(QStringLiteral("movEditorHoy"));
    m_ayer = new ChipFiltro(QStringLiteral("Ayer"), false,
                            [this] { ponerDia(Clock::current().now().date().addDays(-1)); }, false, {}, fechas);
    m_ayer->setObjectName(QStringLiteral("movEditorAyer"));
    m_otra = new ChipFiltro(QStringLiteral("Otra fecha"), false, [this] { elegirFecha(); }, false,
                            QStringLiteral("calendar_today"), fechas);
    m_otra->setObjectName(QStringLiteral("movEditorOtra"));
    flow->addWidget(m_hoy);
    flow->addWidget(m_ayer);
    flow->addWidget(m_otra);
    col->addWidget(fechas);
    col->addSpacing(24);

    m_guardar = new GoldButton(QStringLiteral("Guardar"), [this] { guardar(); }, this);
    m_guardar->setObjectName(QStringLiteral("movEditorGuardar"));
    m_guardar->setIconName(QStringLiteral("check"));
    col->addWidget(m_guardar);

    // A new movement has nothing to delete, so the button is created only when editing.
    if (m_b.editando()) {
        col->addSpacing(8);
        m_borrar = new TextButton(QStringLiteral("Borrar"), this);
        m_borrar->setObjectName(QStringLiteral("movEditorBorrar"));
        m_borrar->setIconName(QStringLiteral("delete"));
        m_borrar->setColor(color(ColorRole::Error));
        connect(m_borrar, &QAbstractButton::clicked, this, [this] { borrar(); });
        col->addWidget(m_borrar, 0, Qt::AlignHCenter);
    }

    // Enter in either field saves, as the gold button does.
    connect(m_monto, &QLineEdit::returnPressed, this, [this] { guardar(); });
    connect(m_desc, &QLineEdit::returnPressed, this, [this] { guardar(); });

    // Has to come last, since it touches the toggle, both fields, the category chips and the date
    // chips.
    refrescar();
}

// The zero timer waits until the events already pending are handled. With the field as its
// context, the call is dropped if the field is destroyed first.
void MovimientoEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a new movement puts the keyboard in the amount at once (after the sheet took it).
    if (!m_b.editando())
        QTimer::singleShot(0, m_monto, [field = m_monto] { field->setFocus(Qt::OtherFocusReason); });
}

// Read from the layout instead of a separate list, so there is no second copy to keep in step when
// the chips are rebuilt. The order is the one the draft offers.
QList<QAbstractButton *> MovimientoEditor::chipsCategoria() const
{
    QList<QAbstractButton *> out;
    auto *layout = m_cats->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto *b = qobject_cast<QAbstractButton *>(layout->itemAt(i)->widget()))
            out << b;
    return out;
}

// Matches the exact key, not the folded name, and gives null for a category that is not offered.
// The cast holds because rehacerCategorias() puts nothing but CategoriaChip in this layout;
// another kind of button there would break it.
QAbstractButton *MovimientoEditor::chipCategoria(const QString &cat) const
{
    for (QAbstractButton *b : chipsCategoria())
        if (static_cast<CategoriaChip *>(b)->cat() == cat)
            return b;
    return nullptr;
}

void MovimientoEditor::rehacerCategorias()
{
    auto *layout = m_cats->layout();
    // Asked before the layout is cleared, because the focused chip goes away with the others and
    // the answer would be lost.
    const bool hadFocus = m_cats->isAncestorOf(QApplication::focusWidget());
    clearLayout(layout);
    for (const QString &cat : m_b.categorias()) {
        auto *chip = new CategoriaChip(cat, m_cats);
        chip->setObjectName(QStringLiteral("movEditorCat_") + cat);
        connect(chip, &QAbstractButton::clicked, this, [this, cat] {
            m_b.elegirCategoria(cat);
            refrescar();
        });
        layout->addWidget(chip);
        // A child created under an already visible parent starts hidden. Showing it at once lets
        // the focus move to it below.
        chip->show();
    }
    // Records which type the chips belong to, so that refrescar() rebuilds them only when that
    // changes.
    m_catsTipo = m_b.tipo();
    // Keeps keyboard users inside the category group instead of losing the focus with the removed
    // chip.
    if (hadFocus) {
        const auto chips = chipsCategoria();
        if (!chips.isEmpty())
            chips.first()->setFocus(Qt::OtherFocusReason);
    }
}

// Sets the widgets from the draft, and can be called again at any time without further effect. A
// new way to change the draft has to end with this call, or the sheet shows old choices.
void MovimientoEditor::refrescar()
{
    const bool ingreso = m_b.tipo() == QLatin1String("ingreso");
    m_toggle->setActual(m_b.tipo());
    // The cast relies on the constructor having created this field as a CampoPesos.
    static_cast<fin_edit::CampoPesos *>(m_monto)->setColorTexto(ingreso ? color(ColorRole::Success)
                                                                       : color(ColorRole::TextPrimary));
    m_desc->setPlaceholderText(ingreso ? QStringLiteral("De qué (opcional)")
                                       : QStringLiteral("En qué (opcional): almuerzo, taxi…"));
    // Picking a category or a date keeps the same chips, and with them the keyboard focus; a
    // change of type replaces them.
    if (m_catsTipo != m_b.tipo())
        rehacerCategorias();
    // If an edited movement has a category that is no longer offered, no chip is checked, yet the
    // draft keeps that category and saves it unless another is picked.
    for (QAbstractButton *b : chipsCategoria())
        b->setChecked(static_cast<CategoriaChip *>(b)->cat() == m_b.cat());

    // One reading of the day serves all three chips, so exactly one of them is active even around
    // midnight.
    const QDate hoy = Clock::current().now().date();
    m_hoy->setActivo(m_b.esHoy(hoy));
    m_ayer->setActivo(m_b.esAyer(hoy));
    m_otra->setActivo(!m_b.esHoy(hoy) && !m_b.esAyer(hoy));
    m_otra->setEtiqueta(m_b.textoOtraFecha(hoy));
    m_otra->setAccessibleName(m_otra->activo() ? QStringLiteral("Otra fecha: ") + m_otra->etiqueta()
                                               : QStringLiteral("Otra fecha"));
    // Another set of chips or a longer date label can wrap into a different number of rows, so the
    // parent layout is told to ask for the size again.
    updateGeometry();
}

void MovimientoEditor::cambiarTipo(const QString &tipo)
{
    // A report of the type already held ends here, so setActual() in refrescar() cannot start a
    // second round even if the toggle answers it.
    if (tipo == m_b.tipo())
        return;
    m_b.cambiarTipo(tipo);
    refrescar();
}

void MovimientoEditor::ponerDia(const QDate &dia)
{
    m_b.ponerDia(dia);
    refrescar();
}

void MovimientoEditor::elegirFecha()
{
    const QDateTime ahora = Clock::current().now();
    DatePickerOptions options;
    options.first = QDate(2020, 1, 1);
    // Future days cannot be picked; the initial day is limited to match.
    options.last = ahora.date();
    options.initial = m_b.fechaInicialSelector(ahora);
    options.today = ahora.date();
    // The picker may answer after the editor is gone; the pointer is null by then and the answer
    // is ignored.
    QPointer<MovimientoEditor> self(this);
    DatePicker::open(this, options, [self](const QDate &picked) {
        if (self && picked.isValid())
            self->ponerDia(picked);
    });
}

void MovimientoEditor::cerrar(const MovimientoEditado &resultado)
{
    // Does nothing when the editor is not inside a sheet or the sheet is no longer open, so a late
    // Enter or answer does not hand over a second result.
    if (BottomSheet *sheet = BottomSheet::of(this); sheet && sheet->isOpen())
        sheet->finish(QVariant::fromValue(resultado));
}

void MovimientoEditor::guardar()
{
    const auto m = m_b.guardar(m_monto->text(), m_desc->text());
    // Without an amount above zero the sheet stays open with what was typed.
    if (!m)
        return;
    cerrar(MovimientoEditado{*m, false});
}

void MovimientoEditor::borrar()
{
    if (!m_b.editando())
        return;
    // Follows the type selected now, so after switching the toggle the question names the new
    // type, not the stored one.
    const QString titulo = m_b.tipo() == QLatin1String("ingreso") ? QStringLiteral("Borrar ingreso")
                                                                  : QStringLiteral("Borrar gasto");
    QPointer<MovimientoEditor> self(this);
    // What goes back is the original movement, without the unsaved changes in the sheet, and the
    // flag true marks it for deletion.
    confirmarBorrado(this, titulo, [self](bool si) {
        if (si && self)
            self->cerrar(MovimientoEditado{*self->m_b.original(), true});
    });
}

// ---- Opening and applying ----------------------------------------------------------------------

void abrirEditorMovimiento(AppContext &context, QWidget *pantalla, const std::optional<Movimiento> &m,
                           std::function<void()> recargar)
{
    if (!pantalla)
        return;
    BottomSheetOptions options;
    options.maxWidth = kSheetMaxWidth;
    BottomSheet *sheet = BottomSheet::open(pantalla, new MovimientoEditor(context, m), options);
    if (!sheet)
        return;
    TavikController *controller = context.controller;
    // The screen is the context of this connection: if it is destroyed before the sheet closes,
    // nothing is sent.
    QObject::connect(sheet, &BottomSheet::closed, pantalla, [controller, pantalla, m, recargar](const QVariant &r) {
        // A sheet dismissed without saving or deleting carries no MovimientoEditado, so nothing is
        // sent and nothing is reloaded.
        if (r.userType() != qMetaTypeId<MovimientoEditado>())
            return;
        const MovimientoEditado res = r.value<MovimientoEditado>();
        // Shared by all three requests. The reload also runs after a failure, following the
        // notice.
        auto alResponder = [pantalla, recargar](bool ok) {
            if (!ok)
                Notice::post(pantalla, kNoSeGuardo, NoticeKind::Error);
            if (recargar)
                recargar();
        };
        // A missing controller is reported like a failed request, so the owner learns that nothing
        // was saved.
        if (!controller) {
            alResponder(false);
            return;
        }
        const Movimiento &mov = res.movimiento;
        // The flag is tested first, then whether the sheet was opened with a movement: deletion
        // goes by the id of that movement, a new one is added field by field without an id, and an
        // edited one is sent whole with its original id.
        if (res.borrar)
            controller->deleteMovimiento(m ? m->id : mov.id, pantalla, alResponder);
        else if (!m)
            controller->addMovimiento(mov.tipo, mov.monto, mov.categoria, mov.descripcion,
                                      QDateTime::fromSecsSinceEpoch(mov.ts), pantalla, alResponder);
        else
            controller->editMovimiento(mov, pantalla, alResponder);
    });
}

}  // namespace tavik
