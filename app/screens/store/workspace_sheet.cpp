/*
 * Shows the local workspace folder with its path, its file count and two buttons that act on it.
 * Without a workspace service the constructor shows just an explanation and a note, and the label
 * and button pointers stay null. With one, it builds the box and the buttons, subscribes to the
 * service's change signal and fills the texts through mostrar. Each later change runs mostrar
 * again, which reads everything afresh from the service.
 */
#include "screens/store/workspace_sheet.h"

#include "app_context.h"
#include "screens/store/nota_card.h"
#include "screens/store/sheet_button.h"
#include "services/workspace/workspace_service.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavik {

namespace {

// A dark box with a faint outline and corners of 14.
class CajaOscura : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color(ColorRole::Hairline), 1));
        p.setBrush(color(ColorRole::PageBackground));
        // The pen is centred on the path, so half a pixel of inset keeps the outline inside the
        // widget and on whole pixels. At a width of 100 the path runs from 0.5 to 99.5 and the
        // line covers 0 to 1 and 99 to 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

}  // namespace

WorkspaceModalContent::WorkspaceModalContent(AppContext &ctx, QWidget *parent) : SheetBody(parent), m_ctx(ctx)
{
    if (!m_ctx.workspace) {
        descripcion(QStringLiteral("El Workspace es la carpeta local en el disco de tu ordenador donde Tavik genera y "
                                   "organiza documentos, tablas, notas y presentaciones creadas por voz."));
        columna()->addWidget(new NotaCard(
            QStringLiteral("Disponible y sincronizado cuando ejecutas la app de escritorio de Tavik en tu ordenador."),
            ColorRole::TextMuted, this));
        // Nothing below exists in this case, which is why mostrar, rutaTexto and conteoTexto test
        // their pointers.
        return;
    }
    descripcion(QStringLiteral(
        "Es la carpeta segura en tu disco donde Tavik genera documentos, tablas, notas y presentaciones."));
    auto *box = new CajaOscura(this);
    box->setObjectName(QStringLiteral("wsBox"));
    auto *bl = new QHBoxLayout(box);
    bl->setContentsMargins(16, 14, 16, 14);
    bl->setSpacing(12);
    bl->addWidget(new IconView(QStringLiteral("folder"), 24, color(ColorRole::Gold), box), 0, Qt::AlignTop);
    auto *tl = new QVBoxLayout;
    tl->setSpacing(4);
    // Both labels start empty; mostrar at the end of the constructor gives them their text.
    m_ruta = new StyledLabel(QString(), textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary)).withWeight(700), box);
    m_ruta->setWrap(true);
    m_conteo = new StyledLabel(QString(), textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextMuted)), box);
    tl->addWidget(m_ruta);
    tl->addWidget(m_conteo);
    bl->addLayout(tl, 1);
    columna()->addWidget(box);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_abrir = new SheetButton(QStringLiteral("folder_open"), QStringLiteral("Abrir en Finder"),
                              SheetButton::Estilo::Contorno, ColorRole::TextPrimary, this);
    m_anclar = new SheetButton(QStringLiteral("push_pin"), QStringLiteral("Anclar a barra lateral"),
                               SheetButton::Estilo::Contorno, ColorRole::Gold, this);
    m_anclar->setIconStyle(IconStyle::Outlined);
    row->addWidget(m_abrir, 1);
    row->addWidget(m_anclar, 1);
    columna()->addLayout(row);
    connect(m_abrir, &QAbstractButton::clicked, this, [this] {
        // The root is read again at the click instead of being captured, so the button opens the
        // current folder. The empty callback means the outcome is not reported in the sheet.
        if (m_ctx.workspace && !m_ctx.workspace->root().isEmpty())
            m_ctx.workspace->revelar(m_ctx.workspace->root(), this, [](const std::optional<QVariant> &) {});
    });
    connect(m_anclar, &QAbstractButton::clicked, this, [this] {
        if (m_ctx.workspace && !m_ctx.workspace->root().isEmpty())
            m_ctx.workspace->anclarEnFinder(this, [](const QString &) {});
    });
    // With this as the receiver, the connection ends when the sheet body is destroyed, even though
    // the service lives on.
    connect(m_ctx.workspace, &WorkspaceService::cambiado, this, &WorkspaceModalContent::mostrar);
    // Called last, because it writes to the labels and the buttons created above.
    mostrar();
}

QString WorkspaceModalContent::rutaTexto() const
{
    return m_ruta ? m_ruta->text() : QString();
}

QString WorkspaceModalContent::conteoTexto() const
{
    return m_conteo ? m_conteo->text() : QString();
}

// Brings the texts and buttons in line with the service. It may run any number of times, since it
// changes existing widgets and creates none.
void WorkspaceModalContent::mostrar()
{
    if (!m_ctx.workspace || !m_ruta)
        return;
    const QString root = m_ctx.workspace->root();
    m_ruta->setText(root.isEmpty() ? QStringLiteral("Sin ruta asignada") : root);
    int n = 0;
    for (const WsFile &f : m_ctx.workspace->archivos()) {
        // Folders are left out of the count: three files and two folders show as "3 archivos
        // organizados".
        if (!f.isDir)
            ++n;
    }
    m_conteo->setText(QString::number(n) + QStringLiteral(" archivos organizados"));
    // Both actions need a folder, so they are disabled while the root is empty and come back with
    // the next change that brings one.
    m_abrir->setEnabled(!root.isEmpty());
    m_anclar->setEnabled(!root.isEmpty());
}

}  // namespace tavik
