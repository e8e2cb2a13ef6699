#include "screens/panels/panel_borrar.h"

#include "screens/panels/organizar_comun.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/pill.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_check_box.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tavik {

namespace {
int g_cierreMs = 900;
}

namespace panel_borrar_vista {

QString titulo(const QString &etiqueta)
{
    return etiqueta.isEmpty() ? QStringLiteral("¿Cuál borro?") : etiqueta;
}

QString botonBorrar(int elegidos)
{
    return elegidos <= 0 ? QStringLiteral("Borrar") : QStringLiteral("Borrar ") + QString::number(elegidos);
}

QString botonTodos(int vivas)
{
    return QStringLiteral("Borrar todos (") + QString::number(vivas) + QLatin1Char(')');
}

QString icono(const QString &dom)
{
    if (dom == QLatin1String("fin"))
        return QStringLiteral("payments");
    if (dom == QLatin1String("correo"))
        return QStringLiteral("mark_email_unread");
    return QStringLiteral("event");
}

}  // namespace panel_borrar_vista

namespace panel_borrar_detalle {

// A label that can be struck through.
class Tachable : public StyledLabel {
public:
    using StyledLabel::StyledLabel;
    void setTachado(bool tachado)
    {
        m_tachado = tachado;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        StyledLabel::paintEvent(event);
        if (!m_tachado)
            return;
        QPainter p(this);
        const QStringList lines = displayedLines();
        const QFontMetricsF fm(textStyle().font());
        const qreal w = std::min<qreal>(width(), fm.horizontalAdvance(lines.value(0)));
        p.setPen(QPen(color(), 1.2));
        const qreal y = height() / 2.0 + 0.5;
        p.drawLine(QPointF(0, y), QPointF(w, y));
    }

private:
    bool m_tachado = false;
};

// One option: check box, domain icon, label and when, and the "Borrado" pill once deleted.
class Fila : public QWidget {
public:
    Fila(const OpcionBorrar &op, QWidget *parent)
        : QWidget(parent)
        , m_id(op.id)
        , m_iconName(panel_borrar_vista::icono(op.dom))
    {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 12, 8);
        row->setSpacing(12);
        m_check = new TavikCheckBox(this);
        m_check->setAccessibleName(op.label.isEmpty() ? op.id : op.label);
        m_check->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(m_check, 0, Qt::AlignVCenter);
        row->addWidget(new IconView(m_iconName, 22, color(ColorRole::Gold), this), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_label = new Tachable(op.label, TextRole::TitleMedium, this);
        m_label->setColor(color(ColorRole::TextPrimary));
        auto *cuando = new StyledLabel(op.cuando, TextRole::BodySmall, this);
        cuando->setColor(color(ColorRole::TextMuted));
        cuando->setVisible(!op.cuando.isEmpty());
        texts->addWidget(m_label);
        texts->addWidget(cuando);
        row->addLayout(texts, 1);
        m_pill = new Pill(QStringLiteral("Borrado"), color(ColorRole::TextSecondary), {}, this);
        m_pill->setVisible(false);
        row->addWidget(m_pill, 0, Qt::AlignVCenter);
        // Every way the box changes (a tap, Space, an assistive technology's toggle) asks the
        // panel; the state comes from the panel, which sets the box back without signals.
        QObject::connect(m_check, &QAbstractButton::toggled, this, [this]() {
            if (onToggle)
                onToggle();
        });
    }

    void setEstado(bool elegida, bool borrada)
    {
        m_elegida = elegida;
        m_borrada = borrada;
        const QSignalBlocker block(m_check);
        m_check->setChecked(borrada || elegida);
        m_check->setEnabled(!borrada);
        m_label->setTachado(borrada);
        m_label->setColor(borrada ? color(ColorRole::TextMuted) : color(ColorRole::TextPrimary));
        m_pill->setVisible(borrada);
        setCursor(borrada ? Qt::ArrowCursor : Qt::PointingHandCursor);
        update();
    }
    bool borrada() const { return m_borrada; }
    bool marcada() const { return m_check->isChecked(); }
    const QString &iconName() const { return m_iconName; }

