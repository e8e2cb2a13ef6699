/*
 * Guides the owner through setting up finance in four steps (salary, monthly and daily caps, own
 * categories, caps by category) and saves the result. FinBorrador holds the whole state as
 * editable text: `desde` fills it from the stored configuration and `aConfig` turns it back into
 * amounts. The fin_edit views write each change straight into that one draft by reference, so the
 * draft must outlive them and nothing has to be collected from a view before it goes.
 * FinanzasAsistente owns the draft, builds one view per step and sends the finished configuration
 * to the controller. It emits `cerrado(true)` when the save succeeds; after a failure it stays
 * open with the draft intact.
 */
#include "screens/finance/finanzas_wizard.h"

#include "app_context.h"
#include "screens/finance/finanzas_categorias.h"
#include "screens/finance/miles.h"
#include "screens/finance/movimiento_editor.h"
#include "services/controller/tavik_controller.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/pesos.h"
#include "widgets/chip.h"
#include "widgets/clear_layout.h"
#include "widgets/flow_layout.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/notice.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavik {

namespace {

const QString kNoSeGuardo = QStringLiteral("No se pudo guardar.");
// Must agree with the switches in `tituloDe` and `mostrarPaso`. Their default branch serves the
// last step, index 3, so a fifth step would silently repeat it unless both get a new case.
constexpr int kPasos = 4;
// Enforced by the line edit in CategoriasVista; `FinBorrador::agregar` does not check the length
// itself.
constexpr int kMaxNombre = 20;
constexpr int kAnchoMaximo = 640;

// Zero and negative amounts become empty text, so the field shows its hint ("Vacío = sin tope")
// instead of a zero.
QString textoMonto(qint64 monto)
{
    return monto < 1 ? QString() : miles(monto);
}

TextStyle estiloCampo()
{
    return textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary));
}

// The wizard's progress: gold over the dark track, rounded.
class Progreso : public QWidget {
public:
    explicit Progreso(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("Progreso"));
    }
    // Clamps `f` to 0..1 and repeats it as text for screen readers: 0.25 is announced as "25 %"
    // and fills 100 px of a bar 400 px wide.
    void setFraccion(qreal f)
    {
        m_f = std::clamp<qreal>(f, 0, 1);
        setAccessibleDescription(QString::number(qRound(m_f * 100)) + QStringLiteral(" %"));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Half the height, 3 px for the fixed height of 6, which makes the ends of the track full
        // half circles.
        const qreal r = height() / 2.0;
        p.setBrush(color(ColorRole::FieldFill));
        p.drawRoundedRect(QRectF(rect()), r, r);
        p.setBrush(color(ColorRole::Gold));
        p.drawRoundedRect(QRectF(0, 0, width() * m_f, height()), r, r);
    }

private:
    qreal m_f = 0;
};

}  // namespace

// ---- Working copy ------------------------------------------------------------------------------

FinBorrador FinBorrador::desde(const FinConfig &config)
{
    FinBorrador b;
    // The yes/no answer is not stored on its own; it is derived from the amount, so a
    // configuration with a salary of 0 opens on "No".
    b.conSueldo = config.sueldo > 0;
    b.sueldo = textoMonto(config.sueldo);
    b.presupuesto = textoMonto(config.presupuesto);
    b.topeDia = textoMonto(config.topeDia);
    for (const auto &[cat, monto] : config.topesCat.entries())
        b.topes.append({cat, miles(monto)});
    b.catsGasto = config.catsGasto;
    b.catsIngreso = config.catsIngreso;
    return b;
}

// Builds a new configuration from the texts instead of changing the loaded one. The spending
// figures (`gastadoMes`, `gastadoHoy`, `gastadoCat`) are not carried over, as the draft does not
// hold them.
FinConfig FinBorrador::aConfig() const
{
    FinConfig c;
    // Set whichever way the wizard ends, so a save through "Omitir" also marks finance as set up.
    c.configurado = true;
    // Choosing "No" leaves the typed salary in the draft and just saves 0. Going back to "Sí"
    // before the save therefore brings the amount back.
    c.sueldo = conSueldo ? leerMiles(sueldo) : 0;
    c.presupuesto = leerMiles(presupuesto);
    c.topeDia = leerMiles(topeDia);
    const QStringList &incorporadas = catsGastoBase();
    for (const auto &[cat, texto] : topes) {
        const qint64 monto = leerMiles(texto);
        // Drops empty or zero caps, and caps whose category no longer exists. `quitar` leaves the
        // cap entry behind: if "moto" gets a cap in the last step and is then removed in the
        // third, its entry is still in `topes` and is filtered out here.
        if (monto >= 1 && (incorporadas.contains(cat) || catsGasto.contains(cat)))
            c.topesCat.set(cat, monto);
    }
    c.catsGasto = catsGasto;
    c.catsIngreso = catsIngreso;
    return c;
}

