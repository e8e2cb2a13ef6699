// The shared views of the dark theme: card, gold button, soft icon, pill, headers, settings
// section and the styled label, read back offscreen.

#include "theme/fonts.h"
#include "theme/tavik_theme.h"
#include "utils/unhandled.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/divider.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/page_header.h"
#include "widgets/pill.h"
#include "widgets/seccion_ajustes.h"
#include "widgets/section_header.h"
#include "widgets/soft_icon.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/text_button.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QtMath>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

using namespace tavik;
using namespace Qt::StringLiterals;

namespace {

// Packs a role's colour into a QRgb, so that one QCOMPARE matches red, green, blue and alpha
// together.
QRgb argb(ColorRole role, qreal opacity = 1)
{
    return color(role, opacity).rgba();
}

// Renders the whole widget to read one pixel, with p counted in image pixels, which equal widget
// units only at a device pixel ratio of 1. fromRgba keeps the alpha, where building a QColor
// straight from the QRgb would make it opaque.
QColor pixelAt(QWidget &w, QPoint p)
{
    return QColor::fromRgba(w.grab().toImage().pixel(p));
}

// Colours on the page background compare after blending, so only opaque fills are read back
// from pixels; translucent ones are read from the widgets' accessors.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    // Each channel is judged on its own and alpha is left out: with tolerance 3, a red of 12
    // matches 15 but not 16.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

// The slots build fresh widgets, drive them through setters or simulated input, and read the
// result back from accessors, layout geometry or grabbed pixels. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row. What the slots share is the
// theme applied by initTestCase, on which the exact colours, sizes and font families depend.
class TestWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void goldButtonStates_data();
    void goldButtonStates();
    void goldButtonPaintsItsState();
    void busyGoldButtonIgnoresClicksAndKeys();
    void goldButtonWithoutActionIgnoresClicks();
    void goldButtonAccessibleState_data();
    void goldButtonAccessibleState();
    void goldButtonActionThatThrowsIsReported();
    void actionsMayDeleteTheirWidget();

    void cardLook();
    void cardCustomFillAndHighlight();
    void cardTapAction();
    void shadowLayerFollowsItsWidget();

    void softIconAndPillTints_data();
    void softIconAndPillTints();
    void pillKeepsTextPlain();

    void sectionHeaderAlone();
    void sectionHeaderWithSubtitleAndTrailing();
    void pageHeaderNoteAndDivider();
    void pageHeaderBackAction();
    void seccionAjustes_data();
    void seccionAjustes();
    void seccionAjustesAction();

    void styledLabelElidesAndWraps();
};

void TestWidgets::initTestCase()
{
    // A failure here ends the run: Qt Test skips the other slots when initTestCase fails, so no
    // colour or font is compared without the theme.
    QVERIFY(applyTavikTheme(*qApp));
}

void TestWidgets::goldButtonStates_data()
{
    QTest::addColumn<bool>("withAction");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("active");
    // The four rows cover every pairing of withAction and busy; active is expected only with an
    // action and no busy state.
    QTest::newRow("enabled") << true << false << true;
    QTest::newRow("no action: disabled") << false << false << false;
    QTest::newRow("busy with action") << true << true << false;
    QTest::newRow("busy without action") << false << true << false;
}

void TestWidgets::goldButtonStates()
{
    QFETCH(bool, withAction);
    QFETCH(bool, busy);
    QFETCH(bool, active);
    GoldButton b(QStringLiteral("Guardar"));
    if (withAction)
        b.setOnTap([] {});
    b.setBusy(busy);

    QCOMPARE(b.isActive(), active);
    QCOMPARE(b.height(), 56);
    QCOMPARE(b.sizeHint().height(), 56);
    QCOMPARE(b.spinnerVisible(), busy);
    QCOMPARE(b.hasGlow(), active);
    const QList<QColor> fills = b.fillColors();
    // The number of fills tells the two looks apart: three gradient stops when active, one flat
    // colour otherwise. A failed QCOMPARE leaves the slot, so checking the size first also guards
    // the indexing.
    if (active) {
        QCOMPARE(fills.size(), 3);
        QCOMPARE(fills[0].rgba(), argb(ColorRole::GoldGradientTop));
        QCOMPARE(fills[1].rgba(), argb(ColorRole::GoldGradientMid));
        QCOMPARE(fills[2].rgba(), argb(ColorRole::GoldGradientBottom));
        QCOMPARE(b.contentColor().rgba(), QRgb(0xFF1A1508));
        // White at 0.22 opacity: 0.22 * 255 = 56.1, so an alpha of 56. The inactive border below
        // uses 0.06, which gives 15.3 and so 15.
        QCOMPARE(b.borderColor().rgba(), QColor(255, 255, 255, qRound(0.22 * 255)).rgba());
        QCOMPARE(b.cursor().shape(), Qt::PointingHandCursor);
    } else {
        QCOMPARE(fills.size(), 1);
        QCOMPARE(fills[0].rgba(), QRgb(0xFF2A2C34));
        QCOMPARE(b.contentColor().rgba(), QRgb(0x73FFFFFF));
        QCOMPARE(b.borderColor().rgba(), QColor(255, 255, 255, qRound(0.06 * 255)).rgba());
    }
    // The label is Poppins 16, weight 700, as bundled.
    QCOMPARE(QFontInfo(b.font()).family(), familyPoppins());
    // Read through QFontInfo, so a fallback face without this weight fails even though the
    // requested font is right.
    QCOMPARE(QFontInfo(b.font()).weight(), 700);
}

