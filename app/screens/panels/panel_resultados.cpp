#include "screens/panels/panel_resultados.h"

#include "screens/panels/organizar_comun.h"
#include "screens/panels/resultados_vista.h"
#include "services/panels/panel_controller.h"
#include "services/workspace/workspace_canal.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/pill.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantMap>

namespace tavik {

namespace panel_resultados_detalle {

// One entry: kind icon, name and holding folder, the opened mark and the outside pill. Tinted
// gold while selected.
class Fila : public QWidget {
public:
    Fila(const WsFile &entrada, QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(entrada.name());
        setAccessibleDescription(resultados_vista::carpetaDe(entrada.path));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        auto *icon = new IconView(resultados_vista::icono(resultados_vista::tipoDe(entrada)), 22,
                                  color(ColorRole::Gold), this);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_nombre = new StyledLabel(entrada.name(), TextRole::TitleMedium, this);
        m_nombre->setColor(color(ColorRole::TextPrimary));
        auto *carpeta = new StyledLabel(resultados_vista::carpetaDe(entrada.path), TextRole::BodySmall, this);
        carpeta->setColor(color(ColorRole::TextMuted));
        texts->addWidget(m_nombre);
        texts->addWidget(carpeta);
        row->addLayout(texts, 1);
        m_check = new IconView(QStringLiteral("check_circle"), 18, color(ColorRole::Success), this);
        m_check->setAccessibleName(QStringLiteral("Abierto"));
        m_check->setVisible(false);
        row->addWidget(m_check, 0, Qt::AlignVCenter);
        if (!entrada.insideWorkspace) {
            m_fuera = new Pill(QStringLiteral("fuera de Tavik"), color(ColorRole::TextSecondary), {}, this);
            row->addWidget(m_fuera, 0, Qt::AlignVCenter);
        }
    }

    void setEstado(bool seleccionada, bool abierta)
    {
        m_seleccionada = seleccionada;
        m_check->setVisible(abierta);
        update();
    }
    bool seleccionada() const { return m_seleccionada; }
    bool marcada() const { return !m_check->isHidden(); }
    bool tienePill() const { return m_fuera != nullptr; }

    std::function<void()> onSelect;
    std::function<void()> onOpen;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Qt::transparent;
        if (m_seleccionada)
            fill = color(ColorRole::Gold, 0.14);
        else if (underMouse())
            fill = color(ColorRole::Hairline);
        if (fill.alpha() == 0)
            return;
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onSelect)
            onSelect();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (onSelect)
            onSelect();
        if (onOpen)
            onOpen();
    }

private:
    StyledLabel *m_nombre;
    IconView *m_check;
    Pill *m_fuera = nullptr;
    bool m_seleccionada = false;
};

}  // namespace panel_resultados_detalle

using organizar_comun::BotonContorno;
using panel_resultados_detalle::Fila;

PanelResultados::PanelResultados(AppContext &context, const QList<WsFile> &resultados, const QString &consulta,
                                 QWidget *parent)
    : PanelFlotante(context, QStringLiteral("Resultados"), parent)
    , m_resultados(resultados)
    , m_consulta(consulta)
{
    auto *body = cuerpo();
    const organizar_comun::Cabecera cabecera = ponerCabecera(QStringLiteral("search"), true, true);
    m_titulo = cabecera.titulo;
    m_subtitulo = cabecera.subtitulo;
    m_cerrar = cabecera.cerrar;
    m_listaLayout = ponerLista();
    m_lista = m_listaLayout->parentWidget();

    // Actions
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_abrir = new GoldButton(QStringLiteral("Abrir"));
    m_abrir->setIconName(QStringLiteral("open_in_new"));
    m_abrirCarpeta = new BotonContorno(QStringLiteral("Abrir carpeta"), QStringLiteral("folder_open"), nullptr);
    actions->addWidget(m_abrir, 1);
    actions->addWidget(m_abrirCarpeta, 1);
    body->addLayout(actions);

    connect(m_abrirCarpeta, &QAbstractButton::clicked, this, [this]() { abrirCarpeta(); });

    if (m_context.panel) {
        connect(m_context.panel, &PanelController::changed, this, [this]() {
            PanelController *panel = m_context.panel;
            if (panel && panel->tipo() == PanelTipo::resultados
                && (panel->resultados() != m_resultados || panel->consulta() != m_consulta))
                setDatos(panel->resultados(), panel->consulta());
        });
    }

    setDatos(resultados, consulta);
    setTabOrder(this, m_cerrar);
    setTabOrder(m_cerrar, m_abrir);
    setTabOrder(m_abrir, m_abrirCarpeta);
}