// Empty text stands both for a category without an entry and for one whose field is empty; callers
// cannot tell them apart.
QString FinBorrador::tope(const QString &cat) const
{
    for (const auto &[k, texto] : topes)
        if (k == cat)
            return texto;
    return {};
}

// Replaces the text in place or appends a new entry, so repeated keystrokes for one category never
// add duplicates. Empty text is stored too; `aConfig` leaves it out when saving.
void FinBorrador::setTope(const QString &cat, const QString &texto)
{
    for (auto &entry : topes)
        if (entry.first == cat) {
            entry.second = texto;
            return;
        }
    topes.append({cat, texto});
}

// Produces the key under which a category is stored and compared: "  Casa   de Campo " becomes
// "casa de campo", so spellings that differ in case or spacing count as the same category.
QString FinBorrador::normalizarNombre(const QString &nombre)
{
    // simplified() trims and turns every run of white space into one blank.
    return nombre.simplified().toLower();
}

// Returns false and changes nothing when the name is blank, already added for this kind or built
// in for it. The other kind's own list is not checked, so one name may exist for both spending and
// income. Any `tipo` other than "ingreso" goes to the spending list.
bool FinBorrador::agregar(const QString &tipo, const QString &nombre)
{
    const QString clave = normalizarNombre(nombre);
    QStringList &propias = tipo == QLatin1String("ingreso") ? catsIngreso : catsGasto;
    if (clave.isEmpty() || propias.contains(clave) || catsBase(tipo).contains(clave))
        return false;
    propias.append(clave);
    return true;
}

// Leaves the category's cap in `topes`. If the category is added again before saving, its cap text
// comes back with it.
void FinBorrador::quitar(const QString &tipo, const QString &cat)
{
    (tipo == QLatin1String("ingreso") ? catsIngreso : catsGasto).removeAll(cat);
}

// Gives the row order of the caps step: built-in spending categories, then the owner's, with
// "otros" moved to the end. With "comida" and "otros" built in and "moto" added, the result is
// comida, moto, otros.
QStringList FinBorrador::clavesTopes() const
{
    QStringList out = catsGastoBase();
    out.removeAll(QStringLiteral("otros"));
    out += catsGasto;
    out << QStringLiteral("otros");
    return out;
}

// Without a configuration, or with nothing spent this month, the general explanation is returned
// instead of a figure.
QString FinNotas::topeMes(const std::optional<FinConfig> &config)
{
    if (config && config->gastadoMes >= 1)
        return QStringLiteral("Este mes llevas ") + pesos(config->gastadoMes)
               + QStringLiteral(". Te aviso desde el 80 %.");
    return QStringLiteral("Es lo máximo que quieres gastar al mes. Te aviso desde el 80 %.");
}

// Depends on whether a daily cap is set, not on the amount spent as `topeMes` does. With a cap and
// no spending today it still gives the personal text, with an amount of zero.
QString FinNotas::topeDia(const std::optional<FinConfig> &config)
{
    if (config && config->topeDia >= 1)
        return QStringLiteral("Hoy llevas ") + pesos(config->gastadoHoy)
               + QStringLiteral(". Tavik te dice cuánto te queda y para qué te alcanza.");
    return QStringLiteral("Tavik te dice cuánto te queda hoy y para qué te alcanza: un tinto, un helado…");
}

// An empty result means that there is nothing to show; `rehacer` then creates no label for it.
QString FinNotas::gastadoCat(const std::optional<FinConfig> &config, const QString &cat)
{
    if (!config)
        return {};
    const qint64 gastado = config->gastadoCat.value(cat);
    return gastado > 0 ? QStringLiteral("Van ") + pesos(gastado) : QString();
}

// ---- Views -------------------------------------------------------------------------------------