void TestWidgets::goldButtonPaintsItsState()
{
    // The host is never shown; grab() renders the buttons without a window. Adding them to the
    // layout makes the host their parent, so they are destroyed with it.
    QWidget host;
    auto *l = new QVBoxLayout(&host);
    auto *enabled = new GoldButton(QStringLiteral("Guardar"), [] {});
    auto *disabled = new GoldButton(QStringLiteral("Guardar"));
    auto *busy = new GoldButton(QStringLiteral("Guardar"), [] {});
    busy->setBusy(true);
    for (auto *b : {enabled, disabled, busy}) {
        b->setFixedWidth(300);
        l->addWidget(b);
    }
    host.resize(340, 220);
    // Near the top edge, away from the label: the gradient's top, or the flat grey.
    const QPoint probe(40, 4);
    // Row 4 is already a little way into the gradient, hence the tolerance of 12 around its end
    // colour. Row 52 lies equally far from the other end of the 56-unit height.
    QVERIFY(near(pixelAt(*enabled, probe), color(ColorRole::GoldGradientTop), 12));
    QVERIFY(near(pixelAt(*enabled, QPoint(40, 52)), color(ColorRole::GoldGradientBottom), 12));
    QVERIFY(near(pixelAt(*disabled, probe), color(ColorRole::DisabledFill)));
    QVERIFY(near(pixelAt(*busy, probe), color(ColorRole::DisabledFill)));
    // Busy: a spinner in dark ink at the centre, no label (the label row is empty grey).
    const QImage busyImage = busy->grab().toImage();
    // The button is 300 by 56, so its centre is 150, 28, and the scan takes in 22 pixels each way
    // around it. Counting more than 5 dark pixels proves that a spinner is there without depending
    // on its angle.
    int ink = 0;
    for (int y = 17; y < 39; ++y)
        for (int x = 139; x < 161; ++x)
            ink += near(QColor(busyImage.pixel(x, y)), color(ColorRole::InkOnGold), 6);
    QVERIFY(ink > 5);
    int inkOutside = 0;
    // Row 28 runs through the middle of the button, left of the spinner; a single pixel off the
    // flat fill by more than 6 in a channel would count as label ink.
    for (int x = 40; x < 120; ++x)
        inkOutside += !near(QColor(busyImage.pixel(x, 28)), color(ColorRole::DisabledFill), 6);
    QCOMPARE(inkOutside, 0);
}

void TestWidgets::busyGoldButtonIgnoresClicksAndKeys()
{
    int taps = 0;
    GoldButton b(QStringLiteral("Enviar"), [&] { ++taps; });
    b.resize(200, 56);
    QSignalSpy tapped(&b, &GoldButton::tapped);
    // The click before busy is set proves that the callback and the signal each fire once, so the
    // unchanged counts further down are due to busy and not to a button that never worked.
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(100, 28));
    QCOMPARE(taps, 1);
    QCOMPARE(tapped.count(), 1);

    // While busy, the four ways to press are tried in turn: mouse, Space, Return and click().
    // Neither count may move.
    b.setBusy(true);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(100, 28));
    QTest::keyClick(&b, Qt::Key_Space);
    QTest::keyClick(&b, Qt::Key_Return);
    b.click();
    QCOMPARE(taps, 1);
    QCOMPARE(tapped.count(), 1);
    // An ignored press must not leave the button looking held down.
    QVERIFY(!b.isDown());

    // The action survives the busy period: clearing the flag is enough to make click() work again,
    // with no second setOnTap.
    b.setBusy(false);
    b.click();
    QCOMPARE(taps, 2);
}

void TestWidgets::goldButtonWithoutActionIgnoresClicks()
{
    GoldButton b(QStringLiteral("Enviar"));
    b.resize(200, 56);
    // The signal has to stay silent too, not just the missing callback.
    QSignalSpy tapped(&b, &GoldButton::tapped);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(100, 28));
    b.click();
    QCOMPARE(tapped.count(), 0);
    // Giving it an action enables it; clearing disables it again.
    int taps = 0;
    b.setOnTap([&] { ++taps; });
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(100, 28));
    QCOMPARE(taps, 1);
    b.clearOnTap();
    QVERIFY(!b.isActive());
    b.click();
    QCOMPARE(taps, 1);
    // A widget-level disable wins over the action.
    b.setOnTap([&] { ++taps; });
    b.setEnabled(false);
    QVERIFY(!b.isActive());
    // The single fill shows that the disabled look follows isActive(), even though an action is
    // still set.
    QCOMPARE(b.fillColors().size(), 1);
}

