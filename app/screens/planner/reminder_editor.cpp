/*
 * Builds the form for a new agenda entry and opens it in a bottom sheet. The chips, dots and
 * pickers call a method of EditorSheet, which changes the draft m_b and then runs refrescar to
 * copy the draft back to the widgets, so the choices are held in one place. The hour chips are
 * rebuilt separately by rehacerHoras, which has to run before refrescar because refrescar ends by
 * setting the tab order. Saving asks the draft for a request, posts it through the controller and
 * finishes the sheet with true on success, which abrirEditorRecordatorio passes on to its caller.
 */
#include "screens/planner/reminder_editor.h"

#include "app_context.h"
#include "screens/planner/reminder_dia_dot.h"
#include "screens/planner/reminder_editor_chip.h"
#include "screens/planner/reminder_pick_row.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "utils/hora_corta.h"
#include "widgets/bottom_sheet.h"
#include "widgets/date_picker.h"
#include "widgets/flow_layout.h"
#include "widgets/gold_button.h"
#include "widgets/notice.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"
#include "widgets/time_picker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tavik {

namespace rem_edit {

namespace {

const QString kPasado = QStringLiteral("Esa fecha y hora ya pasaron. Elige una futura.");
const QString kNoGuardo = QStringLiteral("No se pudo guardar. ¿Tavik conectado al server?");
constexpr int kSheetMaxWidth = 560;

StyledLabel *etiqueta(const QString &texto, QWidget *parent)
{
    return new StyledLabel(
        texto, textStyle(TextRole::BodySmall).withSize(12).withWeight(600).withColor(color(ColorRole::TextMuted)),
        parent);
}

// The returned widget always has a layout, which vaciar and the two rehacer methods use without
// checking for null.
QWidget *flujo(QWidget *parent, const QString &nombre)
{
    auto *w = new QWidget(parent);
    w->setObjectName(nombre);
    auto *f = new FlowLayout(w, 8, 8);
    f->setContentsMargins(0, 0, 0, 0);
    return w;
}

// Empties a chip row while one of its chips may still be emitting clicked, as when an hour chip
// removes itself. That is why the widgets are deleted later and not here; hiding them makes them
// disappear at once all the same. Deleting the layout item does not delete its widget.
void vaciar(QWidget *host)
{
    QLayout *layout = host->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace

// The draft takes its starting date and hour from the clock at this moment. Without a controller
// the lead time starts at 10 minutes.
EditorSheet::EditorSheet(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context),
      m_b(Clock::current().now(), context.controller ? context.controller->avisoMin() : 10)
{
    setObjectName(QStringLiteral("editorRecordatorio"));
    setAccessibleName(QStringLiteral("Nuevo"));
    const QColor gold = color(ColorRole::Gold);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 0, 24, 24);
    col->setSpacing(0);

    auto *titulo = new StyledLabel(QStringLiteral("Nuevo"), TextRole::TitleLarge, this);
    titulo->setObjectName(QStringLiteral("editorTitulo"));
    col->addWidget(titulo);
    col->addSpacing(14);

    // Modes and their help.
    QWidget *modosHost = flujo(this, QStringLiteral("editorModos"));
    // Chips are appended in the order of modos(), and chipModo uses the enum value as an index
    // into them, so that list and Modo have to keep the same order.
    for (const ModoInfo &m : modos()) {
        auto *chip = new EditorChip(m.etiqueta, m.icono, gold, modosHost);
        const Modo modo = m.modo;
        connect(chip, &QAbstractButton::clicked, this, [this, modo] { elegirModo(modo); });
        modosHost->layout()->addWidget(chip);
        m_chipsModo << chip;
    }
    col->addWidget(modosHost);
    col->addSpacing(8);
    m_ayuda = new StyledLabel(QString(), textStyle(TextRole::BodySmall).withSize(12.5).withColor(color(ColorRole::TextMuted)),
                              this);
    m_ayuda->setObjectName(QStringLiteral("editorAyuda"));
    m_ayuda->setWrap(true);
    col->addWidget(m_ayuda);
    col->addSpacing(16);

    // Templates (routine only).
    m_moldes = new QWidget(this);
    m_moldes->setObjectName(QStringLiteral("editorMoldes"));
    auto *moldesCol = new QVBoxLayout(m_moldes);
    moldesCol->setContentsMargins(0, 0, 0, 16);
    moldesCol->setSpacing(8);
    moldesCol->addWidget(etiqueta(QStringLiteral("Empezar con"), m_moldes));
    QWidget *moldesHost = flujo(m_moldes, QStringLiteral("editorMoldesChips"));
    for (const Molde &m : moldes()) {
        const RemCat &c = RemCat::de(m.cat);
        auto *chip = new EditorChip(m.etiqueta, c.icon, colorCat(m.cat), moldesHost);
        // A template is an action, not a choice that stays on: the chip is not checkable, and the
        // mark gives it its accent colour without the selected look.
        chip->setMarcado(true);
        chip->setCheckable(false);
        // The template is captured by value, so the click does not depend on the loop's reference.
        connect(chip, &QAbstractButton::clicked, this, [this, m] { aplicarMolde(m); });
        moldesHost->layout()->addWidget(chip);
        m_chipsMolde << chip;
    }
    moldesCol->addWidget(moldesHost);
    col->addWidget(m_moldes);

    // Title.
    m_titulo = new TavikTextField(QStringLiteral("Título (ej: tomar la pastilla)"), this);
    m_titulo->setObjectName(QStringLiteral("editorCampoTitulo"));
    m_titulo->setLeadingIcon(QStringLiteral("edit_note"));
    // Typing only touches the draft's title and the button; no other part of the form depends on
    // it, so a full refrescar is not needed.
    connect(m_titulo, &TavikTextField::textChanged, this, [this](const QString &t) {
        m_b.setTitulo(t);
        refrescarBoton();
    });
    // Submitting from the field reaches guardar even while the button has no action, so guardar
    // has to deal with an empty title itself.
    connect(m_titulo, &TavikTextField::submitted, this, [this] { guardar(); });
    col->addWidget(m_titulo);
    col->addSpacing(16);

    // Categories.
    col->addWidget(etiqueta(QStringLiteral("Categoría"), this));
    col->addSpacing(8);
    m_cats = flujo(this, QStringLiteral("editorCategorias"));
    col->addWidget(m_cats);
    col->addSpacing(16);

    // Routine: hours and days.
    m_rutina = new QWidget(this);
    m_rutina->setObjectName(QStringLiteral("editorRutina"));
    auto *rutinaCol = new QVBoxLayout(m_rutina);
    rutinaCol->setContentsMargins(0, 0, 0, 0);
    rutinaCol->setSpacing(0);
    rutinaCol->addWidget(etiqueta(QStringLiteral("Horas del día"), m_rutina));
    rutinaCol->addSpacing(8);
    m_horas = flujo(m_rutina, QStringLiteral("editorHoras"));
    rutinaCol->addWidget(m_horas);
    // The chip is created as a child of the row but not yet placed in its layout; rehacerHoras
    // puts it after the hours at the end of the constructor.
    m_agregarHora = new EditorChip(QStringLiteral("Hora"), QStringLiteral("add"), gold, m_horas);
    m_agregarHora->setObjectName(QStringLiteral("editorAgregarHora"));
    m_agregarHora->setCheckable(false);
    m_agregarHora->setMarcado(true);
    m_agregarHora->setAccessibleName(QStringLiteral("Agregar hora"));
    connect(m_agregarHora, &QAbstractButton::clicked, this, [this] { agregarHora(); });
    rutinaCol->addSpacing(16);
    rutinaCol->addWidget(etiqueta(QStringLiteral("Días"), m_rutina));
    rutinaCol->addSpacing(8);
    QWidget *diasHost = flujo(m_rutina, QStringLiteral("editorDias"));
    m_todos = new EditorChip(QStringLiteral("Todos los días"), QStringLiteral("event_repeat"), gold, diasHost);
    m_escoger = new EditorChip(QStringLiteral("Escoger"), QStringLiteral("checklist"), gold, diasHost);
    diasHost->layout()->addWidget(m_todos);
    diasHost->layout()->addWidget(m_escoger);
    connect(m_todos, &QAbstractButton::clicked, this, [this] { setTodosLosDias(true); });
    connect(m_escoger, &QAbstractButton::clicked, this, [this] { setTodosLosDias(false); });
    rutinaCol->addWidget(diasHost);
    m_filaDias = new QWidget(m_rutina);
    m_filaDias->setObjectName(QStringLiteral("editorDiaDots"));
    auto *dots = new QHBoxLayout(m_filaDias);
    dots->setContentsMargins(0, 12, 0, 0);
    dots->setSpacing(8);
    // The loop index is the draft's weekday number, 0 for Sunday, and goes to both the dot and its
    // click handler.
    for (int d = 0; d < 7; ++d) {
        auto *dot = new DiaDot(d, m_filaDias);
        connect(dot, &QAbstractButton::clicked, this, [this, d] { alternarDia(d); });
        dots->addWidget(dot);
        m_dots << dot;
    }
    dots->addStretch(1);
    rutinaCol->addWidget(m_filaDias);
    col->addWidget(m_rutina);

    // One-time entry and event: date, time and (event) lead time.
    m_momento = new QWidget(this);
    m_momento->setObjectName(QStringLiteral("editorMomento"));
    auto *momentoCol = new QVBoxLayout(m_momento);
    momentoCol->setContentsMargins(0, 0, 0, 0);
    momentoCol->setSpacing(0);
    auto *filas = new QHBoxLayout;
    filas->setSpacing(10);
    m_filaFecha = new PickRow(QStringLiteral("Fecha"), QStringLiteral("calendar_today"), m_momento);
    m_filaFecha->setObjectName(QStringLiteral("editorFecha"));
    m_filaHora = new PickRow(QStringLiteral("Hora"), QStringLiteral("schedule"), m_momento);
    m_filaHora->setObjectName(QStringLiteral("editorHora"));
    connect(m_filaFecha, &QAbstractButton::clicked, this, [this] { pickFecha(); });
    connect(m_filaHora, &QAbstractButton::clicked, this, [this] { pickHora(); });
    filas->addWidget(m_filaFecha, 1);
    filas->addWidget(m_filaHora, 1);
    momentoCol->addLayout(filas);
    m_seccionAviso = new QWidget(m_momento);
    auto *avisoCol = new QVBoxLayout(m_seccionAviso);
    avisoCol->setContentsMargins(0, 12, 0, 0);
    m_aviso = new TavikTextField(QStringLiteral("Avisar antes (minutos)"), m_seccionAviso);
    m_aviso->setObjectName(QStringLiteral("editorCampoAviso"));
    m_aviso->setLeadingIcon(QStringLiteral("notifications_outlined"));
    // A numeric keyboard where there is one; the text itself is sent as typed.
    m_aviso->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // The text is set before the connection is made: the draft already holds this value, so
    // nothing has to be written back.
    m_aviso->setText(m_b.aviso());
    connect(m_aviso, &TavikTextField::textChanged, this, [this](const QString &t) { m_b.setAviso(t); });
    connect(m_aviso, &TavikTextField::submitted, this, [this] { guardar(); });
    avisoCol->addWidget(m_aviso);
    momentoCol->addWidget(m_seccionAviso);
    col->addWidget(m_momento);
    col->addSpacing(24);

    m_guardar = new GoldButton(QStringLiteral("Guardar"), this);
    m_guardar->setObjectName(QStringLiteral("editorGuardar"));
    m_guardar->setIconName(QStringLiteral("check"));
    col->addWidget(m_guardar);

    // The hour chips must exist before refrescar chains the tab order. The category chips need no
    // call of their own, since refrescar builds them when it finds the list empty.
    rehacerHoras();
    refrescar();
}

void EditorSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The title takes the keyboard once the sheet has taken the focus.
    QTimer::singleShot(0, m_titulo, [field = m_titulo] { field->lineEdit()->setFocus(Qt::OtherFocusReason); });
}

EditorChip *EditorSheet::chipModo(Modo modo) const
{
    return m_chipsModo.value(static_cast<int>(modo));
}

EditorChip *EditorSheet::chipMolde(const QString &texto) const
{
    for (EditorChip *c : m_chipsMolde)
        if (c->etiqueta() == texto)
            return c;
    return nullptr;
}

// The category chips are matched to keys by position, so m_chipsCat has to follow the order of the
// draft's categorias(). A key that the current mode does not offer gives null.
EditorChip *EditorSheet::chipCategoria(const QString &key) const
{
    const QList<RemCat> cats = m_b.categorias();
    for (int i = 0; i < cats.size() && i < m_chipsCat.size(); ++i)
        if (cats[i].key == key)
            return m_chipsCat[i];
    return nullptr;
}

EditorChip *EditorSheet::chipHora(const QString &hhmm) const
{
    for (EditorChip *c : m_chipsHora)
        if (c->etiqueta() == hhmm)
            return c;
    return nullptr;
}

// Replaces the category chips with those of the current mode. Focus is checked before the old
// chips are hidden, because hiding the focused one makes it lose the focus; the first new chip
// then takes it, so keyboard use goes on in the same row.
void EditorSheet::rehacerCategorias()
{
    const bool teniaFoco = m_cats->isAncestorOf(QApplication::focusWidget());
    vaciar(m_cats);
    m_chipsCat.clear();
    for (const RemCat &c : m_b.categorias()) {
        auto *chip = new EditorChip(c.label, c.icon, QColor::fromRgba(c.color), m_cats);
        chip->setObjectName(QStringLiteral("editorCat_") + c.key);
        const QString key = c.key;
        connect(chip, &QAbstractButton::clicked, this, [this, key] { elegirCat(key); });
        m_cats->layout()->addWidget(chip);
        // A child created after its parent became visible starts hidden, so it is shown here,
        // before it may be given the focus.
        chip->show();
        m_chipsCat << chip;
    }
    // Remembers which set is on screen. refrescar compares it with the mode, so changing between a
    // one-time entry and an event keeps the chips, while entering or leaving routine mode rebuilds
    // them.
    m_catsRutina = m_b.modo() == Modo::rutina;
    if (teniaFoco && !m_chipsCat.isEmpty())
        m_chipsCat.first()->setFocus(Qt::OtherFocusReason);
}

// Rebuilds all the hour chips, not just the one added or removed, because the count decides
// whether the others can be removed. With 08:00 and 14:00 both chips have a cross; after 14:00
// goes, puedeQuitarHoras is false and 08:00 is drawn without one.
void EditorSheet::rehacerHoras()
{
    const bool teniaFoco = m_horas->isAncestorOf(QApplication::focusWidget());
    QLayout *layout = m_horas->layout();
    // The add chip is taken out first because vaciar deletes every widget it finds in the layout,
    // and this one is kept for the life of the sheet.
    layout->removeWidget(m_agregarHora);
    vaciar(m_horas);
    m_chipsHora.clear();
    const bool quitable = m_b.puedeQuitarHoras();
    for (const QTime &h : m_b.horas()) {
        const QString texto = horaCorta(h);
        auto *chip = new EditorChip(texto, QStringLiteral("schedule"), color(ColorRole::Gold), m_horas);
        chip->setSeleccionado(true);
        chip->setQuitable(quitable);
        chip->setAccessibleName(quitable ? QStringLiteral("Quitar ") + texto : texto);
        if (quitable) {
            chip->setToolTip(QStringLiteral("Quitar"));
            // The hour is captured by value, since the draft's list changes when quitarHora runs.
            connect(chip, &QAbstractButton::clicked, this, [this, h] { quitarHora(h); });
        } else {
            // The last hour stays: nothing to do with it.
            chip->setFocusPolicy(Qt::NoFocus);
            chip->setCursor(Qt::ArrowCursor);
        }
        layout->addWidget(chip);
        chip->show();
        m_chipsHora << chip;
    }
    // Putting it back after the loop keeps the add chip last in the row. It also survives each
    // rebuild, which makes it a steady place for the focus.
    layout->addWidget(m_agregarHora);
    if (teniaFoco)
        m_agregarHora->setFocus(Qt::OtherFocusReason);
}

// Copies the whole draft to the widgets, so it can be called after any change. The category chips
// are rebuilt before they are marked, and the tab order comes last because it needs the chips that
// are now on screen.
void EditorSheet::refrescar()
{
    const Modo modo = m_b.modo();
    const bool rutina = modo == Modo::rutina;
    for (EditorChip *c : std::as_const(m_chipsModo))
        c->setSeleccionado(c == chipModo(modo));
    m_ayuda->setText(infoDe(modo).ayuda);
    m_moldes->setVisible(rutina);

    if (m_chipsCat.isEmpty() || m_catsRutina != rutina)
        rehacerCategorias();
    const QList<RemCat> cats = m_b.categorias();
    for (int i = 0; i < m_chipsCat.size(); ++i)
        m_chipsCat[i]->setSeleccionado(cats.value(i).key == m_b.cat());

    m_rutina->setVisible(rutina);
    m_todos->setSeleccionado(m_b.todosLosDias());
    m_escoger->setSeleccionado(!m_b.todosLosDias());
    // The dots are shown only under "Escoger". Their checked state is refreshed below even while
    // they are hidden, so they are right when the row appears.
    m_filaDias->setVisible(!m_b.todosLosDias());
    for (DiaDot *d : std::as_const(m_dots))
        d->setChecked(m_b.diaElegido(d->dia()));

    m_momento->setVisible(!rutina);
    m_seccionAviso->setVisible(modo == Modo::evento);
    m_filaFecha->setTexto(m_b.fechaTexto());
    m_filaHora->setTexto(m_b.horaTexto());

    refrescarBoton();
    ordenTab();
}

void EditorSheet::ordenTab()
{
    // Tab follows the sheet from top to bottom, whatever was rebuilt last (hidden parts are
    // skipped by Qt).
    QList<QWidget *> orden;
    // A generic lambda, because the lists hold different widget types that convert to QWidget
    // pointers one by one, not as whole lists.
    auto agregar = [&orden](const auto &lista) {
        for (QWidget *w : lista)
            orden << w;
    };
    agregar(m_chipsModo);
    agregar(m_chipsMolde);
    orden << m_titulo->lineEdit();
    agregar(m_chipsCat);
    // A lone hour chip takes no focus, so it is left out of the chain.
    for (EditorChip *c : std::as_const(m_chipsHora))
        if (c->focusPolicy() != Qt::NoFocus)
            orden << c;
    orden << m_agregarHora << m_todos << m_escoger;
    agregar(m_dots);
    orden << m_filaFecha << m_filaHora << m_aviso->lineEdit() << m_guardar;
    // Each call places one widget right after the previous one, so the pairs have to be linked
    // from first to last.
    for (qsizetype i = 1; i < orden.size(); ++i)
        QWidget::setTabOrder(orden[i - 1], orden[i]);
}

void EditorSheet::refrescarBoton()
{
    // A typed title turns "Guardar" on; while saving it shows its spinner and ignores taps.
    if (m_b.puedeGuardar() != m_guardar->hasAction()) {
        if (m_b.puedeGuardar())
            m_guardar->setOnTap([this] { guardar(); });
        else
            m_guardar->clearOnTap();
    }
    m_guardar->setBusy(m_guardando);
}

void EditorSheet::elegirModo(Modo modo)
{
    m_b.elegirModo(modo);
    refrescar();
}

void EditorSheet::elegirCat(const QString &key)
{
    m_b.elegirCat(key);
    refrescar();
}

// The draft decides whether the template's title applies, since a typed one is kept. The field is
// rewritten only when it differs from the result.
void EditorSheet::aplicarMolde(const Molde &molde)
{
    m_b.aplicarMolde(molde);
    if (m_titulo->text() != m_b.titulo())
        m_titulo->setText(m_b.titulo());
    rehacerHoras();
    refrescar();
}

// The picker answers through a callback, by which time the sheet may be gone; the QPointer is null
// then and the answer is ignored. An invalid time changes nothing, and neither does an hour
// already listed, for which the draft returns false.
void EditorSheet::agregarHora()
{
    QPointer<EditorSheet> self(this);
    TimePicker::open(this, QTime(8, 0), [self](const QTime &t) {
        if (!self || !t.isValid())
            return;
        if (self->m_b.agregarHora(t)) {
            self->rehacerHoras();
            self->refrescar();
        }
    });
}

// The draft refuses to remove the last hour, so the chips are rebuilt only after a real removal.
void EditorSheet::quitarHora(const QTime &hora)
{
    if (!m_b.quitarHora(hora))
        return;
    rehacerHoras();
    refrescar();
}

void EditorSheet::setTodosLosDias(bool todos)
{
    m_b.setTodosLosDias(todos);
    refrescar();
}

void EditorSheet::alternarDia(int dia)
{
    m_b.alternarDia(dia);
    refrescar();
}

// Yesterday is the first day offered, so a date picked here can still lie in the past; that is
// checked when saving, not in this method.
void EditorSheet::pickFecha()
{
    const QDateTime ahora = Clock::current().now();
    DatePickerOptions o;
    o.first = Borrador::primerDia(ahora);
    o.last = Borrador::ultimoDia(ahora);
    o.initial = m_b.fecha();
    o.today = ahora.date();
    QPointer<EditorSheet> self(this);
    DatePicker::open(this, o, [self](const QDate &d) {
        if (!self || !d.isValid())
            return;
        self->m_b.ponerFecha(d);
        self->refrescar();
    });
}

void EditorSheet::pickHora()
{
    QPointer<EditorSheet> self(this);
    TimePicker::open(this, m_b.hora(), [self](const QTime &t) {
        if (!self || !t.isValid())
            return;
        self->m_b.ponerHora(t);
        self->refrescar();
    });
}

// Reached from the button and from submitting either text field, so the checks here cannot rely on
// the button's state. The draft is compared with the clock at this moment, not at opening: a time
// that was ahead when the sheet opened may have passed since.
void EditorSheet::guardar()
{
    if (m_guardando)
        return;
    const Resultado r = m_b.guardar(Clock::current().now());
    if (r.paso == Paso::nada)
        return;
    if (r.paso == Paso::pasado) {
        Notice::post(this, kPasado, NoticeKind::Error);
        return;
    }
    if (!m_ctx.controller) {
        Notice::post(this, kNoGuardo, NoticeKind::Error);
        return;
    }
    // Set before the request goes out, so that a second tap or submit returns early and the reply
    // always finds the flag on.
    m_guardando = true;
    refrescar();
    // The request is present here, because the two outcomes that carry none have already returned.
    const Peticion &p = *r.peticion;
    m_ctx.controller->createReminder(p.atS, p.tipo, p.titulo, p.opciones, this, [this](bool ok) {
        // Dismissed meanwhile: the reminder may exist on the service; nothing to show here.
        BottomSheet *sheet = BottomSheet::of(this);
        if (!sheet || !sheet->isOpen())
            return;
        if (ok) {
            sheet->finish(true);
            return;
        }
        // Only a failure clears the flag. The fields keep their contents, so the owner can try
        // again; after a success it stays set and nothing more can be posted while the sheet
        // closes.
        m_guardando = false;
        refrescar();
        Notice::post(this, kNoGuardo, NoticeKind::Error);
    });
}

}  // namespace rem_edit

// Without an anchor no sheet is opened and `listo` gets false before this function returns;
// otherwise it is called later, when the sheet closes. An empty `listo` is allowed in both cases.
void abrirEditorRecordatorio(AppContext &context, QWidget *anchor, std::function<void(bool guardado)> listo)
{
    if (!anchor) {
        if (listo)
            listo(false);
        return;
    }
    BottomSheetOptions options;
    options.maxWidth = rem_edit::kSheetMaxWidth;
    BottomSheet *sheet = BottomSheet::open(anchor, new rem_edit::EditorSheet(context), options);
    QObject::connect(sheet, &BottomSheet::closed, sheet, [listo = std::move(listo)](const QVariant &r) {
        if (listo)
            listo(r.isValid() && r.toBool());
    });
}

}  // namespace tavik
