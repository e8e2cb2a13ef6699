#include "screens/planner/reminder_editor.h"

#include "app_context.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "utils/hora_corta.h"
#include "utils/local_datetime.h"
#include "widgets/bottom_sheet.h"
#include "widgets/date_picker.h"
#include "widgets/flow_layout.h"
#include "widgets/gold_button.h"
#include "widgets/icon_label.h"
#include "widgets/notice.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"
#include "widgets/time_picker.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavik {

namespace rem_edit {

namespace {

const QString kPasado = QStringLiteral("Esa fecha y hora ya pasaron. Elige una futura.");
const QString kNoGuardo = QStringLiteral("No se pudo guardar. ¿Tavik conectado al server?");
constexpr int kSheetMaxWidth = 560;

bool antes(const QTime &a, const QTime &b)
{
    return compararHoras(a, b) < 0;
}

}  // namespace

// ---- Tables ------------------------------------------------------------------------------------

const QList<ModoInfo> &modos()
{
    static const QList<ModoInfo> tabla{
        {Modo::unaVez, QStringLiteral("Una vez"), QStringLiteral("notifications_active"),
         QStringLiteral("Suena una vez, a la hora exacta."), QStringLiteral("recordatorio")},
        {Modo::rutina, QStringLiteral("Rutina"), QStringLiteral("repeat"),
         QStringLiteral("Se repite: despertarse, la medicina, el gimnasio."), QStringLiteral("alarma")},
        {Modo::evento, QStringLiteral("Evento"), QStringLiteral("event"),
         QStringLiteral("Algo con fecha; Tavik avisa ANTES."), QStringLiteral("suceso")},
    };
    return tabla;
}

const ModoInfo &infoDe(Modo modo)
{
    return modos().at(static_cast<int>(modo));
}

const QList<Molde> &moldes()
{
    static const QList<Molde> tabla{
        {QStringLiteral("Despertar"), QStringLiteral("Despertar"), QStringLiteral("despertar"), {QTime(7, 0)}},
        {QStringLiteral("Medicina"), QStringLiteral("Tomar la medicina"), QStringLiteral("medicina"),
         {QTime(8, 0), QTime(14, 0), QTime(20, 0)}},
        {QStringLiteral("Comida"), QStringLiteral("Almorzar"), QStringLiteral("comida"), {QTime(12, 30)}},
        {QStringLiteral("Ejercicio"), QStringLiteral("Ejercicio"), QStringLiteral("ejercicio"), {QTime(18, 0)}},
    };
    return tabla;
}

QColor colorCat(const QString &key)
{
    return QColor::fromRgba(RemCat::de(key).color);
}

// ---- The fields --------------------------------------------------------------------------------

Borrador::Borrador(const QDateTime &ahora, qint64 avisoMin)
{
    const QDateTime local = ahora.toLocalTime();
    m_fecha = local.addSecs(3600).date();
    m_hora = QTime((local.time().hour() + 1) % 24, 0);
    m_horas = {QTime(7, 0)};
    m_aviso = QString::number(avisoMin);
}

void Borrador::elegirModo(Modo modo)
{
    m_modo = modo;
    const QList<RemCat> ofrecidas = categorias();
    const bool ofrecida = std::any_of(ofrecidas.begin(), ofrecidas.end(),
                                      [this](const RemCat &c) { return c.key == m_cat; });
    if (!ofrecida)
        m_cat = QStringLiteral("general");
}

void Borrador::aplicarMolde(const Molde &molde)
{
    m_modo = Modo::rutina;
    if (m_titulo.trimmed().isEmpty())
        m_titulo = molde.titulo;
    m_cat = molde.cat;
    m_horas.clear();
    for (const QTime &h : molde.horas)
        agregarHora(h);
    m_todos = true;
    m_dias.clear();
}

bool Borrador::agregarHora(const QTime &hora)
{
    if (!hora.isValid())
        return false;
    const QTime h(hora.hour(), hora.minute());
    if (m_horas.contains(h))
        return false;
    m_horas.insert(std::upper_bound(m_horas.begin(), m_horas.end(), h, antes), h);
    return true;
}

bool Borrador::quitarHora(const QTime &hora)
{
    if (!puedeQuitarHoras())
        return false;
    return m_horas.removeOne(QTime(hora.hour(), hora.minute()));
}

void Borrador::alternarDia(int dia)
{
    if (dia < 0 || dia > 6)
        return;
    if (!m_dias.erase(dia))
        m_dias.insert(dia);
}

void Borrador::ponerFecha(const QDate &fecha)
{
    if (fecha.isValid())
        m_fecha = fecha;
}

void Borrador::ponerHora(const QTime &hora)
{
    if (hora.isValid())
        m_hora = QTime(hora.hour(), hora.minute());
}

QList<RemCat> Borrador::categorias() const
{
    return RemCat::para(m_modo == Modo::rutina);
}

QDateTime Borrador::cuando() const
{
    QDateTime t(m_fecha, m_hora);
    if (!t.isValid()) {
        // A time the clocks skip that day: the time they show instead.
        if (const auto corrida = leerFechaHoraLocal(m_fecha.toString(Qt::ISODate) + QLatin1Char('T') + horaCorta(m_hora)))
            t = *corrida;
    }
    return t;
}

QString Borrador::horasCsv() const
{
    QStringList partes;
    for (const QTime &h : m_horas)
        partes << horaCorta(h);
    return partes.join(QLatin1Char(','));
}

QString Borrador::fechaTexto() const
{
    return QStringLiteral("%1/%2/%3").arg(m_fecha.day()).arg(m_fecha.month()).arg(m_fecha.year());
}

QString Borrador::horaTexto() const
{
    return TimePicker::text(m_hora);
}

Resultado Borrador::guardar(const QDateTime &ahora) const
{
    const QString titulo = m_titulo.trimmed();
    if (titulo.isEmpty())
        return {};
    const bool rutina = m_modo == Modo::rutina;
    if (rutina) {
        if (m_horas.isEmpty() || (!m_todos && m_dias.empty()))
            return {};
    } else if (cuando() < ahora) {
        return {Paso::pasado, std::nullopt};
    }
    Peticion p;
    p.tipo = infoDe(m_modo).tipo;
    p.titulo = titulo;
    p.atS = rutina ? 0 : cuando().toSecsSinceEpoch();
    p.opciones.cat = m_cat;
    if (rutina) {
        p.opciones.recurrencia = m_todos ? QStringLiteral("diaria") : QStringLiteral("semanal");
        if (!m_todos) {
            QStringList d;
            for (int dia : m_dias)
                d << QString::number(dia);
            p.opciones.dias = d.join(QLatin1Char(','));
        }
        p.opciones.horas = horasCsv();
    }
    if (m_modo == Modo::evento)
        p.opciones.leads = m_aviso.trimmed();
    return {Paso::enviar, p};
}

// ---- Pieces of the sheet -----------------------------------------------------------------------

namespace {

constexpr int kChipHeight = 34;
constexpr IconLabelMetrics kChipLine{.padX = 12, .iconSize = 15, .gap = 6};
constexpr int kCross = 14;     // the removable chip's trailing cross
constexpr int kCrossGap = 4;
constexpr qreal kChipRadius = 10;

bool esClic(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

const QStringList &nombresDias()
{
    static const QStringList n{QStringLiteral("Domingo"), QStringLiteral("Lunes"),   QStringLiteral("Martes"),
                               QStringLiteral("Miércoles"), QStringLiteral("Jueves"), QStringLiteral("Viernes"),
                               QStringLiteral("Sábado")};
    return n;
}

const QStringList &letrasDias()
{
    static const QStringList l{QStringLiteral("D"), QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("X"),
                               QStringLiteral("J"), QStringLiteral("V"), QStringLiteral("S")};
    return l;
}

StyledLabel *etiqueta(const QString &texto, QWidget *parent)
{
    return new StyledLabel(
        texto, textStyle(TextRole::BodySmall).withSize(12).withWeight(600).withColor(color(ColorRole::TextMuted)),
        parent);
}

QWidget *flujo(QWidget *parent, const QString &nombre)
{
    auto *w = new QWidget(parent);
    w->setObjectName(nombre);
    auto *f = new FlowLayout(w, 8, 8);
    f->setContentsMargins(0, 0, 0, 0);
    return w;
}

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

EditorChip::EditorChip(const QString &etiquetaTexto, const QString &icono, const QColor &acento, QWidget *parent)
    : QAbstractButton(parent), m_etiqueta(etiquetaTexto), m_icono(icono), m_acento(acento)
{
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(textStyle(TextRole::ChipLabel).withSize(12).withWeight(700).font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(kChipHeight);
    setText(etiquetaTexto);
    setAccessibleName(etiquetaTexto);
}

void EditorChip::setMarcado(bool on)
{
    m_marcado = on;
    update();
}

void EditorChip::setQuitable(bool on)
{
    m_quitable = on;
    updateGeometry();
    update();
}

QColor EditorChip::rellenoColor() const
{
    return seleccionado() ? withOpacity(m_acento, 0.16) : QColor(Qt::transparent);
}

QColor EditorChip::bordeColor() const
{
    return seleccionado() ? withOpacity(m_acento, 0.5) : color(ColorRole::Hairline);
}

QColor EditorChip::contenidoColor() const
{
    return seleccionado() || m_marcado ? m_acento : color(ColorRole::TextMuted);
}

QSize EditorChip::sizeHint() const
{
    const qreal w = iconLabelWidth(font(), m_etiqueta, m_icono, kChipLine) + (m_quitable ? kCross + kCrossGap : 0);
    return QSize(int(std::ceil(w)), kChipHeight);
}

void EditorChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.6);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(bordeColor(), 1));
    p.setBrush(rellenoColor());
    p.drawRoundedRect(box, kChipRadius, kChipRadius);
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.05));
        p.drawRoundedRect(box, kChipRadius, kChipRadius);
    }
    const QColor c = contenidoColor();
    const int trail = m_quitable ? kCross + kCrossGap : 0;
    paintIconLabel(p, QSize(width() - trail, height()), font(), m_etiqueta, m_icono, c, kChipLine);
    if (m_quitable) {
        const qreal x = width() - kChipLine.padX - kCross + 2;
        paintIcon(p, QRectF(x, (height() - kCross) / 2.0, kCross, kCross), QStringLiteral("close"), c);
    }
}