// What assistive technology reads: a button without an action is unavailable, whatever its
// owner asked; the owner's own disable holds across a new action.
void TestWidgets::goldButtonAccessibleState_data()
{
    // The steps are replayed in order on a new button, and available is the state expected after
    // the last one.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("available");
    QTest::newRow("no action") << QStringList{} << false;
    QTest::newRow("action") << QStringList{u"action"_s} << true;
    QTest::newRow("action cleared") << QStringList{u"action"_s, u"clear"_s} << false;
    QTest::newRow("owner enables, no action") << QStringList{u"enable"_s} << false;
    // Enabling a button that has no action yet shows nothing at first, but it must not keep a
    // later action from making the button available.
    QTest::newRow("owner enables, then an action") << QStringList{u"enable"_s, u"action"_s} << true;
    QTest::newRow("owner disables") << QStringList{u"action"_s, u"disable"_s} << false;
    // The owner's disable and the lack of an action are two separate reasons to be unavailable.
    // Here the second comes and goes while the first stays, so the button remains off.
    QTest::newRow("owner disables, action again")
        << QStringList{u"action"_s, u"disable"_s, u"clear"_s, u"action"_s} << false;
    QTest::newRow("owner disables, then enables") << QStringList{u"action"_s, u"disable"_s, u"enable"_s} << true;
    QTest::newRow("parent disabled, then enabled")
        << QStringList{u"action"_s, u"parent off"_s, u"parent on"_s} << true;
    // When a parent is enabled again, Qt also enables the children that were not disabled on their
    // own account. The action went away in the meantime, so the button has to stay off regardless.
    QTest::newRow("action cleared while the parent is disabled")
        << QStringList{u"action"_s, u"parent off"_s, u"clear"_s, u"parent on"_s} << false;
}

void TestWidgets::goldButtonAccessibleState()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, available);
    QWidget parent;
    auto *b = new GoldButton(u"Borrar"_s, &parent);
    // Steps other than action, clear, enable and disable act on the parent: "parent on" enables it
    // and anything else disables it.
    for (const QString &step : std::as_const(steps)) {
        if (step == u"action"_s)
            b->setOnTap([] {});
        else if (step == u"clear"_s)
            b->clearOnTap();
        else if (step == u"enable"_s)
            b->setEnabled(true);
        else if (step == u"disable"_s)
            b->setEnabled(false);
        else
            parent.setEnabled(step == u"parent on"_s);
    }
    // Qt keeps ownership of the interface, so it is not deleted here. Its disabled flag,
    // isEnabled(), isActive() and the number of fills must all agree, so that what is read aloud
    // matches what is painted.
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(b);
    QVERIFY(a11y);
    QCOMPARE(a11y->role(), QAccessible::Button);
    QCOMPARE(a11y->text(QAccessible::Name), u"Borrar"_s);
    QCOMPARE(!a11y->state().disabled, available);
    QCOMPARE(b->isEnabled(), available);
    QCOMPARE(b->isActive(), available);
    QCOMPARE(b->fillColors().size(), available ? 3 : 1);
}

void TestWidgets::goldButtonActionThatThrowsIsReported()
{
    QStringList reported;
    const auto previous = setUnhandledObserver([&](const QString &e) { reported << e; });
    // The exception has to be stopped inside click(); otherwise it would leave this slot before
    // the earlier observer is put back. The report carries the text of what().
    GoldButton b(QStringLiteral("Enviar"), [] { throw std::runtime_error("boom"); });
    b.click();
    // Restored before the comparison, because a failing QCOMPARE returns at once and the observer
    // refers to the local list.
    setUnhandledObserver(previous);
    QCOMPARE(reported, QStringList{QStringLiteral("boom")});
}

void TestWidgets::actionsMayDeleteTheirWidget()
{
    // A tap that closes the view deletes the widget inside its own action; nothing may touch
    // it afterwards (the sanitizer build catches a use after free).
    auto *button = new GoldButton(QStringLiteral("Cerrar"));
    // The lambda captures the local pointer, which outlives the call. Nothing is compared in this
    // slot: it passes by reaching its end without a crash or a sanitizer report.
    button->setOnTap([&] { delete button; });
    button->click();

    auto *card = new TavikCard;
    card->resize(200, 100);
    card->setOnTap([&] { delete card; });
    // Here the card disappears while a mouse event is still being delivered to it, so the handler
    // that ran the action must not use its members on the way back.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 50));

    auto *header = new PageHeader(QStringLiteral("Detalle"));
    header->setOnBack([&] { delete header; });
    // The click starts in the back button, but the action deletes the header around it. The
    // settings section below is the same case with its action button.
    header->backButton()->click();

    auto *section = new SeccionAjustes(QStringLiteral("Ubicación"));
    section->setAction(QStringLiteral("Editar"), [&] { delete section; });
    section->actionButton()->click();
}

