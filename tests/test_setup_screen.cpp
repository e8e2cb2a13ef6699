// The first-run screen against the fake service: what the owner types becomes the robot id in
// the service's canonical form (or trimmed, when the service cannot say), Enter acts as
// "Conectar", blank input stores nothing, and every tap calls again.

#include "screens/setup/desktop_setup_screen.h"
#include "screens/setup/donde_esta_id.h"
#include "services/controller/tavik_controller.h"
#include "tests/support/screen_fixture.h"
#include "theme/tavik_theme.h"
#include "utils/preferences.h"
#include "widgets/gold_button.h"
#include "widgets/robot_figure.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace tavik;
using namespace tavik::testing;

namespace {

// The service knows one robot, "D9B4", whose full id is "tavik-00d9b4"; it answers 404 for any
// other id.
void serveCanonicalIds(FakeService &service)
{
    // Malformed JSON, a body that is not an object and a missing "device" all end as an empty
    // string, and so as the 404.
    service.setHandler("POST", QStringLiteral("/vinculo/estado"), [](const RecordedRequest &r) {
        const auto body = nlohmann::ordered_json::parse(r.body.toStdString(), nullptr, false);
        const std::string device = body.is_object() ? body.value("device", std::string()) : std::string();
        // Case is ignored on this side only, so the tests can check that the screen sends the
        // letters as typed.
        if (QString::fromStdString(device).toUpper() == QStringLiteral("D9B4"))
            return CannedAnswer::json({{"dueno", false}, {"device", "tavik-00d9b4"}});
        return CannedAnswer::json({{"error", "no_existe"}}, 404);
    });
}

}  // namespace

// Drives the screen with clicks and keys, then reads the outcome from the controller, the
// preferences and the requests the fake service recorded. Each test has its own fixture, so no id
// carries over from one to the next.
class TestSetupScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }
    void showsTheCardTexts();
    void storesTheCanonicalId_data();
    void storesTheCanonicalId();
    void enterActsAsConectar();
    void blankInputStoresNothing_data();
    void blankInputStoresNothing();
    void everyTapCallsAgain();
};

void TestSetupScreen::showsTheCardTexts()
{
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopSetupScreen screen(s.ctx);
    screen.resize(900, 700);
    screen.show();
    QStringList texts;
    // Gathers the labels at any depth, so the checks below hold wherever in the card a text sits.
    for (auto *l : screen.findChildren<StyledLabel *>())
        texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("Conecta tu Tavik")));
    QVERIFY(texts.contains(DondeEstaId::titulo()));
    // The steps share one label, a line for each, so they are looked for as a single joined text.
    QVERIFY(texts.contains(DondeEstaId::pasos().join(QLatin1Char('\n'))));
    // The fourth step. value() gives an empty string for a shorter list, which fails the
    // comparison instead of stopping the program.
    QCOMPARE(DondeEstaId::pasos().value(3), QStringLiteral("Escribe solo esos 4, sin «Tavik-»."));
    QCOMPARE(screen.idField()->hint(), QStringLiteral("Ej: D9B4"));
    QCOMPARE(screen.idField()->lineEdit()->placeholderText(), QStringLiteral("Ej: D9B4"));
    QCOMPARE(screen.conectarButton()->label(), QStringLiteral("Conectar"));
    QVERIFY(screen.conectarButton()->isActive());  // always enabled
    QCOMPARE(screen.figure()->figureSize(), 140.0);
    QCOMPARE(screen.figure()->mood(), Mood::neutral);
    QCOMPARE(screen.figure()->colorName(), QStringLiteral("negro"));
    // The card is at most 420 wide, centred.
    QWidget *card = screen.conectarButton()->parentWidget()->parentWidget();
    // The screen is 900 wide, so a card that simply filled it would fail. The card is found as the
    // button's grandparent: another container between them would make this measure the wrong
    // widget.
    QVERIFY(card->width() <= DesktopSetupScreen::kMaxCardWidth);
    // The field has the focus from the start.
    QTRY_VERIFY(screen.idField()->lineEdit()->hasFocus());
}

void TestSetupScreen::storesTheCanonicalId_data()
{
    // What goes into the field, what the request must carry, and what must end up as the robot id.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("stored");
    const QString canonical = QStringLiteral("tavik-00d9b4");
    QTest::newRow("as shown") << QStringLiteral("D9B4") << QStringLiteral("D9B4") << canonical;
    QTest::newRow("lower case") << QStringLiteral("d9b4") << QStringLiteral("d9b4") << canonical;
    // Only the outer blanks go: "  d9B4 " is sent as "d9B4", with its mixed case.
    QTest::newRow("spaces around") << QStringLiteral("  d9B4 ") << QStringLiteral("d9B4") << canonical;
    QTest::newRow("trailing line break") << QStringLiteral("D9B4\n") << QStringLiteral("D9B4") << canonical;
    QTest::newRow("tabs and line breaks") << QStringLiteral("\t d9b4 \r\n") << QStringLiteral("d9b4") << canonical;
    // The service does not know it: the trimmed text becomes the id.
    QTest::newRow("unknown, trimmed") << QStringLiteral(" zz99\n") << QStringLiteral("zz99") << QStringLiteral("zz99");
    // The inner space makes it an id the service does not know, so it takes the 404 path and is
    // stored as sent, "d9 b4".
    QTest::newRow("inner space kept") << QStringLiteral(" d9 b4 ") << QStringLiteral("d9 b4") << QStringLiteral("d9 b4");
}