    std::function<void()> onToggle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_elegida || m_borrada)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::Gold, 0.14));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && !m_borrada && onToggle)
            onToggle();
    }

private:
    QString m_id;
    QString m_iconName;
    TavikCheckBox *m_check;
    Tachable *m_label;
    Pill *m_pill;
    bool m_elegida = false;
    bool m_borrada = false;
};

}  // namespace panel_borrar_detalle

using organizar_comun::BotonContorno;
using panel_borrar_detalle::Fila;

void PanelBorrar::setCierreMs(int ms)
{
    g_cierreMs = ms < 0 ? 900 : ms;
}

PanelBorrar::PanelBorrar(AppContext &context, const QString &etiqueta, const QList<OpcionBorrar> &opciones,
                         QWidget *parent)
    : PanelFlotante(context, QStringLiteral("Elegir qué borrar"), parent)
{
    auto *body = cuerpo();
    const organizar_comun::Cabecera cabecera = ponerCabecera(QStringLiteral("delete"), true, true);
    m_titulo = cabecera.titulo;
    cabecera.subtitulo->setText(QStringLiteral("Marca los que quieres borrar"));
    m_cerrar = cabecera.cerrar;
    m_filasLayout = ponerLista();
    m_contenido = m_filasLayout->parentWidget();

    m_errorLabel = new StyledLabel(QString(), TextRole::BodyMedium);
    m_errorLabel->setColor(color(ColorRole::Error));
    m_errorLabel->setWrap(true);
    m_errorLabel->setVisible(false);
    body->addWidget(m_errorLabel);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_borrar = new GoldButton(QStringLiteral("Borrar"));
    m_borrar->setIconName(QStringLiteral("delete"));
    m_todos = new BotonContorno(QStringLiteral("Borrar todos (0)"), QStringLiteral("done_all"));
    actions->addWidget(m_borrar, 1);
    actions->addWidget(m_todos, 1);
    body->addLayout(actions);

    connect(m_todos, &QAbstractButton::clicked, this, [this]() { borrarTodos(); });
    if (m_context.panel) {
        connect(m_context.panel, &PanelController::changed, this, [this]() {
            PanelController *panel = m_context.panel;
            if (panel && panel->tipo() == PanelTipo::borrar
                && (panel->opciones() != m_opciones || panel->etiqueta() != m_etiqueta))
                setDatos(panel->etiqueta(), panel->opciones());
        });
    }

    m_etiqueta = etiqueta;
    m_opciones = opciones;
    reconstruirFilas();
    setTabOrder(this, m_cerrar);
}

void PanelBorrar::setDatos(const QString &etiqueta, const QList<OpcionBorrar> &opciones)
{
    ++m_lista;
    m_etiqueta = etiqueta;
    m_opciones = opciones;
    // Ticks start over; deleted marks stay for the ids still listed.
    m_elegidos.clear();
    QSet<QString> ids;
    for (const OpcionBorrar &o : opciones)
        ids.insert(o.id);
    m_borrados.intersect(ids);
    reconstruirFilas();
}

QStringList PanelBorrar::vivas() const
{
    QStringList out;
    for (const OpcionBorrar &o : m_opciones)
        if (!m_borrados.contains(o.id) && !out.contains(o.id))
            out.append(o.id);
    return out;
}

void PanelBorrar::alternar(const QString &id)
{
    if (m_borrados.contains(id))
        return;
    if (m_elegidos.contains(id))
        m_elegidos.removeAll(id);
    else
        m_elegidos.append(id);
    refrescar();
}

void PanelBorrar::borrarElegidos()
{
    borrar(m_elegidos);
}

void PanelBorrar::borrarTodos()
{
    borrar(vivas());
}