void TestWidgets::cardLook()
{
    auto *content = new StyledLabel(QStringLiteral("Batería"), TextRole::TitleMedium);
    TavikCard card(content);
    QCOMPARE(card.child(), content);
    // The card becomes the parent of its content, which is why the label is created with new and
    // not on the stack.
    QCOMPARE(content->parentWidget(), &card);
    QCOMPARE(card.padding(), QMargins(16, 16, 16, 16));
    QCOMPARE(card.fillColor().rgba(), QRgb(0xFF0C0A07));
    // 0x33 is an alpha of 51, one fifth of 255.
    QCOMPARE(card.borderColor().rgba(), QRgb(0x33D8B876));
    QCOMPARE(card.borderWidth(), 1.0);
    QVERIFY(card.hasShadow());
    QCOMPARE(card.shadowLayer()->shadows(), kCardShadow);
    QCOMPARE(card.shadowLayer()->radius(), 20.0);
    QVERIFY(!card.hasTapAction());
    // A card without an action takes no focus, so Tab passes it by.
    QCOMPARE(card.focusPolicy(), Qt::NoFocus);

    card.resize(240, card.sizeHint().height());
    // The height is the label's own hint plus the padding above and below; the border adds nothing
    // to it.
    QCOMPARE(card.height(), 16 + content->sizeHint().height() + 16);
    card.setShadowEnabled(false);  // the shadow would show through the cut corner
    const QImage img = card.grab().toImage();
    // Four units above the bottom edge is still inside the 16-unit padding, so the probe meets the
    // fill and no text.
    QVERIFY(near(QColor(img.pixel(120, card.height() - 4)), color(ColorRole::CardFill)));
    // Corners of radius 20: the very corner lies outside the box.
    QCOMPARE(qAlpha(img.pixel(1, 1)), 0);
    // The corner arc is centred on 20, 20. Pixel 1, 1 lies about 26 units from there, outside the
    // radius and so transparent, while 20, 1 is right under the point where the straight top edge
    // begins.
    QVERIFY(qAlpha(img.pixel(20, 1)) > 0);
    // The padding is laid out around the child.
    card.show();
    // The layout places the child when the window is shown, so its geometry is read only after
    // that.
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(content->geometry(), card.rect().marginsRemoved(QMargins(16, 16, 16, 16)));
}

