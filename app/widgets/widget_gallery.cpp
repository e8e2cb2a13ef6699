/*
 * Builds a fixed set of sample frames that show the app's widgets in their states, and can save
 * each one as a PNG. Each block of build() fills a frame, and sample() settles it and pairs it
 * with the name that later becomes its file name; renderAll() passes the samples to render(),
 * which settles the frame again and grabs it. The frames stay off the screen, so settle() does the
 * showing, event delivery and sizing a window would otherwise get. Blocks with a sheet, a picker,
 * a notice or floating buttons settle the page first, so that these meet a page already laid out.
 */
#include "widgets/widget_gallery.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/bottom_sheet.h"
#include "widgets/chip.h"
#include "widgets/date_picker.h"
#include "widgets/divider.h"
#include "widgets/floating_action_button.h"
#include "widgets/flow_layout.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/notice.h"
#include "widgets/page_header.h"
#include "widgets/page_stack.h"
#include "widgets/pill.h"
#include "widgets/refresh_action.h"
#include "widgets/robot_figure.h"
#include "widgets/seccion_ajustes.h"
#include "widgets/section_header.h"
#include "widgets/soft_icon.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/tavik_check_box.h"
#include "widgets/tavik_switch.h"
#include "widgets/tavik_text_field.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

namespace tavik {

namespace {

constexpr int kFrameWidth = 460;

// A top-level frame on the page background with room around the sample for its shadows.
struct Frame
{
    // Owns the whole sample: widgets added through the layout become children of this one and are
    // deleted with the last copy of the pointer. `layout` is a plain pointer into the same tree
    // and is valid only as long as the widget lives.
    std::shared_ptr<QWidget> widget;
    QVBoxLayout *layout;
};

Frame makeFrame(int width = kFrameWidth, int padding = 28)
{
    auto widget = std::make_shared<QWidget>();
    // Lets show() run the full polish and layout of a visible widget without putting a window on
    // the screen.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    // Qt fills the background from the palette's Window role, so the page colour goes there and no
    // paint code is needed.
    pal.setColor(QPalette::Window, color(ColorRole::PageBackground));
    widget->setPalette(pal);
    // Only the width is fixed here; the height stays free for settle() to work out from the
    // content.
    widget->setFixedWidth(width);
    auto *layout = new QVBoxLayout(widget.get());
    // The bottom gets 16 more than the other sides: 44 with the default padding of 28. A padding
    // of 0 still leaves those 16, so blocks that must fill the frame to its lower edge set the
    // margins to 0 again.
    layout->setContentsMargins(padding, padding, padding, padding + 16);
    layout->setSpacing(16);
    return {widget, layout};
}

void settle(QWidget *w)
{
    // Gets the widget ready to be grabbed: it is shown, pending events are delivered so that
    // children are polished and report real sizes, the height is fitted to the content, and the
    // events caused by the resize are delivered too. Calling it again on a settled frame is
    // normal; sample() and render() both do.
    w->show();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    if (w->layout()) {
        // Brings the layout up to date first, so that the heights asked for below count the
        // widgets as they are now.
        w->layout()->activate();
        // Wrapped text needs more height in a narrower frame, so such a layout is asked for the
        // height at the present width; a layout without that dependence gives its plain size hint.
        const int h = w->layout()->hasHeightForWidth() ? w->layout()->totalHeightForWidth(w->width())
                                                       : w->layout()->totalSizeHint().height();
        // A fixed height shows as equal minimum and maximum and is left alone: pageBehind() stays
        // 420 high even if its content would need less.
        if (!w->minimumSize().isValid() || w->minimumHeight() != w->maximumHeight())
            w->resize(w->width(), std::max(h, w->minimumHeight()));
    }
    // The resize has laid out the children anew and may have posted more events; without this
    // round a grab could catch the state before them.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

StyledLabel *caption(const QString &text, QWidget *parent = nullptr)
{
    return new StyledLabel(text, TextRole::LabelSmall, parent);
}

QWidget *row(std::initializer_list<QWidget *> widgets, int spacing = 12)
{
    // The children arrive without a parent and get this widget as theirs when the layout takes
    // them, so the caller keeps no ownership.
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget *child : widgets)
        l->addWidget(child, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the widgets stay together at the left instead of being
    // spread over the row.
    l->addStretch(1);
    return w;
}

QWidget *cardContent(const QString &title, const QString &body)
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(new StyledLabel(title, TextRole::TitleMedium));
    auto *text = new StyledLabel(body, TextRole::BodyMedium);
    // With wrapping on, the height of the card depends on the width of the frame, one of the cases
    // for which settle() asks for a height at a width.
    text->setWrap(true);
    l->addWidget(text);
    return w;
}

QString roleName(ColorRole role)
{
    // The switch has no default, so a compiler that warns about unhandled enumerators points at a
    // role added later. Until it is listed here such a role gives an empty text, and its swatch
    // shows the colour without a name.
    switch (role) {
    case ColorRole::Gold: return QStringLiteral("Gold");
    case ColorRole::InkOnGold: return QStringLiteral("InkOnGold");
    case ColorRole::Sky: return QStringLiteral("Sky");
    case ColorRole::OnSky: return QStringLiteral("OnSky");
    case ColorRole::Error: return QStringLiteral("Error");
    case ColorRole::OnError: return QStringLiteral("OnError");
    case ColorRole::Warning: return QStringLiteral("Warning");
    case ColorRole::Success: return QStringLiteral("Success");
    case ColorRole::OnSuccess: return QStringLiteral("OnSuccess");
    case ColorRole::PageBackground: return QStringLiteral("PageBackground");
    case ColorRole::SchemeBackground: return QStringLiteral("SchemeBackground");
    case ColorRole::CardFill: return QStringLiteral("CardFill");
    case ColorRole::FieldFill: return QStringLiteral("FieldFill");
    case ColorRole::DisabledFill: return QStringLiteral("DisabledFill");
    case ColorRole::SwitchThumbOff: return QStringLiteral("SwitchThumbOff");
    case ColorRole::Hairline: return QStringLiteral("Hairline");
    case ColorRole::CardBorder: return QStringLiteral("CardBorder");
    case ColorRole::TextPrimary: return QStringLiteral("TextPrimary");
    case ColorRole::TextSecondary: return QStringLiteral("TextSecondary");
    case ColorRole::TextMuted: return QStringLiteral("TextMuted");
    case ColorRole::GoldGradientTop: return QStringLiteral("GoldGradientTop");
    case ColorRole::GoldGradientMid: return QStringLiteral("GoldGradientMid");
    case ColorRole::GoldGradientBottom: return QStringLiteral("GoldGradientBottom");
    case ColorRole::GoldGlow: return QStringLiteral("GoldGlow");
    case ColorRole::SliderOverlay: return QStringLiteral("SliderOverlay");
    case ColorRole::Shadow: return QStringLiteral("Shadow");
    case ColorRole::Scrim: return QStringLiteral("Scrim");
    case ColorRole::NoticeFill: return QStringLiteral("NoticeFill");
    case ColorRole::NoticeText: return QStringLiteral("NoticeText");
    case ColorRole::Lavender: return QStringLiteral("Lavender");
    case ColorRole::StartupErrorBackground: return QStringLiteral("StartupErrorBackground");
    }
    return {};
}

QString textRoleName(TextRole role)
{
    // Has no default for the same reason as roleName(). A role not listed gives an empty text, and
    // its caption in the text style sample then begins with the separator.
    switch (role) {
    case TextRole::HeadingLarge: return QStringLiteral("HeadingLarge");
    case TextRole::HeadingMedium: return QStringLiteral("HeadingMedium");
    case TextRole::TitleLarge: return QStringLiteral("TitleLarge");
    case TextRole::TitleMedium: return QStringLiteral("TitleMedium");
    case TextRole::BodyLarge: return QStringLiteral("BodyLarge");
    case TextRole::BodyMedium: return QStringLiteral("BodyMedium");
    case TextRole::BodySmall: return QStringLiteral("BodySmall");
    case TextRole::LabelLarge: return QStringLiteral("LabelLarge");
    case TextRole::LabelSmall: return QStringLiteral("LabelSmall");
    case TextRole::ButtonLabel: return QStringLiteral("ButtonLabel");
    case TextRole::SectionTitle: return QStringLiteral("SectionTitle");
    case TextRole::SectionSubtitle: return QStringLiteral("SectionSubtitle");
    case TextRole::PageTitle: return QStringLiteral("PageTitle");
    case TextRole::PageSubtitle: return QStringLiteral("PageSubtitle");
    case TextRole::PageNote: return QStringLiteral("PageNote");
    case TextRole::SettingsSection: return QStringLiteral("SettingsSection");
    case TextRole::PillLabel: return QStringLiteral("PillLabel");
    case TextRole::ChipLabel: return QStringLiteral("ChipLabel");
    case TextRole::NoticeLabel: return QStringLiteral("NoticeLabel");
    case TextRole::Mono: return QStringLiteral("Mono");
    }
    return {};
}

// A colour swatch with the role's name.
class Swatch : public QWidget
{
public:
    Swatch(ColorRole role, QWidget *parent = nullptr) : QWidget(parent), m_role(role)
    {
        // Three of these fit side by side in the 640 wide frame: 3 x 190 plus two gaps of 6 make
        // 582, and the margins of 28 leave 584. A wider swatch or gap would ask for more than the
        // fixed width gives.
        setFixedSize(190, 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color(ColorRole::Hairline), 1));
        p.setBrush(color(m_role));
        // The half pixels put the 1 wide outline on whole pixels: the left edge at 0.5 covers
        // exactly 0 to 1. From 3.5 to 26.5 the box is centred in the height of 30.
        p.drawRoundedRect(QRectF(0.5, 3.5, 36, 23), 6, 6);
        const TextStyle style = textStyle(TextRole::LabelLarge).withColor(color(ColorRole::TextSecondary));
        p.setFont(style.font());
        p.setPen(style.color);
        // The name starts about 10 to the right of the box and has 190 - 46 = 144 of width left.
        p.drawText(QRectF(46, 0, width() - 46, height()), Qt::AlignVCenter, roleName(m_role));
    }

private:
    ColorRole m_role;
};

GallerySample sample(const QString &name, Frame frame)
{
    // Settling comes before the frame is handed out, so a caller that uses the widget without
    // render() also finds it laid out. The returned sample shares ownership, so the widget
    // outlives the local Frame of the block that built it.
    settle(frame.widget.get());
    return {name, frame.widget};
}

// A page of the app behind a sheet or a notice.
Frame pageBehind()
{
    // No padding, because the header and the body bring side margins of 24 themselves.
    Frame f = makeFrame(kFrameWidth, 0);
    // Both sides fixed: settle() then keeps the page at 460 x 420 instead of shrinking it around
    // one card, and what is opened over it has room.
    f.widget->setFixedSize(kFrameWidth, 420);
    // Takes away the 16 that makeFrame() leaves at the bottom even with a padding of 0.
    f.layout->setContentsMargins(0, 0, 0, 0);
    f.layout->addWidget(new PageHeader(QStringLiteral("Recordatorios"), QStringLiteral("Lo que Tavik te va a recordar"),
                                       QString(), nullptr, 26, QMargins(24, 20, 24, 0)));
    auto *body = new QWidget;
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(24, 0, 24, 0);
    bl->addWidget(new TavikCard(cardContent(QStringLiteral("Medicina"), QStringLiteral("Todos los días a las 08:00"))));
    bl->addStretch(1);
    // The body takes all the height under the header, and the stretch inside it keeps the card at
    // the top.
    f.layout->addWidget(body, 1);
    return f;
}

}  // namespace