void TestSetupScreen::storesTheCanonicalId()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(QString, stored);
    ScreenFixture s;
    serveCanonicalIds(s.f.service);
    QVERIFY(s.start());
    DesktopSetupScreen screen(s.ctx);
    screen.show();
    // A pasted id may carry a line break; the field keeps what the owner put there.
    screen.idField()->setText(typed);
    QTest::mouseClick(screen.conectarButton(), Qt::LeftButton);

    QTRY_COMPARE(s.f.controller->robotId(), stored);
    const auto requests = s.f.requests("POST", QStringLiteral("/vinculo/estado"));
    // Counted once the id has settled, so the answer is already in and a single click is seen to
    // have made a single request.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(ControllerFixture::bodyOf(requests[0])["device"].get<std::string>(), sent.toStdString());
    // Read through reopen() and not through the live preferences object, to check what was stored.
    QCOMPARE(s.f.prefs.reopen()->string(QStringLiteral("robotDeviceId"), QString()), stored);
    // The link restarts with the stored id.
    QTRY_VERIFY(s.f.device.linkStarts().contains(stored));
}

void TestSetupScreen::enterActsAsConectar()
{
    ScreenFixture s;
    serveCanonicalIds(s.f.service);
    QVERIFY(s.start());
    DesktopSetupScreen screen(s.ctx);
    screen.show();
    // The test never sets the focus itself; the screen has to have given it to the field.
    QTRY_VERIFY(screen.idField()->lineEdit()->hasFocus());
    QTest::keyClicks(screen.idField()->lineEdit(), QStringLiteral("d9b4"));
    QTest::keyClick(screen.idField()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(s.f.controller->robotId(), QStringLiteral("tavik-00d9b4"));
    QCOMPARE(s.f.requests("POST", QStringLiteral("/vinculo/estado")).size(), 1);
}

void TestSetupScreen::blankInputStoresNothing_data()
{
    QTest::addColumn<QString>("typed");
    // A null string; the comparison with the field's text at the end still holds, as Qt treats
    // null and empty strings as equal.
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces") << QStringLiteral("    ");
    QTest::newRow("line break") << QStringLiteral(" \n");
}

void TestSetupScreen::blankInputStoresNothing()
{
    QFETCH(QString, typed);
    ScreenFixture s;
    serveCanonicalIds(s.f.service);
    QVERIFY(s.start());
    DesktopSetupScreen screen(s.ctx);
    screen.show();
    // Created after start() and before the click, so it counts only what the click causes.
    QSignalSpy changed(s.f.controller.get(), &TavikController::changed);
    screen.idField()->setText(typed);
    QTest::mouseClick(screen.conectarButton(), Qt::LeftButton);
    // The id is empty before and after, so this signal is the only sign that the tap was handled.
    // Without the wait, the checks below could pass before anything had happened.
    QTRY_COMPARE(changed.size(), 1);  // the empty id is applied
    QCOMPARE(s.f.controller->robotId(), QString());
    QVERIFY(s.f.requests("POST", QStringLiteral("/vinculo/estado")).isEmpty());
    // The screen is unchanged: the text stays, the button stays enabled.
    QCOMPARE(screen.idField()->text(), typed);
    // Blank input does not disable the button, so the owner can type an id and tap again.
    QVERIFY(screen.conectarButton()->isActive());
}

void TestSetupScreen::everyTapCallsAgain()
{
    ScreenFixture s;
    serveCanonicalIds(s.f.service);
    QVERIFY(s.start());
    DesktopSetupScreen screen(s.ctx);
    screen.show();
    QSignalSpy asked(&screen, &DesktopSetupScreen::conectarPedido);
    screen.idField()->setText(QStringLiteral("d9b4"));
    QTest::mouseClick(screen.conectarButton(), Qt::LeftButton);
    // No wait between the clicks, so the second comes before the first answer has been handled. A
    // button that switched itself off during a request would lose it.
    QTest::mouseClick(screen.conectarButton(), Qt::LeftButton);
    QCOMPARE(asked.size(), 2);
    // Both requests must have reached the service before they are counted.
    QVERIFY(s.f.service.waitForRequests(2));
    QCOMPARE(s.f.requests("POST", QStringLiteral("/vinculo/estado")).size(), 2);
    // Both answers carry the same canonical id, so the order they arrive in does not matter.
    QTRY_COMPARE(s.f.controller->robotId(), QStringLiteral("tavik-00d9b4"));
}

// Builds the application object before running the tests; initTestCase() needs it for the theme.
QTEST_MAIN(TestSetupScreen)
#include "test_setup_screen.moc"