// The shadow is a sibling right under the card: it follows the card's parent, geometry,
// stacking and visibility, paints below it, takes no clicks, and goes with it.
void TestWidgets::shadowLayerFollowsItsWidget()
{
    QWidget window;
    window.resize(640, 420);
    window.setAutoFillBackground(true);
    auto *card = new TavikCard(nullptr, QMargins(16, 16, 16, 16), std::nullopt, &window);
    card->setGeometry(100, 60, 240, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    BoxShadowLayer *layer = card->shadowLayer();
    QVERIFY(layer);
    // Neither widget may use a QGraphicsEffect: the shadow is the work of a separate layer.
    QVERIFY(!window.graphicsEffect() && !card->graphicsEffect());
    // The extents may be fractional and are rounded up on each side, so a reach of 10.2 becomes 11
    // and the whole-pixel geometry still covers the blur.
    const QMarginsF e = shadowExtent(kCardShadow);
    const QMargins reach(qCeil(e.left()), qCeil(e.top()), qCeil(e.right()), qCeil(e.bottom()));
    // Tests parent, visibility, geometry and stacking in one go. children() lists siblings from
    // the bottom up, so the layer's index plus one being the card's means nothing sits between
    // them. The parent is looked up on each call, which keeps the check usable after the card is
    // moved to another parent.
    const auto followsCard = [&]() {
        const QObjectList order = card->parentWidget()->children();
        return layer->parentWidget() == card->parentWidget() && layer->isVisible() == card->isVisible()
            && layer->geometry() == card->geometry().marginsAdded(reach)
            && order.indexOf(layer) + 1 == order.indexOf(card);
    };
    QVERIFY(followsCard());

    // Dark below the card, the page's own colour far from it; clicks on the shadow go past it.
    const QImage shot = window.grab().toImage();
    const QColor page = window.palette().color(QPalette::Window);
    QCOMPARE(shot.pixelColor(600, 400).rgb(), page.rgb());
    // The card covers y 60 to 180, so this point is 10 units below its lower edge and halfway
    // along it, well within the shadow.
    QVERIFY(shot.pixel(220, 190) != page.rgb());
    // childAt() passes over widgets that are transparent for mouse events, so null means that the
    // layer covering this point lets clicks through to the window.
    QCOMPARE(window.childAt(220, 190), nullptr);

    card->move(150, 90);
    QVERIFY(followsCard());
    card->resize(300, 160);
    QVERIFY(followsCard());
    // The new sibling starts out on top of the card. Raising the card then has to bring the layer
    // along, or the sibling would end up between the two.
    auto *later = new QWidget(&window);
    later->show();
    card->raise();
    QVERIFY(followsCard());
    card->hide();
    // The helper compares visibility as well, so it also holds when both are hidden; the next line
    // makes sure that they are.
    QVERIFY(followsCard());
    QVERIFY(layer->isHidden());
    card->show();
    QVERIFY(followsCard());
    // Only the layer goes while the card stays visible. Switching the shadow on again must bring
    // back the same layer, since the helper still looks at the first pointer.
    card->setShadowEnabled(false);
    QVERIFY(layer->isHidden() && !card->hasShadow());
    card->setShadowEnabled(true);
    QVERIFY(followsCard());

    // Into another parent (as a layout does), and away with the card.
    auto *holder = new QWidget(&window);
    holder->setGeometry(0, 0, 640, 420);
    holder->show();
    // setParent() hides a widget, so the card has to be shown again. The layer must have moved to
    // the new parent too, as the same object.
    card->setParent(holder);
    card->show();
    QVERIFY(followsCard());
    // The layer is the card's sibling and not its child, so Qt does not delete it along with the
    // card; the card has to see to that itself. The QPointer turns null once the layer is
    // destroyed.
    QPointer<BoxShadowLayer> gone(layer);
    delete card;
    QVERIFY(gone.isNull());

    // The gold button glows only while it can be pressed.
    auto *button = new GoldButton(QStringLiteral("Guardar"), &window);
    button->setGeometry(40, 300, 200, 56);
    button->show();
    QVERIFY(button->hasGlow() == false);
    button->setOnTap([] {});
    QVERIFY(button->hasGlow());
    // The card's layer is gone by now, so the layer found under the window should be the button's,
    // and owner() confirms it.
    BoxShadowLayer *glow = window.findChild<BoxShadowLayer *>();
    QVERIFY(glow && glow->owner() == button && glow->isVisible());
    button->setBusy(true);
    QVERIFY(glow->isHidden());
}

void TestWidgets::cardCustomFillAndHighlight()
{
    TavikCard card(nullptr, QMargins(24, 24, 24, 24), color(ColorRole::FieldFill));
    QCOMPARE(card.fillColor().rgba(), QRgb(0xFF14110B));
    QCOMPARE(card.padding(), QMargins(24, 24, 24, 24));
    card.setHighlightColor(color(ColorRole::Gold));
    QCOMPARE(card.borderColor().rgba(), QRgb(0xFFC6A15B));
    // The highlight changes the width as well as the colour: the plain border is exactly 1 wide.
    QVERIFY(card.borderWidth() > 1);
    card.resize(200, 100);
    // The probe is on the outermost row, where the border may be blended with what lies around it,
    // hence the wide tolerance of 40.
    QVERIFY(near(pixelAt(card, QPoint(100, 0)), color(ColorRole::Gold), 40));
    // Passing nullopt returns to the theme's values, both for the highlight and for the fill
    // below.
    card.setHighlightColor(std::nullopt);
    QCOMPARE(card.borderColor().rgba(), QRgb(0x33D8B876));
    card.setFillColor(std::nullopt);
    QCOMPARE(card.fillColor().rgba(), QRgb(0xFF0C0A07));
}

void TestWidgets::cardTapAction()
{
    TavikCard card;
    card.resize(200, 100);
    QSignalSpy tapped(&card, &TavikCard::tapped);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(100, 50));
    QCOMPARE(tapped.count(), 0);  // cards without an action do not react

    int taps = 0;
    // Setting an action also turns the focus policy from NoFocus to StrongFocus, so the card can
    // be reached by Tab and answers to Return.
    card.setOnTap([&] { ++taps; });
    QVERIFY(card.hasTapAction());
    QCOMPARE(card.focusPolicy(), Qt::StrongFocus);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(100, 50));
    QTest::keyClick(&card, Qt::Key_Return);
    QCOMPARE(taps, 2);
    // Each tap runs the callback and emits the signal once, whether it came from the mouse or the
    // keyboard.
    QCOMPARE(tapped.count(), 2);
    // Pressing inside and releasing outside is no tap.
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(100, 50));
    // The card is 200 wide, so x 300 is outside it. The release is still sent to the card, which
    // has to compare the position itself.
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(300, 50));
    QCOMPARE(taps, 2);
}