namespace fin_edit {

StyledLabel *nota(const QString &texto, QWidget *parent)
{
    TextStyle s = textStyle(TextRole::BodyMedium).withSize(13).withColor(color(ColorRole::TextMuted));
    s.lineHeight = 1.4;
    auto *l = new StyledLabel(texto, s, parent);
    l->setWrap(true);
    return l;
}

namespace {

Chip *chipEleccion(const QString &texto, QWidget *parent)
{
    auto *c = new Chip(texto, parent);
    c->setSelectable(true);
    return c;
}

// The text is set before `enlazar` connects the field, so filling it for the first time does not
// write back into the draft.
CampoPesos *campoPesos(const QString &hint, const QString &texto, QWidget *parent)
{
    auto *c = new CampoPesos(hint, estiloCampo(), parent);
    c->setText(texto);
    return c;
}

// Keeps the working copy's text in step with the field: the grouped text it shows.
template<typename F>
void enlazar(QLineEdit *campo, F guardar)
{
    // The field is also the context object, so the connection ends with it. Whatever `guardar`
    // points at has to live at least as long as the field.
    QObject::connect(campo, &QLineEdit::textChanged, campo, [guardar](const QString &texto) { guardar(texto); });
}

}  // namespace

// `m_detalle` has to be declared before `m_campo` in the class: members are initialised in
// declaration order, and the field is created as a child of the detail box.
SueldoVista::SueldoVista(FinBorrador &b, QWidget *parent)
    : QWidget(parent), m_b(b), m_si(chipEleccion(QStringLiteral("Sí, recibo sueldo"), this)),
      m_no(chipEleccion(QStringLiteral("No"), this)), m_detalle(new QWidget(this)),
      m_campo(campoPesos(QStringLiteral("0"), b.sueldo, m_detalle))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(m_si);
    chips->addWidget(m_no);
    chips->addStretch(1);
    col->addLayout(chips);

    auto *det = new QVBoxLayout(m_detalle);
    det->setContentsMargins(0, 16, 0, 0);
    det->setSpacing(0);
    det->addWidget(new StyledLabel(QStringLiteral("¿Cuánto recibes cada vez que te pagan?"),
                                   textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary)), m_detalle));
    det->addSpacing(8);
    m_campo->setObjectName(QStringLiteral("finSueldo"));
    m_campo->setAccessibleName(QStringLiteral("Sueldo"));
    det->addWidget(m_campo);
    det->addSpacing(8);
    det->addWidget(nota(QStringLiteral("Si dices \"Oye Tavik, me pagaron el sueldo\", anoto este valor con la fecha "
                                       "de hoy. Si un mes es distinto, dímelo con la cifra."),
                        m_detalle));
    col->addWidget(m_detalle);

    // Typing updates the draft without emitting `cambiado`; in this view that signal reports a tap
    // on one of the two chips.
    enlazar(m_campo, [this](const QString &t) { m_b.sueldo = t; });
    connect(m_si, &QAbstractButton::clicked, this, [this] {
        m_b.conSueldo = true;
        refrescar();
        emit cambiado();
    });
    connect(m_no, &QAbstractButton::clicked, this, [this] {
        m_b.conSueldo = false;
        refrescar();
        emit cambiado();
    });
    refrescar();
}

// Sets both chips from the draft's single flag, which is what makes them exclude each other, and
// shows the amount with its note just for "Sí".
void SueldoVista::refrescar()
{
    m_si->setSelected(m_b.conSueldo);
    m_no->setSelected(!m_b.conSueldo);
    m_detalle->setVisible(m_b.conSueldo);
}