void EditorChip::keyPressEvent(QKeyEvent *event)
{
    if (esClic(event) || (m_quitable && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace))) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

DiaDot::DiaDot(int dia, QWidget *parent) : QAbstractButton(parent), m_dia(dia)
{
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(36, 36);
    setText(letrasDias().value(dia));
    setAccessibleName(nombresDias().value(dia));
    setFont(textStyle(TextRole::ChipLabel).withSize(13).withWeight(700).font());
}

void DiaDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor letra = color(ColorRole::TextMuted);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::Gold));
        p.drawEllipse(circle);
        letra = color(ColorRole::InkOnGold);
    } else {
        p.setPen(QPen(color(ColorRole::Hairline), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    }
    if (underMouse() || isDown() || hasFocus()) {
        p.setPen(hasFocus() ? QPen(color(ColorRole::TextPrimary, 0.7), 1.5) : Qt::NoPen);
        p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.05));
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p.setFont(font());
    p.setPen(letra);
    p.drawText(rect(), Qt::AlignCenter, text());
}

void DiaDot::keyPressEvent(QKeyEvent *event)
{
    if (esClic(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

PickRow::PickRow(const QString &nombre, const QString &icono, QWidget *parent)
    : QAbstractButton(parent), m_nombre(nombre), m_icono(icono)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(textStyle(TextRole::BodyMedium).withWeight(600).font());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(48);
    setAccessibleName(nombre);
}

void PickRow::setTexto(const QString &texto)
{
    setText(texto);
    setAccessibleName(m_nombre + QStringLiteral(": ") + texto);
    updateGeometry();
    update();
}

QSize PickRow::sizeHint() const
{
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(14 + 18 + 10 + fm.horizontalAdvance(text()) + 14)), 48);
}