void TestWidgets::softIconAndPillTints_data()
{
    QTest::addColumn<int>("role");
    // Roles are stored in the table as int and cast back to ColorRole by the test.
    QTest::newRow("gold") << int(ColorRole::Gold);
    QTest::newRow("sky") << int(ColorRole::Sky);
    QTest::newRow("error") << int(ColorRole::Error);
    QTest::newRow("muted white") << int(ColorRole::TextMuted);
}

void TestWidgets::softIconAndPillTints()
{
    QFETCH(int, role);
    const QColor c = color(ColorRole(role));
    SoftIcon icon(QStringLiteral("alarm"), c, 54, 26);
    QCOMPARE(icon.size(), QSize(54, 54));
    QCOMPARE(icon.iconSize(), 26);
    QCOMPARE(icon.fillColor().rgb(), c.rgb());
    // The tint scales the colour's own alpha and does not replace it. For an opaque colour, 255 *
    // 0.12 = 30.6 gives 31 and the border's 0.18 gives 45.9, so 46.
    QCOMPARE(icon.fillColor().alpha(), qRound(c.alpha() * 0.12));
    QCOMPARE(icon.borderColor().alpha(), qRound(c.alpha() * 0.18));
    // The glyph is drawn in the full colour at the centre (read back for opaque colours).
    const QImage img = icon.grab().toImage();
    // Starts out true for a translucent colour, which skips both loops. For an opaque one they
    // stop at the first match. A 26-unit glyph in a 54-unit box leaves 14 on each side, so the
    // scan runs from 14 to 39.
    bool glyph = c.alpha() < 255;
    for (int y = 14; y < 40 && !glyph; ++y)
        for (int x = 14; x < 40 && !glyph; ++x)
            glyph = qAlpha(img.pixel(x, y)) >= c.alpha() - 2 && near(QColor(img.pixel(x, y)), c, 6);
    QVERIFY(glyph);

    Pill pill(QStringLiteral("Conectado"), c, QStringLiteral("check_circle"));
    QCOMPARE(pill.fillColor().rgb(), c.rgb());
    // The pill is tinted a little more strongly than the icon: an opaque colour gets 255 * 0.14 =
    // 35.7, so 36, and a border of 63.75, so 64.
    QCOMPARE(pill.fillColor().alpha(), qRound(c.alpha() * 0.14));
    QCOMPARE(pill.borderColor().alpha(), qRound(c.alpha() * 0.25));
    const QFontInfo info(pill.font());
    QCOMPARE(info.family(), familyInter());
    QCOMPARE(info.weight(), 700);
    QCOMPARE(info.pixelSize(), 11);
    // Padding 10 across and 4 down around the 12-unit icon, a 5-unit gap and the text.
    Pill bare(QStringLiteral("Conectado"), c);
    // Both pills have the same text, so the subtraction cancels text and padding and leaves just
    // the icon and its gap, 17 units.
    QCOMPARE(pill.sizeHint().width() - bare.sizeHint().width(), 12 + 5);
    // Even without an icon the pill keeps at least the icon's height plus the padding, 20 units in
    // all.
    QVERIFY(bare.sizeHint().height() >= 12 + 8);
}

void TestWidgets::pillKeepsTextPlain()
{
    Pill pill(QStringLiteral("<b>x</b>"), color(ColorRole::Gold));
    QCOMPARE(pill.text(), QStringLiteral("<b>x</b>"));
    // If the tags were read as markup, both pills would show one letter and be about equally wide.
    // The seven extra characters must add more than 20 units.
    Pill plain(QStringLiteral("x"), color(ColorRole::Gold));
    // Tags are drawn as characters, so the pill is wider than the bare letter.
    QVERIFY(pill.sizeHint().width() > plain.sizeHint().width() + 20);
}

void TestWidgets::sectionHeaderAlone()
{
    SectionHeader header(QStringLiteral("Próximos"));
    QCOMPARE(header.layout()->contentsMargins(), QMargins(0, 4, 0, 8));
    // The subtitle label exists even when there is no subtitle; it is hidden, so the accessor can
    // be used without a null check.
    QVERIFY(header.subtitleLabel()->isHidden());
    QCOMPARE(header.trailing(), nullptr);
    const TextStyle s = header.titleLabel()->textStyle();
    QCOMPARE(s.family, familyPoppins());
    QCOMPARE(s.size, 18.0);
    QCOMPARE(s.weight, 700);
    QCOMPARE(s.letterSpacing, -0.3);
    QCOMPARE(s.color.rgba(), QRgb(0xFFFFFFFF));
    header.resize(300, header.sizeHint().height());
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    QCOMPARE(header.titleLabel()->y(), 4);
    // QRect::bottom() is y + height - 1, so one more unit is taken off to get the real gap. A
    // title at y 4 and 27 high has its bottom at 30; in a header 39 high that leaves 39 - 30 - 1 =
    // 8. right() works the same way in the checks further down.
    QCOMPARE(header.height() - header.titleLabel()->geometry().bottom() - 1, 8);
}

