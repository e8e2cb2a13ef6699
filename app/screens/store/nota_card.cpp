/*
 * Draws wrapped text in a painted rounded box, tinting both from one colour role. The 16-pixel
 * margins set in the constructor come back as the 32 in heightForWidth(), so the two must change
 * together.
 */
#include "screens/store/nota_card.h"

#include "widgets/styled_label.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavik {

NotaCard::NotaCard(const QString &text, ColorRole c, QWidget *parent) : QWidget(parent), m_color(c)
{
    TextStyle st = textStyle(TextRole::BodyMedium).withSize(12.5).withColor(color(c));
    st.lineHeight = 1.35;
    m_label = new StyledLabel(text, st, this);
    m_label->setWrap(true);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(16, 16, 16, 16);
    l->addWidget(m_label);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(text);
}

QString NotaCard::text() const
{
    return m_label->text();
}

// The label takes its own colour, but the box is painted by this widget from m_color, hence the
// update().
void NotaCard::set(const QString &text, ColorRole c)
{
    m_color = c;
    m_label->setText(text);
    m_label->setColor(color(c));
    setAccessibleName(text);
    update();
}

// Takes both side margins off before measuring the text, then adds the top and bottom ones: at
// width 300 the label is measured at 268 and 32 is added to its height.
int NotaCard::heightForWidth(int width) const
{
    return m_label->heightForWidth(width - 32) + 32;
}

QSize NotaCard::sizeHint() const
{
    return QSize(300, heightForWidth(300));
}

void NotaCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color(m_color);
    p.setPen(QPen(withOpacity(c, 0.3), 1));
    p.setBrush(withOpacity(c, 0.1));
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole outline inside
    // the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

}  // namespace tavik