QSize PickRow::minimumSizeHint() const
{
    return QSize(120, 48);
}

void PickRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool foco = hasFocus();
    p.setPen(QPen(foco ? color(ColorRole::Gold) : color(ColorRole::Hairline), foco ? 1.5 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 14, 14);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.04));
        p.drawRoundedRect(box, 14, 14);
    }
    paintIcon(p, QRectF(14, (height() - 18) / 2.0, 18, 18), m_icono, color(ColorRole::Gold));
    const QFontMetricsF fm(font());
    const qreal x = 14 + 18 + 10;
    p.setFont(font());
    p.setPen(color(ColorRole::TextPrimary));
    p.drawText(QPointF(x, (height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent()),
               fm.elidedText(text(), Qt::ElideRight, width() - x - 14));
}

void PickRow::keyPressEvent(QKeyEvent *event)
{
    if (esClic(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---- The sheet ---------------------------------------------------------------------------------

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
        chip->setMarcado(true);
        chip->setCheckable(false);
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
    connect(m_titulo, &TavikTextField::textChanged, this, [this](const QString &t) {
        m_b.setTitulo(t);
        refrescarBoton();
    });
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
        chip->show();
        m_chipsCat << chip;
    }
    m_catsRutina = m_b.modo() == Modo::rutina;
    if (teniaFoco && !m_chipsCat.isEmpty())
        m_chipsCat.first()->setFocus(Qt::OtherFocusReason);
}

void EditorSheet::rehacerHoras()
{
    const bool teniaFoco = m_horas->isAncestorOf(QApplication::focusWidget());
    QLayout *layout = m_horas->layout();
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
    layout->addWidget(m_agregarHora);
    if (teniaFoco)
        m_agregarHora->setFocus(Qt::OtherFocusReason);
}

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
    auto agregar = [&orden](const auto &lista) {
        for (QWidget *w : lista)
            orden << w;
    };
    agregar(m_chipsModo);
    agregar(m_chipsMolde);
    orden << m_titulo->lineEdit();
    agregar(m_chipsCat);
    for (EditorChip *c : std::as_const(m_chipsHora))
        if (c->focusPolicy() != Qt::NoFocus)
            orden << c;
    orden << m_agregarHora << m_todos << m_escoger;
    agregar(m_dots);
    orden << m_filaFecha << m_filaHora << m_aviso->lineEdit() << m_guardar;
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

void EditorSheet::aplicarMolde(const Molde &molde)
{
    m_b.aplicarMolde(molde);
    if (m_titulo->text() != m_b.titulo())
        m_titulo->setText(m_b.titulo());
    rehacerHoras();
    refrescar();
}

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
    m_guardando = true;
    refrescar();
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
        m_guardando = false;
        refrescar();
        Notice::post(this, kNoGuardo, NoticeKind::Error);
    });
}

}  // namespace rem_edit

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