void TestWidgets::sectionHeaderWithSubtitleAndTrailing()
{
    auto *trailing = new TextButton(QStringLiteral("Ver todo"));
    SectionHeader header(QStringLiteral("Un título de sección bastante largo para el ancho"),
                         QStringLiteral("Lo que viene"), trailing);
    QCOMPARE(header.trailing(), trailing);
    QVERIFY(!header.subtitleLabel()->isHidden());
    const TextStyle sub = header.subtitleLabel()->textStyle();
    QCOMPARE(sub.size, 13.0);
    QCOMPARE(sub.weight, 500);
    QCOMPARE(sub.color.rgba(), QRgb(0xB8FFFFFF));
    // At 260 units the title does not fit beside the button, which forces the cut checked below.
    header.resize(260, header.sizeHint().height());
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    // Subtitle 2 units below the title; trailing on the right; the long title cut.
    QCOMPARE(header.subtitleLabel()->y() - header.titleLabel()->geometry().bottom() - 1, 2);
    QVERIFY(trailing->x() > header.titleLabel()->geometry().right());
    QVERIFY(header.titleLabel()->isElided());
    // displayedLines() returns the text as drawn, so the cut line ends in the ellipsis character
    // and not in the title's last word.
    QVERIFY(header.titleLabel()->displayedLines().first().endsWith(QChar(0x2026)));
}

void TestWidgets::pageHeaderNoteAndDivider()
{
    PageHeader header(QStringLiteral("Archivos"), QStringLiteral("Tu workspace"));
    QCOMPARE(header.padding(), QMargins(32, 24, 32, 0));
    QCOMPARE(header.titleSize(), 26.0);
    QCOMPARE(header.titleLabel()->textStyle().weight, 800);
    QCOMPARE(header.titleLabel()->textStyle().lineHeight, 1.15);
    QCOMPARE(header.divider()->boxHeight(), 24);
    QCOMPARE(header.divider()->color().rgba(), QRgb(0x14FFFFFF));
    header.resize(500, header.sizeHint().height());
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    // No note: straight from the title row to the divider.
    QVERIFY(header.noteLabel()->isHidden());
    // The hidden note takes neither height nor spacing: the divider starts on the row right after
    // the subtitle.
    QCOMPARE(header.divider()->y(), header.subtitleLabel()->geometry().bottom() + 1);
    QCOMPARE(header.subtitleLabel()->y() - header.titleLabel()->geometry().bottom() - 1, 3);
    QCOMPARE(header.titleLabel()->pos(), QPoint(32, 24));

    header.setNote(QStringLiteral("Los documentos que Tavik crea quedan aquí."));
    header.resize(500, header.sizeHint().height());
    // The header is already on screen, so the layout change caused by the note arrives as a posted
    // event. It has to be processed before any position is read.
    QApplication::processEvents();
    QVERIFY(!header.noteLabel()->isHidden());
    // The 12-unit gap comes and goes with the note, as the check without one showed.
    QCOMPARE(header.noteLabel()->y() - header.subtitleLabel()->geometry().bottom() - 1, 12);
    QCOMPARE(header.noteLabel()->textStyle().size, 12.5);
    QCOMPARE(header.noteLabel()->textStyle().color.rgba(), QRgb(0x73FFFFFF));
    QCOMPARE(header.divider()->y(), header.noteLabel()->geometry().bottom() + 1);

    // The multimedia page's size and insets.
    PageHeader media(QStringLiteral("Multimedia"), QString(), QString(), nullptr, 24, QMargins(16, 8, 16, 0));
    QCOMPARE(media.titleSize(), 24.0);
    // titleSize() only repeats what was asked for; this confirms that the matched font is really
    // 24 pixels.
    QCOMPARE(QFontInfo(media.titleLabel()->font()).pixelSize(), 24);
    QCOMPARE(media.padding(), QMargins(16, 8, 16, 0));
}

void TestWidgets::pageHeaderBackAction()
{
    auto *trailing = new GoldButton(QStringLiteral("Nuevo"), [] {});
    // The fixed policy holds the button at its size hint, so the title takes up the spare width
    // and the gap between them is exactly the header's spacing.
    trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PageHeader header(QStringLiteral("Detalle"), QStringLiteral("Sub"), QString(), trailing);
    QVERIFY(!header.hasBackAction());
    QVERIFY(header.backButton()->isHidden());
    int backs = 0;
    header.setOnBack([&] { ++backs; });
    QVERIFY(!header.backButton()->isHidden());
    header.resize(600, header.sizeHint().height());
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    QCOMPARE(header.titleLabel()->x() - header.backButton()->geometry().right() - 1, 12);
    QCOMPARE(trailing->x() - header.titleLabel()->geometry().right() - 1, 16);
    QTest::mouseClick(header.backButton(), Qt::LeftButton);
    QCOMPARE(backs, 1);
    // An empty function counts as no action and hides the button again.
    header.setOnBack({});
    QVERIFY(header.backButton()->isHidden());
}