// Both notes are worked out once, from the configuration passed in; they do not follow what is
// typed into the fields.
TopeMesVista::TopeMesVista(FinBorrador &b, const std::optional<FinConfig> &config, QWidget *parent)
    : QWidget(parent), m_mes(campoPesos(QStringLiteral("Vacío = sin tope"), b.presupuesto, this)),
      m_dia(campoPesos(QStringLiteral("Vacío = sin tope diario"), b.topeDia, this)),
      m_notaMes(nota(FinNotas::topeMes(config), this)), m_notaDia(nota(FinNotas::topeDia(config), this))
{
    m_mes->setObjectName(QStringLiteral("finTopeMes"));
    m_mes->setAccessibleName(QStringLiteral("Tope del mes"));
    m_dia->setObjectName(QStringLiteral("finTopeDia"));
    m_dia->setAccessibleName(QStringLiteral("Tope diario"));
    m_notaMes->setObjectName(QStringLiteral("finNotaMes"));
    m_notaDia->setObjectName(QStringLiteral("finNotaDia"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(m_mes);
    col->addSpacing(8);
    col->addWidget(m_notaMes);
    col->addSpacing(16);
    col->addWidget(new StyledLabel(QStringLiteral("Tope diario"),
                                   textStyle(TextRole::BodyMedium).withWeight(600).withColor(color(ColorRole::TextPrimary)),
                                   this));
    col->addSpacing(8);
    col->addWidget(m_dia);
    col->addSpacing(8);
    col->addWidget(m_notaDia);
    // The handlers capture a pointer so that they write to the caller's draft and not to a copy of
    // it.
    FinBorrador *bp = &b;
    enlazar(m_mes, [bp](const QString &t) { bp->presupuesto = t; });
    enlazar(m_dia, [bp](const QString &t) { bp->topeDia = t; });
}

CategoriasVista::CategoriasVista(FinBorrador &b, QWidget *parent)
    : QWidget(parent), m_b(b), m_deGasto(chipEleccion(QStringLiteral("De gasto"), this)),
      m_deIngreso(chipEleccion(QStringLiteral("De ingreso"), this)), m_nombre(new QLineEdit(this)),
      m_agregar(new IconButton(QStringLiteral("add"), color(ColorRole::Gold), 44, 24, this)), m_listas(nullptr)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(m_deGasto);
    chips->addWidget(m_deIngreso);
    chips->addStretch(1);
    col->addLayout(chips);
    col->addSpacing(12);

    auto *fila = new QHBoxLayout;
    fila->setSpacing(8);
    m_nombre->setObjectName(QStringLiteral("finNombreCat"));
    m_nombre->setAccessibleName(QStringLiteral("Nombre de la categoría"));
    m_nombre->setPlaceholderText(QStringLiteral("Ej: finca, moto, colegio"));
    m_nombre->setMaxLength(kMaxNombre);
    fila->addWidget(m_nombre, 1);
    m_agregar->setObjectName(QStringLiteral("finAgregarCat"));
    m_agregar->setAccessibleName(QStringLiteral("Agregar categoría"));
    m_agregar->setToolTip(QStringLiteral("Agregar"));
    fila->addWidget(m_agregar, 0, Qt::AlignVCenter);
    col->addLayout(fila);
    col->addSpacing(8);

    // Has to exist before `rehacerListas` runs at the end of the constructor, since that method
    // clears and refills this layout.
    m_listas = new QVBoxLayout;
    m_listas->setSpacing(0);
    col->addLayout(m_listas);

    connect(m_deGasto, &QAbstractButton::clicked, this, [this] { setTipoNueva(QStringLiteral("gasto")); });
    connect(m_deIngreso, &QAbstractButton::clicked, this, [this] { setTipoNueva(QStringLiteral("ingreso")); });
    connect(m_nombre, &QLineEdit::returnPressed, this, [this] { agregar(); });
    connect(m_agregar, &QAbstractButton::clicked, this, [this] { agregar(); });
    setTipoNueva(m_tipoNueva);
    rehacerListas();
}

// Chooses the list that the next name goes to. It does not filter what is shown: the chips of both
// kinds stay visible under their own titles.
void CategoriasVista::setTipoNueva(const QString &tipo)
{
    m_tipoNueva = tipo;
    m_deGasto->setSelected(tipo == QLatin1String("gasto"));
    m_deIngreso->setSelected(tipo == QLatin1String("ingreso"));
}

// The name is read before the field is cleared, and the field is cleared even when the draft
// refuses the name. The lists are rebuilt and `cambiado` is emitted just for a real addition.
void CategoriasVista::agregar()
{
    const bool agregado = m_b.agregar(m_tipoNueva, m_nombre->text());
    m_nombre->clear();
    if (!agregado)
        return;
    rehacerListas();
    emit cambiado();
}

// Reads the labels from the chips themselves, found by object name at any depth, and not from the
// draft. A chip that is itself hidden is left out.
QStringList CategoriasVista::etiquetas() const
{
    QStringList out;
    for (auto *chip : findChildren<ChipFiltro *>(QStringLiteral("finCatPropia")))
        if (!chip->isHidden())
            out << chip->etiqueta();
    return out;
}

void CategoriasVista::rehacerListas()
{
    // Has to be read before the layout is cleared, because the chip just tapped may hold the focus
    // and is one of the widgets being removed.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget())
                          && qobject_cast<ChipFiltro *>(QApplication::focusWidget());
    clearLayout(m_listas);
    if (m_b.catsGasto.isEmpty() && m_b.catsIngreso.isEmpty()) {
        m_listas->addWidget(nota(QStringLiteral("Ya tienes las de siempre: comida, mercado, transporte y más. Agrega "
                                                "solo las que te falten."),
                                 this));
        // No chip is left to take the focus, so it goes to the name field and keyboard use can
        // continue there.
        if (hadFocus)
            m_nombre->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Adds a title and a wrapping row of chips for one kind. `ultimo` suppresses the 8 px gap
    // after the final block: with spending categories alone, the first call already gets true.
    auto lista = [this](const QString &titulo, const QString &tipo, const QStringList &claves, bool ultimo) {
        m_listas->addWidget(nota(titulo, this));
        m_listas->addSpacing(4);
        auto *box = new QWidget(this);
        auto *flow = new FlowLayout(box, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &cat : claves) {
            auto *chip = new ChipFiltro(catEtiqueta(cat), false, {}, true, {}, box);
            chip->setObjectName(QStringLiteral("finCatPropia"));
            chip->setAccessibleName(QStringLiteral("Quitar ") + catEtiqueta(cat));
            chip->setToolTip(QStringLiteral("Quitar"));
            // `tipo` and `cat` are captured by value. `claves` refers to the draft's own list,
            // which `quitar` changes, so a reference to one of its elements would not survive the
            // removal.
            connect(chip, &QAbstractButton::clicked, this, [this, tipo, cat] {
                m_b.quitar(tipo, cat);
                rehacerListas();
                emit cambiado();
            });
            flow->addWidget(chip);
        }
        m_listas->addWidget(box);
        if (!ultimo)
            m_listas->addSpacing(8);
    };
    if (!m_b.catsGasto.isEmpty())
        lista(QStringLiteral("De gasto"), QStringLiteral("gasto"), m_b.catsGasto, m_b.catsIngreso.isEmpty());
    if (!m_b.catsIngreso.isEmpty())
        lista(QStringLiteral("De ingreso"), QStringLiteral("ingreso"), m_b.catsIngreso, true);
    if (hadFocus) {
        const auto chips = findChildren<ChipFiltro *>(QStringLiteral("finCatPropia"));
        QWidget *target = m_nombre;
        for (auto *c : chips)
            if (!c->isHidden() && c->parentWidget() && !c->parentWidget()->isHidden()) {
                target = c;
                break;
            }
        target->setFocus(Qt::OtherFocusReason);
    }
}

// The draft supplies the rows and their texts; the configuration just adds the "Van …" line to
// categories with spending.
TopesCategoriaVista::TopesCategoriaVista(FinBorrador &b, const std::optional<FinConfig> &config, QWidget *parent)
    : QWidget(parent), m_b(b), m_config(config), m_filas(new QVBoxLayout(this))
{
    m_filas->setContentsMargins(0, 0, 0, 0);
    m_filas->setSpacing(0);
    rehacer();
}

QStringList TopesCategoriaVista::claves() const
{
    QStringList out;
    for (const auto &[cat, c] : m_campos)
        out << cat;
    return out;
}

// Gives null for a category without a row, so callers have to check the result.
CampoPesos *TopesCategoriaVista::campo(const QString &cat) const
{
    for (const auto &[k, c] : m_campos)
        if (k == cat)
            return c;
    return nullptr;
}

// Forgets the field pointers before clearing the layout that holds those fields, then builds one
// row per key. The texts survive because they are in the draft, not in the fields.
void TopesCategoriaVista::rehacer()
{
    m_campos.clear();
    clearLayout(m_filas);
    // The key list is a separate copy made before the loop starts, so adding entries to `topes`
    // inside the loop does not affect the iteration.
    for (const QString &cat : m_b.clavesTopes()) {
        // Every key shown gets its entry, empty when it had none.
        m_b.setTope(cat, m_b.tope(cat));
        auto *fila = new QWidget(this);
        auto *row = new QHBoxLayout(fila);
        row->setContentsMargins(0, 0, 0, 8);
        row->setSpacing(0);
        auto *icon = new IconView(catIcono(cat), 20, catColor(cat), fila);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        row->addSpacing(10);
        auto *textos = new QVBoxLayout;
        textos->setSpacing(0);
        textos->addWidget(new StyledLabel(catEtiqueta(cat),
                                          textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary)), fila));
        const QString van = FinNotas::gastadoCat(m_config, cat);
        if (!van.isEmpty()) {
            auto *l = new StyledLabel(van, textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextMuted)), fila);
            l->setObjectName(QStringLiteral("finVan"));
            textos->addWidget(l);
        }
        row->addLayout(textos, 1);
        row->addSpacing(8);
        auto *c = campoPesos(QStringLiteral("Sin tope"), m_b.tope(cat), fila);
        m_campos.append({cat, c});
        c->setObjectName(QStringLiteral("finTope_") + cat);
        c->setAccessibleName(QStringLiteral("Tope de ") + catEtiqueta(cat));
        c->setFixedWidth(140);
        // The pointer leads to the shared draft while `cat` is copied, as the loop variable is
        // gone by the time the field is edited.
        FinBorrador *bp = &m_b;
        enlazar(c, [bp, cat](const QString &t) { bp->setTope(cat, t); });
        row->addWidget(c, 0, Qt::AlignVCenter);
        m_filas->addWidget(fila);
    }
}

}  // namespace fin_edit