QList<GallerySample> WidgetGallery::build()
{
    // Needs a running QApplication and its GUI thread, because it creates widgets and processes
    // events. Each sample is built in a block of its own, so local names can repeat. The sample
    // names have to differ: renderAll() makes file names of them, and a repeated name would
    // overwrite the earlier picture.
    QList<GallerySample> out;
    const QColor gold = color(ColorRole::Gold);
    const QColor sky = color(ColorRole::Sky);
    const QColor green = color(ColorRole::Success);
    const QColor orange = color(ColorRole::Warning);
    const QColor red = color(ColorRole::Error);
    const QColor muted = color(ColorRole::TextMuted);

    {
        Frame f = makeFrame(640);
        auto *grid = new QGridLayout;
        grid->setSpacing(6);
        int i = 0;
        // Walks the theme's own colours rather than a list kept here, so a new role gets a swatch
        // by itself. The counter runs along with the iterator to place it in three columns: the
        // seventh role has i = 6 and goes to row 2, column 0.
        for (auto it = theme().colors().cbegin(); it != theme().colors().cend(); ++it, ++i)
            grid->addWidget(new Swatch(it.key()), i / 3, i % 3);
        f.layout->addLayout(grid);
        out << sample(QStringLiteral("theme_colors"), f);
    }
    {
        Frame f = makeFrame(640);
        f.layout->setSpacing(8);
        for (auto it = theme().textStyles().cbegin(); it != theme().textStyles().cend(); ++it) {
            // The numbers come from the same entry as the line drawn under them, so the caption
            // reads as the family, then size / weight, of exactly that style.
            f.layout->addWidget(caption(textRoleName(it.key()) + QStringLiteral("  ·  ") + it.value().family
                                        + QStringLiteral(" ") + QString::number(it.value().size)
                                        + QStringLiteral(" / ") + QString::number(it.value().weight)));
            // A copy, because the colour may be replaced below and the theme's own style must not
            // change.
            TextStyle s = it.value();
            // Compares colours, not roles: a style with one of these two colours is switched to
            // the primary text colour, whichever role it belongs to.
            if (s.color == color(ColorRole::InkOnGold) || s.color == color(ColorRole::NoticeText))
                s.color = color(ColorRole::TextPrimary);  // readable on the page
            f.layout->addWidget(new StyledLabel(QStringLiteral("Tavik recuerda tu cita médica · 12:30"), s));
        }
        out << sample(QStringLiteral("theme_text_styles"), f);
    }
    {
        Frame f = makeFrame(640);
        const QStringList names{QStringLiteral("home"), QStringLiteral("settings"), QStringLiteral("alarm"),
                                QStringLiteral("medication"), QStringLiteral("restaurant"), QStringLiteral("fitness_center"),
                                QStringLiteral("pets"), QStringLiteral("work"), QStringLiteral("groups"),
                                QStringLiteral("local_hospital"), QStringLiteral("school"), QStringLiteral("cake"),
                                QStringLiteral("push_pin"), QStringLiteral("folder_open"), QStringLiteral("mail"),
                                QStringLiteral("wifi"), QStringLiteral("battery_full"), QStringLiteral("refresh")};
        // The same names are drawn in both styles, so the two grids can be compared icon by icon.
        for (IconStyle style : {IconStyle::Rounded, IconStyle::Outlined}) {
            f.layout->addWidget(caption(style == IconStyle::Rounded ? QStringLiteral("Rounded (filled)")
                                                                    : QStringLiteral("Outlined")));
            auto *grid = new QGridLayout;
            grid->setSpacing(14);
            for (int i = 0; i < names.size(); ++i) {
                // Odd positions are gold. As a row holds nine icons, an odd number, the second row
                // begins with i = 9 in gold under a white-text one, and the colours alternate
                // downwards as well as across.
                auto *icon = new IconView(names[i], 28, i % 2 ? gold : color(ColorRole::TextPrimary));
                icon->setIconStyle(style);
                // The 18 names fill two rows of nine. A row is 9 x 28 plus 8 gaps of 14, or 364
                // wide, well within the 584 between the margins.
                grid->addWidget(icon, i / 9, i % 9);
            }
            f.layout->addLayout(grid);
        }
        out << sample(QStringLiteral("icons"), f);
    }
    {
        Frame f = makeFrame();
        f.layout->addWidget(caption(QStringLiteral("TavikCard · padding 16")));
        f.layout->addWidget(new TavikCard(cardContent(QStringLiteral("Batería"),
                                                      QStringLiteral("Tavik está al 82 % y cargando."))));
        f.layout->addWidget(caption(QStringLiteral("TavikCard · tap action, highlight border, padding 24")));
        auto *tappable = new TavikCard(cardContent(QStringLiteral("Seleccionada"),
                                                   QStringLiteral("Una tarjeta que responde al clic.")),
                                       QMargins(24, 24, 24, 24));
        // The picture needs a card that has an action, not one that does something, so the action
        // is empty.
        tappable->setOnTap([] {});
        tappable->setHighlightColor(gold);
        f.layout->addWidget(tappable);
        f.layout->addWidget(caption(QStringLiteral("TavikCard · alternative fill")));
        f.layout->addWidget(new TavikCard(cardContent(QStringLiteral("Relleno alternativo"),
                                                      QStringLiteral("Con el color de los campos.")),
                                          QMargins(16, 16, 16, 16), color(ColorRole::FieldFill)));
        out << sample(QStringLiteral("card_states"), f);
    }
    {
        Frame f = makeFrame();
        f.layout->addWidget(caption(QStringLiteral("GoldButton · enabled")));
        f.layout->addWidget(new GoldButton(QStringLiteral("Guardar"), [] {}));
        f.layout->addWidget(caption(QStringLiteral("GoldButton · enabled with icon")));
        auto *withIcon = new GoldButton(QStringLiteral("Vincular Tavik"), [] {});
        withIcon->setIconName(QStringLiteral("link"));
        f.layout->addWidget(withIcon);
        f.layout->addWidget(caption(QStringLiteral("GoldButton · disabled (no action)")));
        // No action is passed and setEnabled() is not called: the missing action is what the
        // caption means by disabled. The other buttons in this sample get an empty lambda for the
        // same reason.
        auto *disabled = new GoldButton(QStringLiteral("Guardar"));
        disabled->setIconName(QStringLiteral("save"));
        f.layout->addWidget(disabled);
        f.layout->addWidget(caption(QStringLiteral("GoldButton · busy")));
        // This one does get an action, so the picture shows the busy state alone and not a mix
        // with the disabled one.
        auto *busy = new GoldButton(QStringLiteral("Guardar"), [] {});
        busy->setBusy(true);
        f.layout->addWidget(busy);
        out << sample(QStringLiteral("gold_button_states"), f);
    }
    {
        Frame f = makeFrame();
        f.layout->addWidget(caption(QStringLiteral("SoftIcon · 44/22, 54/26, 40/20")));
        // The first three icons are the sizes named in the caption, in that order; the last two
        // repeat 44/22 in further colours.
        f.layout->addWidget(row({new SoftIcon(QStringLiteral("alarm"), orange, 44, 22),
                                 new SoftIcon(QStringLiteral("medication"), sky, 54, 26),
                                 new SoftIcon(QStringLiteral("savings"), green, 40, 20),
                                 new SoftIcon(QStringLiteral("error"), red, 44, 22),
                                 new SoftIcon(QStringLiteral("push_pin"), gold, 44, 22)}));
        f.layout->addWidget(caption(QStringLiteral("Pill · with and without icon")));
        f.layout->addWidget(row({new Pill(QStringLiteral("Conectado"), gold, QStringLiteral("check_circle")),
                                 new Pill(QStringLiteral("Sin datos"), orange),
                                 new Pill(QStringLiteral("+ $120.000"), green, QStringLiteral("trending_up")),
                                 new Pill(QStringLiteral("Batería baja"), red, QStringLiteral("battery_alert"))},
                                8));
        f.layout->addWidget(row({new Pill(QStringLiteral("Apagado"), muted), new Pill(QStringLiteral("Rutina"), sky, QStringLiteral("repeat"))}, 8));
        out << sample(QStringLiteral("soft_icon_and_pill"), f);
    }
    {
        Frame f = makeFrame();
        f.layout->addWidget(caption(QStringLiteral("SectionHeader · title, subtitle, trailing")));
        auto *trailing = new TextButton(QStringLiteral("Ver todo"));
        f.layout->addWidget(new SectionHeader(QStringLiteral("Próximos recordatorios"),
                                              QStringLiteral("Lo que viene en las siguientes horas"), trailing));
        f.layout->addWidget(caption(QStringLiteral("SectionHeader · title alone (cut with an ellipsis)")));
        // The title has to stay longer than the 404 between the margins (460 - 2 x 28), or the
        // ellipsis in the caption would not appear.
        f.layout->addWidget(new SectionHeader(QStringLiteral("Un título de sección bastante largo que no cabe en una sola línea")));
        out << sample(QStringLiteral("section_header_states"), f);
    }
    {
        Frame f = makeFrame(640, 0);
        // With neither padding nor spacing in the frame, the distances in the picture are those of
        // the headers themselves. The three cover a header with a note and a button, one with a
        // back action and its own margins, and one without a note.
        f.layout->setSpacing(0);
        auto *trailing = new GoldButton(QStringLiteral("Nuevo"), [] {});
        trailing->setIconName(QStringLiteral("add"));
        // Holds the button at its size hint in both directions, so the header's layout cannot
        // stretch it.
        trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto *full = new PageHeader(QStringLiteral("Archivos"), QStringLiteral("Tu workspace de Tavik"),
                                    QStringLiteral("Los documentos que Tavik crea quedan aquí. Puedes abrirlos, "
                                                   "moverlos o enviarlos por correo."),
                                    trailing);
        f.layout->addWidget(full);
        auto *back = new PageHeader(QStringLiteral("Multimedia"), QStringLiteral("Música en la tarjeta SD"),
                                    QString(), nullptr, 24, QMargins(16, 8, 16, 0));
        back->setOnBack([] {});
        f.layout->addWidget(back);
        f.layout->addWidget(new PageHeader(QStringLiteral("Ajustes"), QStringLiteral("Sin nota: el divisor sigue a la fila")));
        out << sample(QStringLiteral("page_header_states"), f);
    }
    {
        Frame f = makeFrame();
        // With the layout's spacing at 0, the gaps around the titles are those the sections make
        // themselves.
        f.layout->setSpacing(0);
        f.layout->addWidget(new SeccionAjustes(QStringLiteral("Conexión"), true));
        f.layout->addWidget(new StyledLabel(QStringLiteral("Tavik-3F9A · conectado"), TextRole::BodyMedium));
        auto *second = new SeccionAjustes(QStringLiteral("Ubicación y noticias"));
        second->setAction(QStringLiteral("Editar"), [] {});
        f.layout->addWidget(second);
        f.layout->addWidget(new StyledLabel(QStringLiteral("Bogotá · Colombia"), TextRole::BodyMedium));
        out << sample(QStringLiteral("seccion_ajustes_states"), f);
    }
    {
        Frame f = makeFrame();
        auto *disabledOn = new TavikSwitch(true);
        disabledOn->setEnabled(false);
        f.layout->addWidget(caption(QStringLiteral("TavikSwitch · on, off, disabled on")));
        f.layout->addWidget(row({new TavikSwitch(true), new TavikSwitch(false), disabledOn}, 20));
        f.layout->addWidget(caption(QStringLiteral("TavikCheckBox · ticked, clear, disabled ticked, disabled clear")));
        auto *ticked = new TavikCheckBox;
        ticked->setChecked(true);
        auto *disabledTicked = new TavikCheckBox;
        disabledTicked->setChecked(true);
        disabledTicked->setEnabled(false);
        auto *disabledClear = new TavikCheckBox;
        disabledClear->setEnabled(false);
        f.layout->addWidget(row({ticked, new TavikCheckBox, disabledTicked, disabledClear}, 20));
        f.layout->addWidget(caption(QStringLiteral("Chip · selected, not selected, icon, disabled")));
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 8, 8);
        auto *selected = new Chip(QStringLiteral("Hoy"));
        selected->setSelected(true);
        auto *unselected = new Chip(QStringLiteral("Semana"));
        // The other two active chips are marked by setSelected(true); this one must be told that
        // it can be selected while it is not, or the "not selected" in the caption would have
        // nothing behind it.
        unselected->setSelectable(true);
        auto *withIcon = new Chip(QStringLiteral("Comida"));
        withIcon->setIconName(QStringLiteral("restaurant"));
        withIcon->setAccent(green);
        withIcon->setSelected(true);
        auto *disabledChip = new Chip(QStringLiteral("Mes"));
        disabledChip->setEnabled(false);
        flow->addWidget(selected);
        flow->addWidget(unselected);
        flow->addWidget(withIcon);
        flow->addWidget(disabledChip);
        f.layout->addWidget(chips);
        f.layout->addWidget(caption(QStringLiteral("FlowLayout · wraps at the width")));
        auto *pills = new QWidget;
        auto *pillFlow = new FlowLayout(pills, 8, 8);
        // The pills together have to be wider than the 404 between the margins for the wrap to
        // show, so a much shorter list would defeat the sample.
        for (const QString &t : {QStringLiteral("Despertar"), QStringLiteral("Medicina"), QStringLiteral("Comida"),
                                 QStringLiteral("Ejercicio"), QStringLiteral("Mascota"), QStringLiteral("Casa"),
                                 QStringLiteral("Trabajo"), QStringLiteral("Reunión"), QStringLiteral("Cita médica")})
            pillFlow->addWidget(new Pill(t, gold));
        f.layout->addWidget(pills);
        out << sample(QStringLiteral("switch_chip_flow"), f);
    }
    {
        Frame f = makeFrame();
        f.layout->addWidget(caption(QStringLiteral("RefreshAction · idle and busy")));
        auto *idle = new RefreshAction;
        auto *busy = new RefreshAction;
        // The callback never calls the Done it receives, so the refresh started on the next line
        // does not end and the picture shows the busy state. It has to be set before refresh(),
        // which is what runs it.
        busy->setOnRefresh([](RefreshAction::Done) {});
        busy->refresh();
        f.layout->addWidget(row({idle, busy}));
        f.layout->addWidget(caption(QStringLiteral("IconButton · TextButton · disabled")));
        auto *disabledIcon = new IconButton(QStringLiteral("delete"));
        disabledIcon->setEnabled(false);
        auto *disabledText = new TextButton(QStringLiteral("Deshacer"));
        disabledText->setEnabled(false);
        f.layout->addWidget(row({new IconButton(QStringLiteral("close")), new IconButton(QStringLiteral("edit"), gold),
                                 disabledIcon, new TextButton(QStringLiteral("Ver todo")), disabledText}));
        f.layout->addWidget(caption(QStringLiteral("StyledLabel · wrapped, two lines at most")));
        auto *wrapped = new StyledLabel(QStringLiteral("Tavik puede ordenar tus descargas en carpetas por tipo y "
                                                       "deshacer el orden si no te gusta el resultado final. "
                                                       "El orden queda anotado en la misma carpeta."),
                                        TextRole::BodyLarge);
        wrapped->setWrap(true);
        // The text is long on purpose: it needs more than two lines at this width, so that the
        // limit has something to cut.
        wrapped->setMaxLines(2);
        f.layout->addWidget(wrapped);
        f.layout->addWidget(new Divider);
        f.layout->addWidget(caption(QStringLiteral("Stock widgets with the theme's style sheet")));
        // A plain Qt line edit and slider that get no colours here: their look depends on the
        // theme's style sheet being in force in the application when the frame is shown.
        auto *field = new QLineEdit;
        field->setPlaceholderText(QStringLiteral("Ciudad"));
        f.layout->addWidget(field);
        auto *slider = new QSlider(Qt::Horizontal);
        // A new QSlider runs from 0 to 99, so 60 puts the handle a little beyond the middle and
        // both parts of the groove can be seen.
        slider->setValue(60);
        f.layout->addWidget(slider);
        out << sample(QStringLiteral("actions_and_text"), f);
    }
    {
        Frame f = makeFrame(kFrameWidth, 0);
        // A stack has no text of its own to size it by here, so the height is fixed, and settle()
        // leaves it at 260.
        f.widget->setFixedHeight(260);
        auto *stack = new PageStack;
        auto *root = new QWidget;
        // Constructing the layout with the widget installs it there, which is why the next line
        // can reach it through root->layout().
        new QVBoxLayout(root);
        root->layout()->addWidget(new PageHeader(QStringLiteral("Inicio"), QStringLiteral("La página de abajo")));
        stack->push(root);
        auto *detail = new QWidget;
        auto *dl = new QVBoxLayout(detail);
        dl->setContentsMargins(0, 0, 0, 0);
        auto *header = new PageHeader(QStringLiteral("Detalle"), QStringLiteral("Página encima (profundidad 2)"),
                                      QString(), nullptr, 24, QMargins(16, 16, 16, 0));
        // The captured pointer stays valid as long as the header can call it, since the header is
        // a page's child inside that same stack.
        header->setOnBack([stack] { stack->pop(); });
        dl->addWidget(header);
        auto *text = new StyledLabel(QStringLiteral("La flecha vuelve a la página anterior."), TextRole::BodyMedium);
        text->setContentsMargins(16, 0, 16, 0);
        dl->addWidget(text);
        dl->addStretch(1);
        // Pushed second, so this page is on top and is the one in the picture; the root page lies
        // under it at depth 1.
        stack->push(detail);
        // Clears the bottom margin of 16 from makeFrame(), so the stack fills the whole frame.
        f.layout->setContentsMargins(0, 0, 0, 0);
        f.layout->addWidget(stack);
        out << sample(QStringLiteral("page_stack"), f);
    }
    {
        Frame f = pageBehind();
        // Shows and lays out the page before the sheet opens over it. The call in sample() then
        // settles the sheet itself; the page keeps its fixed size, so nothing moves under it.
        settle(f.widget.get());
        auto *content = new QWidget;
        auto *cl = new QVBoxLayout(content);
        cl->setContentsMargins(24, 4, 24, 24);
        cl->setSpacing(12);
        cl->addWidget(new StyledLabel(QStringLiteral("Nuevo recordatorio"), TextRole::TitleLarge));
        auto *title = new QLineEdit;
        title->setPlaceholderText(QStringLiteral("Título"));
        cl->addWidget(title);
        cl->addWidget(row({new StyledLabel(QStringLiteral("Repetir cada día"), TextRole::BodyMedium), new TavikSwitch(true)}));
        cl->addWidget(new GoldButton(QStringLiteral("Crear"), [] {}));
        // The content is complete before it is handed over, so the sheet sees its full height from
        // the start.
        BottomSheet::open(f.widget.get(), content);
        out << sample(QStringLiteral("bottom_sheet"), f);
    }
    {
        Frame f = makeFrame();
        f.layout->addWidget(caption(QStringLiteral("TavikTextField · label, icon (empty, filled)")));
        auto *empty = new TavikTextField(QStringLiteral("Correo"));
        empty->setLeadingIcon(QStringLiteral("mail_outline"));
        f.layout->addWidget(empty);
        auto *pin = new TavikTextField(QStringLiteral("PIN"));
        pin->setLeadingIcon(QStringLiteral("pin"));
        // The limit matches the text set below: six digits, which setObscured() turns into six
        // dots in the picture.
        pin->setDigitsOnly(6);
        pin->setObscured(true);
        pin->setText(QStringLiteral("482915"));
        f.layout->addWidget(pin);
        f.layout->addWidget(caption(QStringLiteral("TavikTextField · with an error line")));
        auto *withError = new TavikTextField(QStringLiteral("Código"));
        withError->setLeadingIcon(QStringLiteral("pin"));
        // This field is not limited to digits and checks no length; the four digits and the error
        // line are set by hand to show a plausible pair.
        withError->setText(QStringLiteral("1234"));
        withError->setErrorText(QStringLiteral("El código lleva 6 números."));
        f.layout->addWidget(withError);
        f.layout->addWidget(caption(QStringLiteral("TavikTextField · borderless with a hint; locked")));
        // Made without a label, so the hint is what names the field. Its text must stay empty,
        // because the hint shows only while nothing is typed.
        auto *hint = new TavikTextField;
        hint->setBordered(false);
        hint->setHint(QStringLiteral("Ej: D9B4"));
        f.layout->addWidget(hint);
        auto *locked = new TavikTextField(QStringLiteral("Ciudad"));
        locked->setText(QStringLiteral("Bogotá"));
        locked->setLocked(true);
        f.layout->addWidget(locked);
        out << sample(QStringLiteral("text_field_states"), f);
    }
    {
        Frame f = pageBehind();
        settle(f.widget.get());
        // The buttons are children of the frame but in none of its layouts, so they float over the
        // page and have to be placed by anchoring or by move().
        auto *round = new FloatingActionButton(QStringLiteral("add"), QString(), f.widget.get());
        // A button with only an icon has no text that could serve as its name, so it is given one
        // for screen readers; the extended button below has its label.
        round->setAccessibleName(QStringLiteral("Nuevo"));
        round->setAnchored(true);
        auto *extended = new FloatingActionButton(QStringLiteral("edit"), QStringLiteral("Nueva idea"), f.widget.get());
        extended->setAnchored(true, 96);
        auto *disabled = new FloatingActionButton(QStringLiteral("mic"), QString(), f.widget.get());
        disabled->setAccessibleName(QStringLiteral("Dictar"));
        disabled->setEnabled(false);
        // This one is not anchored and is placed by hand 24 from the left and bottom edges: in the
        // 420 high page its lower edge lies at 396.
        disabled->move(24, f.widget->height() - 24 - disabled->height());
        // Children added to a parent that is already visible stay hidden until they are shown
        // themselves, and settle() calls show() on the frame only.
        for (QWidget *w : {static_cast<QWidget *>(round), static_cast<QWidget *>(extended), static_cast<QWidget *>(disabled)})
            w->show();
        out << sample(QStringLiteral("floating_action_buttons"), f);
    }
    {
        Frame f = makeFrame(640);
        f.layout->addWidget(caption(QStringLiteral("RobotFigure · 165 neutral, 120 happy blanco, 72 sleepy")));
        f.layout->addWidget(row({new RobotFigure(165), new RobotFigure(120, Mood::happy, QStringLiteral("blanco")),
                                 new RobotFigure(72, Mood::sleepy)}));
        f.layout->addWidget(caption(QStringLiteral("RobotFigure · love rojo, content azul, unknown colour (plain body)")));
        // The last colour is no colour name but a text shaped like a path; as the caption says,
        // the figure is then to appear with the plain body.
        f.layout->addWidget(row({new RobotFigure(120, Mood::love, QStringLiteral("rojo")),
                                 new RobotFigure(120, Mood::content, QStringLiteral("azul")),
                                 new RobotFigure(120, Mood::sad, QStringLiteral("../../cuerpo"))}));
        out << sample(QStringLiteral("robot_figure"), f);
    }
    {
        Frame f = pageBehind();
        // Replaces the height of 420 from pageBehind() to give the calendar more room, and does so
        // before settle(), so the page is laid out at its final size when the picker opens.
        f.widget->setFixedSize(kFrameWidth, 600);
        settle(f.widget.get());
        DatePickerOptions options;
        // Fixed dates, with "today" among them, so the picture does not change with the day it is
        // made on. Today is also the last day allowed, which leaves later days of March out of
        // range, and the initial day is two days earlier, so that the two can be told apart.
        options.first = QDate(2020, 1, 1);
        options.last = QDate(2025, 3, 5);
        options.initial = QDate(2025, 3, 3);
        options.today = QDate(2025, 3, 5);
        DatePicker::open(f.widget.get(), options);
        out << sample(QStringLiteral("date_picker"), f);
    }
    {
        Frame f = pageBehind();
        // The notices follow the same order as the sheet: the page is settled, the notice posted
        // over it, and sample() settles both.
        settle(f.widget.get());
        Notice::post(f.widget.get(), QStringLiteral("Recordatorio guardado."), NoticeKind::Info, 60000);
        out << sample(QStringLiteral("notice_info"), f);
    }
    {
        Frame f = pageBehind();
        settle(f.widget.get());
        // The notice is kept to add its action after posting; sample() comes later, so the added
        // button is laid out before the picture is taken.
        auto *n = Notice::post(f.widget.get(), QStringLiteral("No se pudo guardar."), NoticeKind::Error, 60000);
        n->setAction(QStringLiteral("Reintentar"), [] {});
        out << sample(QStringLiteral("notice_error_with_action"), f);
    }
    {
        Frame f = pageBehind();
        settle(f.widget.get());
        Notice::post(f.widget.get(), QStringLiteral("Música enviada a la tarjeta SD de Tavik."), NoticeKind::Success, 60000);
        out << sample(QStringLiteral("notice_success"), f);
    }
    // The list keeps all frames alive together, and each is deleted when the last sample that
    // shares it goes.
    return out;
}