void TestWidgets::seccionAjustes_data()
{
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<bool>("primera");
    QTest::addColumn<QString>("shown");
    // Accented letters have to survive the change of case, as in ó to Ó. The original spelling
    // stays available from titulo(), and only shownTitle() is in capitals.
    QTest::newRow("first: no divider, capitals") << "Conexión" << true << "CONEXIÓN";
    QTest::newRow("later: divider above") << "Ubicación y noticias" << false << "UBICACIÓN Y NOTICIAS";
}

void TestWidgets::seccionAjustes()
{
    QFETCH(QString, titulo);
    QFETCH(bool, primera);
    QFETCH(QString, shown);
    SeccionAjustes section(titulo, primera);
    QCOMPARE(section.titulo(), titulo);
    QCOMPARE(section.shownTitle(), shown);
    // The divider object is there in both cases; for the first section it is merely hidden.
    QCOMPARE(section.divider()->isHidden(), primera);
    QCOMPARE(section.divider()->boxHeight(), 32);
    const TextStyle s = section.titleLabel()->textStyle();
    QCOMPARE(s.family, familyPoppins());
    QCOMPARE(s.size, 12.5);
    QCOMPARE(s.weight, 700);
    QCOMPARE(s.letterSpacing, 1.1);
    QCOMPARE(s.color.rgba(), QRgb(0xFFFFFFFF));
    section.resize(400, section.sizeHint().height());
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    // A hidden widget takes no room in a layout, so the first section's title starts at 0 and a
    // later one starts below the 32-unit divider.
    QCOMPARE(section.titleLabel()->y(), primera ? 0 : 32);
    QCOMPARE(section.height() - section.titleLabel()->geometry().bottom() - 1, 6);
}

void TestWidgets::seccionAjustesAction()
{
    SeccionAjustes section(QStringLiteral("Ubicación"));
    QVERIFY(!section.hasAction());
    QVERIFY(section.actionButton()->isHidden());
    int taps = 0;
    section.setAction(QStringLiteral("Editar"), [&] { ++taps; });
    QCOMPARE(section.actionText(), QStringLiteral("Editar"));
    QCOMPARE(section.actionButton()->color().rgba(), QRgb(0xFFC6A15B));
    section.resize(400, section.sizeHint().height());
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    QTest::mouseClick(section.actionButton(), Qt::LeftButton);
    QCOMPARE(taps, 1);
    // The text decides: when it is empty the action is removed, even though a callback is passed
    // along with it.
    section.setAction(QString(), [&] { ++taps; });
    QVERIFY(!section.hasAction());
    QVERIFY(section.actionText().isEmpty());
}

void TestWidgets::styledLabelElidesAndWraps()
{
    // Outside text stays plain: tags are characters.
    StyledLabel tags(QStringLiteral("<b>negrita</b>"), TextRole::BodyMedium);
    // Given its full size hint, the label has room for the whole text, so the line comes back
    // uncut with its tags.
    tags.resize(tags.sizeHint());
    QCOMPARE(tags.displayedLines(), QStringList{QStringLiteral("<b>negrita</b>")});

    StyledLabel label(QStringLiteral("Tavik puede ordenar tus descargas en carpetas por tipo y deshacerlo"),
                      TextRole::BodyMedium);
    // Without wrapping, the text stays on one line at any width, and at 120 units its end is cut
    // off.
    label.resize(120, label.sizeHint().height());
    QCOMPARE(label.displayedLines().size(), 1);
    QVERIFY(label.isElided());

    label.setWrap(true);
    QVERIFY(label.hasHeightForWidth());
    // The number of lines depends on the font's metrics, so it is measured and fed into the
    // expected height below.
    const int lines = int(label.displayedLines().size());
    QVERIFY(lines > 2);
    QVERIFY(!label.isElided());
    // Line height 1.4 of 14 units per line.
    QCOMPARE(label.heightForWidth(120), qCeil(lines * 14 * 1.4));

    // The text needs more than two lines at this width, so the limit drops some of it and the
    // label counts as elided again.
    label.setMaxLines(2);
    QCOMPARE(label.displayedLines().size(), 2);
    QVERIFY(label.isElided());

    // Line breaks in the text are kept when wrapping.
    StyledLabel breaks(QStringLiteral("uno\ndos"), TextRole::BodyMedium);
    breaks.setWrap(true);
    // Either word fits easily in 300 units, so the second line can come only from the line break.
    breaks.resize(300, 100);
    // The extra parentheses keep the preprocessor from splitting the list at its comma into
    // further macro arguments.
    QCOMPARE(breaks.displayedLines(), (QStringList{QStringLiteral("uno"), QStringLiteral("dos")}));
}

// Supplies main() and the QApplication that initTestCase reaches through qApp. The .moc include
// after it is needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