void PanelResultados::setDatos(const QList<WsFile> &resultados, const QString &consulta)
{
    m_resultados = resultados;
    m_consulta = consulta;
    m_seleccion = resultados_vista::seleccionTras(m_seleccion, int(m_resultados.size()));
    m_titulo->setText(resultados_vista::titulo(m_resultados));
    m_subtitulo->setText(resultados_vista::subtitulo(m_consulta));
    const bool hay = !m_resultados.isEmpty();
    if (hay)
        m_abrir->setOnTap([this]() { abrir(); });
    else
        m_abrir->clearOnTap();
    m_abrirCarpeta->setEnabled(hay);
    reconstruirFilas();
}

void PanelResultados::reconstruirFilas()
{
    for (Fila *fila : std::as_const(m_filas))
        delete fila;
    m_filas.clear();
    for (int i = 0; i < m_resultados.size(); ++i) {
        auto *fila = new Fila(m_resultados.at(i), m_lista);
        fila->onSelect = [this, i]() { seleccionar(i); };
        fila->onOpen = [this]() { abrir(); };
        m_listaLayout->insertWidget(i, fila);
        m_filas << fila;
    }
    refrescarFilas();
}

void PanelResultados::refrescarFilas()
{
    for (int i = 0; i < m_filas.size(); ++i)
        m_filas.at(i)->setEstado(i == m_seleccion, m_abiertos.contains(m_resultados.at(i).path));
}

void PanelResultados::seleccionar(int indice)
{
    if (indice < 0 || indice >= m_resultados.size())
        return;
    m_seleccion = indice;
    refrescarFilas();
    if (auto *scroll = qobject_cast<QScrollArea *>(m_lista->parentWidget() ? m_lista->parentWidget()->parentWidget() : nullptr))
        scroll->ensureWidgetVisible(m_filas.at(indice), 0, 4);
}

void PanelResultados::abrir()
{
    if (m_seleccion < 0 || m_seleccion >= m_resultados.size())
        return;
    ejecutar(QStringLiteral("openPath"), m_resultados.at(m_seleccion).path, true);
}

void PanelResultados::abrirCarpeta()
{
    if (m_seleccion < 0 || m_seleccion >= m_resultados.size())
        return;
    ejecutar(QStringLiteral("reveal"), m_resultados.at(m_seleccion).path, false);
}

void PanelResultados::ejecutar(const QString &metodo, const QString &path, bool marcar)
{
    const CanalWorkspace canal(m_context.channels);
    canal.invocarCanal(metodo, QVariantMap{{QStringLiteral("path"), path}}, this,
                       [this, metodo, path, marcar](const std::optional<QVariant> &) {
                           // Whatever the host answered: a failed open is marked all the same.
                           if (marcar) {
                               m_abiertos.insert(path);
                               refrescarFilas();
                           }
                           emit ejecutado(metodo, path);
                       });
}

QString PanelResultados::tituloMostrado() const
{
    return m_titulo->text();
}

QString PanelResultados::subtituloMostrado() const
{
    return m_subtitulo->text();
}

QList<QWidget *> PanelResultados::filas() const
{
    QList<QWidget *> out;
    for (Fila *f : m_filas)
        out << f;
    return out;
}

bool PanelResultados::filaSeleccionada(int i) const
{
    return i >= 0 && i < m_filas.size() && m_filas.at(i)->seleccionada();
}

bool PanelResultados::filaMarcada(int i) const
{
    return i >= 0 && i < m_filas.size() && m_filas.at(i)->marcada();
}

bool PanelResultados::filaConPill(int i) const
{
    return i >= 0 && i < m_filas.size() && m_filas.at(i)->tienePill();
}

QAbstractButton *PanelResultados::botonAbrir() const
{
    return m_abrir;
}

QAbstractButton *PanelResultados::botonAbrirCarpeta() const
{
    return m_abrirCarpeta;
}

QAbstractButton *PanelResultados::botonCerrar() const
{
    return m_cerrar;
}

void PanelResultados::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        seleccionar(m_seleccion - 1);
        return;
    case Qt::Key_Down:
        seleccionar(m_seleccion + 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        abrir();
        return;
    default:
        break;
    }
    PanelFlotante::keyPressEvent(event);
}

}  // namespace tavik