QImage WidgetGallery::render(QWidget *frame)
{
    // Settles again, so that changes made since the frame was built, or a widget that did not come
    // from build(), are laid out before the picture.
    settle(frame);
    // grab() paints the widget with its children into a pixmap without reading the screen, so it
    // works for these frames, and sheets or notices inside the frame are in the picture. The image
    // is a copy and does not need the widget afterwards.
    return frame->grab().toImage();
}

QStringList WidgetGallery::renderAll(const QString &dir, QString *error)
{
    // mkpath() also creates missing parent folders and succeeds if the folder exists. It comes
    // before build(), so a folder that cannot be made costs no work on the samples.
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create ") + dir;
        return {};
    }
    QStringList written;
    const QList<GallerySample> samples = build();
    for (const GallerySample &s : samples) {
        // Folder "out" and sample "icons" give "out/icons.png"; a file of that name from an
        // earlier run is replaced.
        const QString path = QDir(dir).filePath(s.name + QStringLiteral(".png"));
        if (!render(s.widget.get()).save(path, "PNG")) {
            if (error)
                *error = QStringLiteral("cannot write ") + path;
            // The first failure ends the run with an empty list, although pictures saved before it
            // stay in the folder. `error` is optional and is not touched on success, so callers
            // should go by the list and not by an old text in it.
            return {};
        }
        // Added only after a successful save, so the list names files that were written, in the
        // order of build().
        written << path;
    }
    return written;
}

}  // namespace tavik
