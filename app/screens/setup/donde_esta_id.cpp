/*
 * Builds a self-contained help box: the constructor stacks a heading over a single wrapped label,
 * both filled from the static text functions, and paintEvent lays a translucent rounded rectangle
 * beneath them. Qt paints children after their parent, so the texts land on top of the box.
 */
#include "screens/setup/donde_esta_id.h"

#include "theme/tavik_theme.h"
#include "widgets/styled_label.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavik {

QString DondeEstaId::titulo()
{
    return QStringLiteral("¿Dónde encuentro el ID?");
}

QStringList DondeEstaId::pasos()
{
    return {
        QStringLiteral("1. Toca la pantalla de tu Tavik: abajo aparecen tres botones."),
        QStringLiteral("2. Toca el engranaje ⚙ de la derecha (Ajustes)."),
        QStringLiteral("3. Arriba dice «ID» y 4 letras y números, por ejemplo «ID D9B4»."),
        QStringLiteral("Escribe solo esos 4, sin «Tavik-»."),
    };
}

DondeEstaId::DondeEstaId(QWidget *parent) : QWidget(parent)
{
    // Vertical Minimum makes the size hint the floor: a layout may stretch the box but not squeeze
    // it below what its texts ask for.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    auto *title = new StyledLabel(titulo(), textStyle(TextRole::LabelLarge).withColor(color(ColorRole::TextPrimary)));
    layout->addWidget(title);
    TextStyle line = textStyle(TextRole::BodyMedium).withSize(13).withColor(color(ColorRole::TextPrimary, 0.72));
    line.lineHeight = 1.5;
    line.letterSpacing = 0;
    // The steps share one label, split by newlines, so the layout's spacing of 6 separates just
    // the heading from them.
    auto *steps = new StyledLabel(pasos().join(QLatin1Char('\n')), line);
    steps->setWrap(true);
    layout->addWidget(steps);
}

void DondeEstaId::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color(ColorRole::Shadow, 0.12));
    p.drawRoundedRect(QRectF(rect()), 14, 14);
}

}  // namespace tavik
