/*
 * Shows the firmware box at the sidebar's foot and opens the service's two web pages from it.
 * SidebarFooter displays the lines handed to setInfo and works out none itself. A click on either
 * link goes to abrir, which turns the path into a full address through the context's HTTP client
 * and gives it to the URL launcher. FooterLink adds to LabelButton just its width policy and its
 * own painting.
 */
#include "screens/shell/sidebar_footer.h"

#include "platform/url_launcher.h"
#include "services/http/tavik_http.h"
#include "theme/tavik_theme.h"
#include "utils/log.h"
#include "widgets/icon_view.h"
#include "widgets/pill.h"
#include "widgets/styled_label.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavik {

FooterLink::FooterLink(const QString &label, const QString &icon, QWidget *parent)
    : LabelButton(label, textStyle(TextRole::LabelLarge).font(), 32, IconLabelMetrics{.padX = 6, .iconSize = 16, .gap = 5},
                  parent)
{
    setIconName(icon);
    // With the equal stretch the footer gives them, Expanding makes the two links share the row's
    // width evenly.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FooterLink::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHighlighted()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.05));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // The line is centred in the link's half of the footer.
    const QFontMetricsF fm(font());
    // Repeats the metrics passed to LabelButton in the constructor, so the two must change
    // together. A label 60 wide needs 6 + 16 + 5 + 60 + 6 = 93; in a link 120 wide the content
    // moves right by 13.5. The max keeps a label that is too long at the left edge.
    const qreal natural = 6 + 16 + 5 + fm.horizontalAdvance(label()) + 6;
    p.translate(std::max(0.0, (width() - natural) / 2), 0);
    paintLabel(p, color(ColorRole::TextSecondary));
}

SidebarFooter::SidebarFooter(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context),
      m_firmware(new StyledLabel(QString(), textStyle(TextRole::TitleMedium).withSize(13.5))),
      m_pill(new Pill(QString(), color(ColorRole::Success))),
      m_state(new StyledLabel(QString(), textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextMuted)))),
      m_soporte(new FooterLink(QStringLiteral("Soporte"), QStringLiteral("help_outline"))),
      m_novedades(new FooterLink(QStringLiteral("Novedades"), QStringLiteral("description_outlined")))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(2);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new IconView(QStringLiteral("memory"), 18, color(ColorRole::Gold)), 0, Qt::AlignVCenter);
    top->addWidget(m_firmware, 1, Qt::AlignVCenter);
    top->addWidget(m_pill, 0, Qt::AlignVCenter);
    layout->addLayout(top);
    // 18 for the icon plus 8 of spacing: the state line starts right under the firmware text.
    m_state->setContentsMargins(26, 0, 0, 0);
    layout->addWidget(m_state);
    layout->addSpacing(6);

    auto *links = new QHBoxLayout;
    links->setSpacing(4);
    links->addWidget(m_soporte, 1);
    links->addWidget(m_novedades, 1);
    layout->addLayout(links);

    connect(m_soporte, &QAbstractButton::clicked, this, [this] { abrir(QStringLiteral("/soporte")); });
    connect(m_novedades, &QAbstractButton::clicked, this, [this] { abrir(QStringLiteral("/novedades")); });
    // m_info holds no update yet, so the pill stays out of sight until setInfo brings one.
    m_pill->hide();
}

// The presence of updatePill alone decides whether the pill shows; without one its text is cleared
// too, so no earlier version lingers in it.
void SidebarFooter::setInfo(const SidebarFooterInfo &info)
{
    m_info = info;
    m_firmware->setText(info.firmwareLine);
    m_pill->setText(info.updatePill.value_or(QString()));
    m_pill->setVisible(info.updatePill.has_value());
    m_state->setText(info.stateLine);
}

// A context without an HTTP client or launcher makes this return false. A launcher that fails is
// logged and still counts as true.
bool SidebarFooter::abrir(const QString &path)
{
    if (!m_ctx.http || !m_ctx.urls)
        return false;
    const QUrl url = m_ctx.http->endpoint(path);
    // Tested on the finished address, because the scheme comes from endpoint and not from `path`.
    if (!allowsWebUrl(url))
        return false;
    if (!m_ctx.urls->abrir(url))
        logDebug(QStringLiteral("shell: no se pudo abrir ") + url.toString());
    return true;
}

void SidebarFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(ColorRole::Hairline), 1));
    p.setBrush(color(ColorRole::FieldFill));
    // A pen 1 wide is centred on its path; the inset of 0.5 keeps the whole border inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

}  // namespace tavik