// ---- The wizard page ---------------------------------------------------------------------------

QString FinanzasAsistente::tituloDe(int paso)
{
    // The cases have to stay in the same order as those in `mostrarPaso`, or a title would stand
    // over another step's view.
    switch (paso) {
    case 0: return QStringLiteral("¿Recibes sueldo?");
    case 1: return QStringLiteral("¿Quieres un tope al mes?");
    case 2: return QStringLiteral("¿Te falta alguna categoría?");
    default: return QStringLiteral("¿Topes por categoría?");
    }
}

// Makes the draft first, from the given configuration, and ends with `mostrarPaso`, which fills in
// the title, the progress and the first view. The layout has to be complete by then.
FinanzasAsistente::FinanzasAsistente(AppContext &context, const FinConfig &config, QWidget *parent)
    : QWidget(parent), m_context(context), m_b(FinBorrador::desde(config)),
      m_atras(new IconButton(QStringLiteral("arrow_back"), color(ColorRole::TextMuted), 40, 22, this)),
      m_barra(new Progreso(this)), m_omitir(new TextButton(QStringLiteral("Omitir"), this)),
      m_titulo(new StyledLabel(QString(), textStyle(TextRole::HeadingMedium).withSize(24).withWeight(800), this)),
      m_scroll(new QScrollArea(this)), m_seguir(new GoldButton(QStringLiteral("Seguir"), [this] { seguir(); }, this))
{
    setObjectName(QStringLiteral("finanzasAsistente"));
    setAccessibleName(QStringLiteral("Configurar finanzas"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    // This is the colour that the automatic background fill paints. Child widgets inherit the
    // palette, so the scrolled content gets the same background.
    pal.setColor(QPalette::Window, color(ColorRole::PageBackground));
    setPalette(pal);

    m_atras->setAccessibleName(QStringLiteral("Atrás"));
    m_atras->setToolTip(QStringLiteral("Atrás"));
    m_omitir->setColor(color(ColorRole::TextMuted));
    m_titulo->setWrap(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    // On a wide window the page keeps a readable column in the middle.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(0);
    auto *page = new QWidget(this);
    // A window 500 px wide gives the page its full width; on one 1000 px wide the page stops at
    // 640.
    page->setMaximumWidth(kAnchoMaximo);
    outer->addWidget(page, 1);
    outer->addStretch(0);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(m_atras, 0, Qt::AlignVCenter);
    top->addWidget(m_barra, 1, Qt::AlignVCenter);
    top->addWidget(m_omitir, 0, Qt::AlignVCenter);
    col->addLayout(top);
    col->addSpacing(16);
    col->addWidget(m_titulo);
    col->addSpacing(16);
    col->addWidget(m_scroll, 1);
    col->addSpacing(8);
    col->addWidget(m_seguir);

    connect(m_atras, &QAbstractButton::clicked, this, [this] { atras(); });
    connect(m_omitir, &QAbstractButton::clicked, this, [this] { omitir(); });
    mostrarPaso();
}

// Counts the step being shown as done: steps 0 to 3 give 0.25, 0.5, 0.75 and 1, so the bar is
// never empty and is full on the last step.
qreal FinanzasAsistente::progreso() const
{
    return qreal(m_paso + 1) / kPasos;
}

// Brings the whole page in line with `m_paso`, which callers change first. The view is built anew
// at each visit and filled from the draft, so moving back and forth loses no input.
void FinanzasAsistente::mostrarPaso()
{
    m_atras->setEnabled(m_paso > 0);
    m_atras->setVisible(m_paso > 0);
    // The cast relies on the constructor creating `m_barra` as a Progreso.
    static_cast<Progreso *>(m_barra)->setFraccion(progreso());
    m_titulo->setText(tituloDe(m_paso));
    m_seguir->setLabel(m_paso == kPasos - 1 ? QStringLiteral("Listo") : QStringLiteral("Seguir"));

    // Created without a parent; `setWidget` below makes the scroll area its owner.
    auto *host = new QWidget;
    host->setAutoFillBackground(false);
    auto *hl = new QVBoxLayout(host);
    // Room at the right for the scroll bar, so that it never touches a field.
    hl->setContentsMargins(0, 0, 12, 8);
    hl->setSpacing(0);
    QWidget *vista = nullptr;
    switch (m_paso) {
    case 0: vista = new fin_edit::SueldoVista(m_b, host); break;
    // No configuration is passed, so the notes show their general text and not spending figures;
    // the caps step does the same.
    case 1: vista = new fin_edit::TopeMesVista(m_b, std::nullopt, host); break;
    case 2: vista = new fin_edit::CategoriasVista(m_b, host); break;
    // Built on entering the step, so categories added or removed in the previous one are already
    // reflected in its rows.
    default: vista = new fin_edit::TopesCategoriaVista(m_b, std::nullopt, host); break;
    }
    hl->addWidget(vista);
    hl->addStretch(1);
    m_vista = vista;
    // The old step's view goes with the old host.
    m_scroll->setWidget(host);
    // Needed from the second step on: a widget given to a scroll area that is already visible
    // stays hidden until it is shown explicitly.
    host->show();
    // A step opens at its top, even if the previous one had been scrolled down.
    m_scroll->verticalScrollBar()->setValue(0);
}

// Advances one step, or saves on the last one. Nothing is validated on the way; `aConfig` sorts
// out empty and zero amounts at the end.
void FinanzasAsistente::seguir()
{
    if (m_guardando)
        return;
    if (m_paso == kPasos - 1) {
        terminar(m_b.aConfig());
        return;
    }
    ++m_paso;
    mostrarPaso();
}

void FinanzasAsistente::atras()
{
    // `setGuardando` does not disable the back button, so this check is what keeps the step from
    // changing during a save.
    if (m_guardando || m_paso == 0)
        return;
    --m_paso;
    mostrarPaso();
}

// Skips the remaining steps, not the input: whatever the draft holds so far is saved, including
// the values loaded at the start. On the first step with nothing touched, that means the loaded
// salary and caps again.
void FinanzasAsistente::omitir()
{
    if (m_guardando)
        return;
    terminar(m_b.aConfig());
}

void FinanzasAsistente::setGuardando(bool guardando)
{
    m_guardando = guardando;
    m_omitir->setEnabled(!guardando);
    m_seguir->setEnabled(!guardando);
}

void FinanzasAsistente::terminar(const FinConfig &config)
{
    // Set before the request goes out, so that a second tap cannot start another save and the
    // answer, however soon it comes, finds the state to clear.
    setGuardando(true);
    TavikController *controller = m_context.controller;
    // The buttons are released in both cases. On success the signal comes last and nothing touches
    // the page after it, since the receiver may close it; on failure the page stays open so that
    // the owner can try again.
    auto alResponder = [this](bool ok) {
        setGuardando(false);
        if (ok) {
            emit cerrado(true);
            return;
        }
        Notice::post(this, kNoSeGuardo, NoticeKind::Error, ThemeMetrics::noticeDurationMs);
    };
    if (!controller) {
        // A missing controller counts as a failed save. The answer is queued, so it arrives after
        // this method has returned, and it is dropped if the page has gone by then.
        QPointer<FinanzasAsistente> self(this);
        QMetaObject::invokeMethod(this, [self, alResponder] { if (self) alResponder(false); }, Qt::QueuedConnection);
        return;
    }
    controller->saveFinConfig(config, this, alResponder);
}

}  // namespace tavik