void PanelBorrar::borrar(const QStringList &ids)
{
    if (ids.isEmpty() || m_borrando)
        return;
    m_borrando = true;
    m_error.clear();
    refrescar();
    TavikController *controller = m_context.controller;
    auto fin = [this, ids](const QString &error) {
        m_borrando = false;
        m_error = error;
        if (error.isEmpty()) {
            for (const QString &id : ids) {
                m_borrados.insert(id);
                m_elegidos.removeAll(id);
            }
        }
        refrescar();
        emit borrado(error);
        if (error.isEmpty() && vivas().isEmpty()) {
            const int lista = m_lista;
            QPointer<PanelController> panel(m_context.panel);
            QTimer::singleShot(g_cierreMs, this, [this, lista, panel]() {
                // A newer list, or one that still has live items, stays.
                if (lista != m_lista || !vivas().isEmpty() || !panel || panel->tipo() != PanelTipo::borrar)
                    return;
                panel->cerrar();
            });
        }
    };
    if (!controller) {
        QTimer::singleShot(0, this, [fin]() { fin(QStringLiteral("No hay Tavik conectado.")); });
        return;
    }
    controller->borrarElegidos(ids, this, fin);
}

void PanelBorrar::reconstruirFilas()
{
    for (Fila *fila : std::as_const(m_filas))
        delete fila;
    m_filas.clear();
    for (int i = 0; i < m_opciones.size(); ++i) {
        auto *fila = new Fila(m_opciones.at(i), m_contenido);
        const QString id = m_opciones.at(i).id;
        fila->onToggle = [this, id]() { alternar(id); };
        m_filasLayout->insertWidget(i, fila);
        m_filas << fila;
    }
    // Keyboard order: close, the rows' boxes, then the two buttons.
    QWidget *previo = m_cerrar;
    for (Fila *fila : std::as_const(m_filas)) {
        if (auto *box = fila->findChild<TavikCheckBox *>()) {
            setTabOrder(previo, box);
            previo = box;
        }
    }
    setTabOrder(previo, m_borrar);
    setTabOrder(m_borrar, m_todos);
    refrescar();
}

void PanelBorrar::refrescar()
{
    m_titulo->setText(panel_borrar_vista::titulo(m_etiqueta));
    for (int i = 0; i < m_filas.size(); ++i) {
        const QString &id = m_opciones.at(i).id;
        m_filas.at(i)->setEstado(m_elegidos.contains(id), m_borrados.contains(id));
    }
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    const int n = int(m_elegidos.size());
    m_borrar->setLabel(panel_borrar_vista::botonBorrar(n));
    m_borrar->setAccessibleName(panel_borrar_vista::botonBorrar(n));
    if (n > 0 && !m_borrando)
        m_borrar->setOnTap([this]() { borrarElegidos(); });
    else
        m_borrar->clearOnTap();
    const int v = int(vivas().size());
    m_todos->setLabel(panel_borrar_vista::botonTodos(v));
    m_todos->setEnabled(v > 0 && !m_borrando);
}

QString PanelBorrar::tituloMostrado() const
{
    return m_titulo->text();
}

QString PanelBorrar::errorMostrado() const
{
    return m_errorLabel->isHidden() ? QString() : m_errorLabel->text();
}

QList<QWidget *> PanelBorrar::filas() const
{
    QList<QWidget *> out;
    for (Fila *f : m_filas)
        out << f;
    return out;
}

bool PanelBorrar::filaBorrada(int i) const
{
    return i >= 0 && i < m_filas.size() && m_filas.at(i)->borrada();
}

bool PanelBorrar::filaMarcada(int i) const
{
    return i >= 0 && i < m_filas.size() && m_filas.at(i)->marcada();
}

QString PanelBorrar::iconoDeFila(int i) const
{
    return i >= 0 && i < m_filas.size() ? m_filas.at(i)->iconName() : QString();
}

QAbstractButton *PanelBorrar::botonBorrar() const
{
    return m_borrar;
}

QAbstractButton *PanelBorrar::botonTodos() const
{
    return m_todos;
}

QAbstractButton *PanelBorrar::botonCerrar() const
{
    return m_cerrar;
}

}  // namespace tavik
