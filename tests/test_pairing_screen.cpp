// The pairing screen against the fake service, in every mode: the owner check, creating a PIN,
// entering it, the forgotten-PIN reset, no connection, "Ahora no" and "Este no es mi Tavik",
// with the exact texts and messages, the local checks that never reach the service, and the
// busy state while a call runs.

#include "screens/pairing/vinculo_screen.h"
#include "screens/pairing/vinculo_textos.h"
#include "services/pairing/vinculo.h"
#include "tests/support/screen_fixture.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tavik;
using namespace tavik::testing;
using OJson = nlohmann::ordered_json;

// Lets QTest columns and QFETCH carry these types inside a QVariant. The macro has to stand
// outside any namespace, hence its place above the anonymous one.
Q_DECLARE_METATYPE(tavik::VinculoModo)
Q_DECLARE_METATYPE(tavik::testing::CannedAnswer)

namespace {

const QString kDevice = QStringLiteral("tavik-0a1b2c");
// The name shown for kDevice in the texts: its last four characters in upper case, so 0a1b2c gives
// 1B2C.
const QString kCorto = QStringLiteral("Tavik-1B2C");

// A pairing screen over the fake service; counts its callbacks.
struct Pairing {
    ScreenFixture s;
    // The three counters let a test check that the expected callback ran once and also that the
    // other ones did not.
    int noEsMio = 0;
    int ahoraNo = 0;
    int listo = 0;
    // Declared last and so destroyed first, while the context it was built with still exists.
    std::unique_ptr<VinculoScreen> screen;

    // Waits until the pairing store has loaded, so that each screen opens on a settled state.
    Pairing()
    {
        s.f.vinculo->cargar();
        QTRY_VERIFY(s.f.vinculo->cargado());
    }

    // The owner check answers `estado`; the screen is created and shown.
    VinculoScreen &open(const CannedAnswer &estado, bool withAhoraNo = true)
    {
        // Has to be set before the screen is made: the screen asks for the owner by itself,
        // without any press from the test.
        s.f.service.setAnswer("POST", QStringLiteral("/vinculo/estado"), estado);
        // The callbacks capture this object, so it must stay where it is while the screen lives. A
        // null second callback is how a caller says that "Ahora no" is not offered.
        screen = std::make_unique<VinculoScreen>(
            s.ctx, kDevice, [this] { ++noEsMio; }, withAhoraNo ? std::function<void()>([this] { ++ahoraNo; }) : nullptr,
            [this] { ++listo; });
        screen->resize(600, 800);
        screen->show();
        return *screen;
    }

    // Calling it again for the same operation replaces the earlier answer, which is how a test
    // makes a second attempt end differently.
    void answer(const QString &op, const CannedAnswer &a) { s.f.service.setAnswer("POST", QStringLiteral("/vinculo/") + op, a); }
    QList<RecordedRequest> calls(const QString &op) const { return s.f.requests("POST", QStringLiteral("/vinculo/") + op); }
    OJson lastBody(const QString &op) const
    {
        // With no call recorded this returns a JSON null, because last() must not be used on an
        // empty list.
        const auto c = calls(op);
        return c.isEmpty() ? OJson() : ControllerFixture::bodyOf(c.last());
    }

    // The enabled button with that label, or nullptr.
    template<typename T> T *button(const QString &label) const
    {
        // Matches by accessible name and skips buttons hidden within the screen, so a button that
        // belongs to another mode gives nullptr. Disabled buttons are still found, which
        // busyLocksEverything() needs in order to look at them.
        for (T *b : screen->findChildren<T *>())
            if (b->accessibleName() == label && b->isVisibleTo(screen.get()))
                return b;
        return nullptr;
    }
    GoldButton *gold(const QString &label) const { return button<GoldButton>(label); }
    TextButton *text(const QString &label) const { return button<TextButton>(label); }
    void clickGold(const QString &label) const
    {
        GoldButton *b = gold(label);
        // The label is the failure message, so a missing button is named in the output.
        QVERIFY2(b, qPrintable(label));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void clickText(const QString &label) const
    {
        TextButton *b = text(label);
        QVERIFY2(b, qPrintable(label));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QStringList shownTexts() const
    {
        // Labels hidden inside the screen are left out, so a text is listed only if its mode
        // really shows it. An error that has been cleared therefore disappears from the list.
        QStringList out;
        for (auto *l : screen->findChildren<StyledLabel *>())
            if (l->isVisibleTo(screen.get()))
                out << l->text();
        return out;
    }
};

// A JSON value as text: a string as it is, anything else as JSON.
QString str(const OJson &value)
{
    // dump() on a string would keep the quotation marks, so "482915" would not compare equal to
    // the typed PIN. A JSON null comes out as the word null, which keeps an absent field apart
    // from an empty one.
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// Works on its own copy of the answer. The delay keeps a call running long enough for the test to
// look at the screen in the meantime, or to destroy it.
CannedAnswer delayed(CannedAnswer answer, int ms)
{
    answer.delayMs = ms;
    return answer;
}

// The reply to the owner check. With false the screen goes to crear, with true to entrar, so this
// one value picks the starting mode of most tests.
CannedAnswer dueno(bool tiene, const char *email = "")
{
    return CannedAnswer::json({{"dueno", tiene}, {"email", email}});
}

}  // namespace

// Each screen test opens a Pairing, and the reply to the first call, estado, leads to sinRed,
// crear or entrar; a successful recuperar moves entrar on to codigo. Answers are set before the
// press that uses them. Results that depend on the service are awaited with the QTRY macros, while
// plain QCOMPARE right after a click checks what the click must do at once.
class TestPairingScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Applied once, before the first widget of any test is created.
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }
    void texts_data();
    void texts();
    void localChecks_data();
    void localChecks();
    void ownerCheckWithoutAnswerShowsSinRed_data();
    void ownerCheckWithoutAnswerShowsSinRed();
    void reintentarAsksAgain();
    void createPinStoresTheToken();
    void createAnsweredTieneDuenoGoesToEnter();
    void createSendsAnEmptyEmailAndShowsTheServiceVerdict();
    void enterFailures_data();
    void enterFailures();
    void enterSendsAShortPinAsTyped();
    void answerWithoutTokenStoresNothing();
    void busyLocksEverything();
    void forgotAndReset();
    void resetRequestKeepsTheOwnerCheckEmail_data();
    void resetRequestKeepsTheOwnerCheckEmail();
    void resetFailures_data();
    void resetFailures();
    void volverClearsTheFields();
    void noEsMioInEveryMode();
    void answersAfterTheScreenIsGoneAreDropped();
};

void TestPairingScreen::texts_data()
{
    QTest::addColumn<VinculoModo>("modo");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("texto");
    // While the owner check runs there is neither title nor text; the screen shows only its
    // spinner.
    QTest::newRow("cargando") << VinculoModo::cargando << QString() << QString() << QString();
    QTest::newRow("sinRed") << VinculoModo::sinRed << QString() << QStringLiteral("Sin conexión")
                            << QStringLiteral("Para vincular a Tavik-1B2C el teléfono necesita internet.");
    QTest::newRow("crear") << VinculoModo::crear << QString() << QStringLiteral("Protege a Tavik-1B2C")
                           << QStringLiteral("Crea un PIN de 6 números. Se pedirá a cualquier otro teléfono que quiera "
                                             "vincular este Tavik. El correo sirve para recuperarlo si lo olvidas.");
    QTest::newRow("entrar") << VinculoModo::entrar << QString() << QStringLiteral("Tavik-1B2C ya tiene dueño")
                            << QStringLiteral("Ingresa el PIN de este Tavik para vincularlo a este teléfono.");
    QTest::newRow("codigo with e-mail")
        << VinculoModo::codigo << QStringLiteral("a***@correo.co") << QStringLiteral("Revisa tu correo")
        << QStringLiteral("Enviamos un código a a***@correo.co. Vence en 15 minutos. Al cambiar el PIN se "
                          "desvinculan los demás teléfonos.");
    // With no e-mail known, fixed words take the place of the address inside the same sentence.
    QTest::newRow("codigo without e-mail")
        << VinculoModo::codigo << QString() << QStringLiteral("Revisa tu correo")
        << QStringLiteral("Enviamos un código a el correo del dueño. Vence en 15 minutos. Al cambiar el PIN se "
                          "desvinculan los demás teléfonos.");
}

void TestPairingScreen::texts()
{
    QFETCH(VinculoModo, modo);
    QFETCH(QString, email);
    QFETCH(QString, titulo);
    QFETCH(QString, texto);
    // Asks the text functions directly, without a screen. The other tests check that the screen
    // shows these texts.
    QCOMPARE(VinculoTextos::titulo(modo, kCorto), titulo);
    QCOMPARE(VinculoTextos::texto(modo, kCorto, email), texto);
}

void TestPairingScreen::localChecks_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("repetido");
    QTest::addColumn<QString>("error");
    QTest::newRow("ok") << QStringLiteral("482915") << QStringLiteral("482915") << QString();
    // Both entries are equal, so only the length can be at fault.
    QTest::newRow("short") << QStringLiteral("48291") << QStringLiteral("48291") << QStringLiteral("El PIN lleva 6 números.");
    QTest::newRow("empty") << QString() << QString() << QStringLiteral("El PIN lleva 6 números.");
    // The two differ in the last digit only, and both have the right length.
    QTest::newRow("differ") << QStringLiteral("482915") << QStringLiteral("482916")
                            << QStringLiteral("Los dos PIN no coinciden.");
    // Only the first PIN is measured. A repeat of five digits is caught because it differs, so the
    // message is about the mismatch and not the length.
    QTest::newRow("repeat short") << QStringLiteral("482915") << QStringLiteral("48291")
                                  << QStringLiteral("Los dos PIN no coinciden.");
}

void TestPairingScreen::localChecks()
{
    QFETCH(QString, pin);
    QFETCH(QString, repetido);
    QFETCH(QString, error);
    // No error comes back as an empty optional, turned into an empty string here to match the "ok"
    // row.
    QCOMPARE(VinculoTextos::errorPines(pin, repetido).value_or(QString()), error);
    QCOMPARE(VinculoTextos::errorCodigo(QStringLiteral("12345")).value_or(QString()),
             QStringLiteral("El código lleva 6 números."));
    QVERIFY(!VinculoTextos::errorCodigo(QStringLiteral("123456")));

    // On the screen: the error shows and nothing is sent.
    Pairing p;
    VinculoScreen &screen = p.open(dueno(false));
    QTRY_COMPARE(screen.modo(), VinculoModo::crear);
    screen.pinField()->setText(pin);
    screen.pin2Field()->setText(repetido);
    // Set for the refused rows as well: if the screen sent a bad PIN after all, the call would
    // succeed and be counted at the end.
    p.answer(QStringLiteral("reclamar"), CannedAnswer::json({{"token", "t1"}}));
    p.clickGold(QStringLiteral("Guardar PIN"));
    if (error.isEmpty()) {
        QTRY_COMPARE(p.calls(QStringLiteral("reclamar")).size(), 1);
    } else {
        // Checked without waiting, since the local check runs within the click itself.
        QCOMPARE(screen.errorText(), error);
        QVERIFY(p.shownTexts().contains(error));
        // A refused attempt must not leave the screen locked, or the correction below could not be
        // typed.
        QVERIFY(!screen.busy());
        // Corrected, it sends; the refused attempt had sent nothing.
        screen.pinField()->setText(QStringLiteral("482915"));
        screen.pin2Field()->setText(QStringLiteral("482915"));
        p.clickGold(QStringLiteral("Guardar PIN"));
        QTRY_COMPARE(p.listo, 1);
        // The successful attempt also removes the message of the refused one.
        QCOMPARE(screen.errorText(), QString());
    }
    // One call in either branch: the valid row sends at once, the others only after the
    // correction.
    QCOMPARE(p.calls(QStringLiteral("reclamar")).size(), 1);
    QCOMPARE(str(p.lastBody(QStringLiteral("reclamar"))["pin"]), QStringLiteral("482915"));
}

// A server error, a reply of not found and a broken connection all have to end in the same mode.
void TestPairingScreen::ownerCheckWithoutAnswerShowsSinRed_data()
{
    QTest::addColumn<CannedAnswer>("estado");
    QTest::newRow("500") << CannedAnswer::json({{"error", "x"}}, 500);
    QTest::newRow("404") << CannedAnswer::json(OJson::object(), 404);
    QTest::newRow("dropped") << CannedAnswer::dropped();
}

void TestPairingScreen::ownerCheckWithoutAnswerShowsSinRed()
{
    QFETCH(CannedAnswer, estado);
    Pairing p;
    VinculoScreen &screen = p.open(estado);
    // open() does not wait for the reply, so the screen is still in its first mode here.
    QCOMPARE(screen.modo(), VinculoModo::cargando);
    QVERIFY(!screen.findChildren<Spinner *>().isEmpty());
    QTRY_COMPARE(screen.modo(), VinculoModo::sinRed);
    // value(0) gives a default request when nothing was recorded, where an index would be out of
    // range. The comparison covers the whole body: the check sends the device id and nothing else.
    QVERIFY(ControllerFixture::bodyOf(p.calls(QStringLiteral("estado")).value(0)) == (OJson{{"device", kDevice.toStdString()}}));
    const QStringList shown = p.shownTexts();
    QVERIFY(shown.contains(QStringLiteral("Sin conexión")));
    QVERIFY(shown.contains(QStringLiteral("Para vincular a Tavik-1B2C el teléfono necesita internet.")));
    QVERIFY(p.gold(QStringLiteral("Reintentar")));
    QCOMPARE(p.gold(QStringLiteral("Reintentar"))->iconName(), QStringLiteral("refresh"));
    // Whether the robot has an owner is still unknown in this mode, and only "Ahora no" is offered
    // as a way out.
    QVERIFY(!p.text(QStringLiteral("Este no es mi Tavik")));
    p.clickText(QStringLiteral("Ahora no"));
    QCOMPARE(p.ahoraNo, 1);
    QCOMPARE(p.noEsMio, 0);

    // Without the callback there is no "Ahora no".
    Pairing q;
    // A second, separate fixture with the same failing answer but without the callback.
    VinculoScreen &other = q.open(estado, false);
    QTRY_COMPARE(other.modo(), VinculoModo::sinRed);
    QVERIFY(!q.text(QStringLiteral("Ahora no")));
}

void TestPairingScreen::reintentarAsksAgain()
{
    Pairing p;
    VinculoScreen &screen = p.open(CannedAnswer::json(OJson::object(), 500));
    QTRY_COMPARE(screen.modo(), VinculoModo::sinRed);
    // Replaced before the press, because the retry sends its request straight away.
    p.s.f.service.setAnswer("POST", QStringLiteral("/vinculo/estado"), dueno(true, "d***@x.co"));
    // Created once sinRed is reached, so it counts just the two changes of the retry: to cargando
    // and then to entrar.
    QSignalSpy modes(&screen, &VinculoScreen::modoChanged);
    p.clickGold(QStringLiteral("Reintentar"));
    // The change to cargando happens within the click, before any reply can arrive.
    QCOMPARE(screen.modo(), VinculoModo::cargando);
    QTRY_COMPARE(screen.modo(), VinculoModo::entrar);
    QCOMPARE(modes.size(), 2);
    // One check from opening the screen and one from the retry.
    QCOMPARE(p.calls(QStringLiteral("estado")).size(), 2);
    // The masked address from the check is kept, since the reset step may need it later.
    QCOMPARE(screen.ownerEmail(), QStringLiteral("d***@x.co"));
    QVERIFY(p.shownTexts().contains(QStringLiteral("Tavik-1B2C ya tiene dueño")));
    QVERIFY(p.text(QStringLiteral("Olvidé el PIN")));
    QVERIFY(p.text(QStringLiteral("Este no es mi Tavik")));
    // The callback was given, yet the button is absent: once the service has answered, this way
    // out is gone.
    QVERIFY(!p.text(QStringLiteral("Ahora no")));
}

void TestPairingScreen::createPinStoresTheToken()
{
    Pairing p;
    VinculoScreen &screen = p.open(dueno(false));
    QTRY_COMPARE(screen.modo(), VinculoModo::crear);
    QCOMPARE(screen.shownTitle(), QStringLiteral("Protege a Tavik-1B2C"));
    QCOMPARE(screen.pinField()->label(), QStringLiteral("PIN"));
    QCOMPARE(screen.pin2Field()->label(), QStringLiteral("Repite el PIN"));
    QCOMPARE(screen.emailField()->label(), QStringLiteral("Correo"));
    QVERIFY(screen.pinField()->isObscured());
    QVERIFY(!screen.emailField()->isObscured());
    // Digits only, at most 6.
    QTest::keyClicks(screen.pinField()->lineEdit(), QStringLiteral("48a29-15999"));
    // The letter and the hyphen are dropped, which leaves 482915999, and the field stops after six
    // digits.
    QCOMPARE(screen.pinField()->text(), QStringLiteral("482915"));
    screen.pin2Field()->setText(QStringLiteral("482915"));
    // The spaces and the line break around the address must not reach the service; the body is
    // compared with the bare address below.
    screen.emailField()->setText(QStringLiteral("  ana@correo.co \n"));
    p.answer(QStringLiteral("reclamar"), CannedAnswer::json({{"ok", true}, {"token", "tok-new"}}));
    p.clickGold(QStringLiteral("Guardar PIN"));
    // The callback is the sign that the whole call has ended, so the stored token and the body can
    // be checked without further waiting.
    QTRY_COMPARE(p.listo, 1);
    const OJson body = p.lastBody(QStringLiteral("reclamar"));
    QCOMPARE(str(body["device"]), kDevice);
    QCOMPARE(str(body["pin"]), QStringLiteral("482915"));
    QCOMPARE(str(body["email"]), QStringLiteral("ana@correo.co"));
    // Only the presence of the field is checked, not its value.
    QVERIFY(body.contains("telefono"));
    // The token from the reply is now the key stored for this robot, and falta() turns false for
    // it.
    QCOMPARE(p.s.f.vinculo->llaveDe(kDevice).value_or(QString()), QStringLiteral("tok-new"));
    QVERIFY(!p.s.f.vinculo->falta(kDevice));
    QVERIFY(!screen.busy());
    QCOMPARE(screen.errorText(), QString());
}

void TestPairingScreen::createAnsweredTieneDuenoGoesToEnter()
{
    Pairing p;
    VinculoScreen &screen = p.open(dueno(false));
    QTRY_COMPARE(screen.modo(), VinculoModo::crear);
    screen.pinField()->setText(QStringLiteral("482915"));
    screen.pin2Field()->setText(QStringLiteral("482915"));
    screen.emailField()->setText(QStringLiteral("ana@correo.co"));
    // The owner check said there was no owner, but the robot has one by the time the PIN is sent.
    // The service decides, and the screen has to follow.
    p.answer(QStringLiteral("reclamar"), CannedAnswer::json({{"error", "tiene_dueno"}}, 409));
    p.clickGold(QStringLiteral("Guardar PIN"));
    QTRY_COMPARE(screen.modo(), VinculoModo::entrar);
    // The message survives the change of mode; without it the user would not learn why the form is
    // a different one.
    QCOMPARE(screen.errorText(), QStringLiteral("Este Tavik ya tiene dueño. Pide el PIN."));
    QVERIFY(p.shownTexts().contains(QStringLiteral("Este Tavik ya tiene dueño. Pide el PIN.")));
    // Both PIN fields are emptied: the PIN typed was meant to be a new one, and this mode asks for
    // the owner's existing PIN.
    QCOMPARE(screen.pinField()->text(), QString());
    QCOMPARE(screen.pin2Field()->text(), QString());
    // Clearing never empties the e-mail.
    QCOMPARE(screen.emailField()->text(), QStringLiteral("ana@correo.co"));
    QCOMPARE(p.listo, 0);
    // No token came back, so the robot still counts as not paired.
    QVERIFY(p.s.f.vinculo->falta(kDevice));
}

void TestPairingScreen::createSendsAnEmptyEmailAndShowsTheServiceVerdict()
{
    Pairing p;
    VinculoScreen &screen = p.open(dueno(false));
    QTRY_COMPARE(screen.modo(), VinculoModo::crear);
    // Six digits, typed the same twice, so the local checks let it pass. That it is too simple is
    // the service's verdict, pin_debil.
    screen.pinField()->setText(QStringLiteral("111111"));
    screen.pin2Field()->setText(QStringLiteral("111111"));
    p.answer(QStringLiteral("reclamar"), CannedAnswer::json({{"error", "pin_debil"}}, 400));
    p.clickGold(QStringLiteral("Guardar PIN"));
    QTRY_COMPARE(screen.errorText(), QStringLiteral("Usa 6 números que no sean todos iguales ni seguidos (como 123456)."));
    // A field that was left out would read as null here, so this also shows that the e-mail key is
    // sent when nothing was typed.
    QCOMPARE(str(p.lastBody(QStringLiteral("reclamar"))["email"]), QStringLiteral(""));
    // Typed values stay for a correction.
    QCOMPARE(screen.modo(), VinculoModo::crear);
    QCOMPARE(screen.pinField()->text(), QStringLiteral("111111"));
    // The second refusal replaces the first message, and the PIN still in the fields is sent again
    // as it is.
    p.answer(QStringLiteral("reclamar"), CannedAnswer::json({{"error", "email"}}, 400));
    p.clickGold(QStringLiteral("Guardar PIN"));
    QTRY_COMPARE(screen.errorText(), QStringLiteral("Ese correo no parece válido."));
}

void TestPairingScreen::enterFailures_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("pin, attempts left") << CannedAnswer::json({{"error", "pin"}, {"quedan", 2}}, 401)
                                        << QStringLiteral("PIN incorrecto. Te quedan 2 intentos.");
    // With no attempts left the second sentence is dropped; it does not announce zero.
    QTest::newRow("pin, none left") << CannedAnswer::json({{"error", "pin"}, {"quedan", 0}}, 401)
                                    << QStringLiteral("PIN incorrecto.");
    // 125 seconds are a little over two minutes and are rounded up to 3, so the user is not told
    // to come back too early.
    QTest::newRow("locked, minutes") << CannedAnswer::json({{"error", "bloqueado"}, {"segundos", 125}}, 429)
                                     << QStringLiteral("Demasiados intentos. Prueba de nuevo en 3 min.");
    // Long waits are given in hours: 7200 seconds make exactly 2.
    QTest::newRow("locked, hours") << CannedAnswer::json({{"error", "bloqueado"}, {"segundos", 7200}}, 429)
                                   << QStringLiteral("Demasiados intentos. Prueba de nuevo en 2 h.");
    QTest::newRow("no owner") << CannedAnswer::json({{"error", "sin_dueno"}}, 400)
                              << QStringLiteral("Este Tavik no tiene dueño todavía.");
    QTest::newRow("needs proof") << CannedAnswer::json({{"error", "falta_prueba"}}, 403)
                                 << QStringLiteral("Acerca el teléfono a Tavik para vincularlo.");
    // Without an error code the HTTP status itself goes into the message.
    QTest::newRow("other") << CannedAnswer::json(OJson::object(), 503) << QStringLiteral("No se pudo (error 503).");
    // Here there is no HTTP status to show, so the message speaks of the connection.
    QTest::newRow("no connection") << CannedAnswer::dropped()
                                   << QStringLiteral("Sin conexión con el servidor. Intenta de nuevo.");
}

void TestPairingScreen::enterFailures()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(QString, message);
    Pairing p;
    VinculoScreen &screen = p.open(dueno(true));
    QTRY_COMPARE(screen.modo(), VinculoModo::entrar);
    screen.pinField()->setText(QStringLiteral("482915"));
    p.answer(QStringLiteral("entrar"), answer);
    p.clickGold(QStringLiteral("Vincular"));
    QTRY_COMPARE(screen.errorText(), message);
    QVERIFY(p.shownTexts().contains(message));
    QCOMPARE(screen.modo(), VinculoModo::entrar);
    // A failure that stays in this mode keeps the typed PIN, so that one wrong digit can be
    // corrected.
    QCOMPARE(screen.pinField()->text(), QStringLiteral("482915"));
    QVERIFY(!screen.busy());
    // The completion callback belongs to success only; a failure has to leave the user on this
    // screen.
    QCOMPARE(p.listo, 0);
}

void TestPairingScreen::enterSendsAShortPinAsTyped()
{
    Pairing p;
    VinculoScreen &screen = p.open(dueno(true));
    QTRY_COMPARE(screen.modo(), VinculoModo::entrar);
    QCOMPARE(screen.pinField()->label(), QStringLiteral("PIN"));
    p.answer(QStringLiteral("entrar"), CannedAnswer::json({{"token", "tok-entrar"}}));
    // The test gives the field no focus itself; the screen is expected to place it there on
    // reaching this mode. It is awaited because the window system may grant it late.
    QTRY_VERIFY(screen.pinField()->lineEdit()->hasFocus());
    QTest::keyClicks(screen.pinField()->lineEdit(), QStringLiteral("12"));
    QTest::keyClick(screen.pinField()->lineEdit(), Qt::Key_Return);  // Enter submits
    QTRY_COMPARE(p.listo, 1);
    const OJson body = p.lastBody(QStringLiteral("entrar"));
    // Unlike creating a PIN, entering one has no length check on the screen: two digits go out as
    // typed and the service judges them.
    QCOMPARE(str(body["pin"]), QStringLiteral("12"));
    QCOMPARE(str(body["device"]), kDevice);
    QCOMPARE(p.s.f.vinculo->llaveDe(kDevice).value_or(QString()), QStringLiteral("tok-entrar"));
}

void TestPairingScreen::answerWithoutTokenStoresNothing()
{
    Pairing p;
    VinculoScreen &screen = p.open(dueno(true));
    QTRY_COMPARE(screen.modo(), VinculoModo::entrar);
    screen.pinField()->setText(QStringLiteral("482915"));
    // A successful reply that brings no token.
    p.answer(QStringLiteral("entrar"), CannedAnswer::json({{"ok", true}}));
    p.clickGold(QStringLiteral("Vincular"));
    // The callback still runs, so it tells a caller that the call ended well, not that a key was
    // stored. The checks below show that the robot still lacks one.
    QTRY_COMPARE(p.listo, 1);
    QCOMPARE(screen.modo(), VinculoModo::entrar);
    QVERIFY(!screen.busy());
    QCOMPARE(screen.errorText(), QString());
    QVERIFY(!p.s.f.vinculo->llaveDe(kDevice));
    QVERIFY(p.s.f.vinculo->falta(kDevice));
}

void TestPairingScreen::busyLocksEverything()
{
    Pairing p;
    VinculoScreen &screen = p.open(dueno(true));
    QTRY_COMPARE(screen.modo(), VinculoModo::entrar);
    screen.pinField()->setText(QStringLiteral("482915"));
    // The 300 ms hold the reply back while everything up to the wait for the end of the call is
    // checked.
    p.answer(QStringLiteral("entrar"), delayed(CannedAnswer::json({{"error", "pin"}, {"quedan", 1}}, 401), 300));
    p.clickGold(QStringLiteral("Vincular"));
    // Busy from the click itself, so there is no moment in which a second press could get through.
    QVERIFY(screen.busy());
    GoldButton *vincular = p.gold(QStringLiteral("Vincular"));
    QVERIFY(vincular->busy());
    QVERIFY(vincular->spinnerVisible());
    QVERIFY(!p.text(QStringLiteral("Olvidé el PIN"))->isEnabled());
    QVERIFY(!p.text(QStringLiteral("Este no es mi Tavik"))->isEnabled());
    // The field is locked but keeps its text, which is still there after the failure.
    QVERIFY(screen.pinField()->isLocked());
    // A second press of anything does nothing.
    QTest::mouseClick(vincular, Qt::LeftButton);
    // These presses land on disabled buttons. If one got through, it would show as a recuperar
    // call or as a count in noEsMio.
    QTest::mouseClick(p.text(QStringLiteral("Olvidé el PIN")), Qt::LeftButton);
    QTest::mouseClick(p.text(QStringLiteral("Este no es mi Tavik")), Qt::LeftButton);
    QTest::keyClick(screen.pinField()->lineEdit(), Qt::Key_Return);
    QTest::keyClicks(screen.pinField()->lineEdit(), QStringLiteral("9"));
    // The 9 typed during the call has not been added.
    QCOMPARE(screen.pinField()->text(), QStringLiteral("482915"));
    QCOMPARE(p.noEsMio, 0);
    QTRY_VERIFY(!screen.busy());
    // The first click alone reached the service; the second click and the Enter key sent nothing.
    QCOMPARE(p.calls(QStringLiteral("entrar")).size(), 1);
    QVERIFY(p.calls(QStringLiteral("recuperar")).isEmpty());
    QCOMPARE(screen.errorText(), QStringLiteral("PIN incorrecto. Te quedan 1 intentos."));
    // The end of the call has to undo the locking even when it failed, or the PIN could not be
    // corrected.
    QVERIFY(!screen.pinField()->isLocked());
    QVERIFY(p.text(QStringLiteral("Olvidé el PIN"))->isEnabled());
    // The next call clears the error while it runs.
    p.answer(QStringLiteral("entrar"), delayed(CannedAnswer::json({{"error", "pin"}, {"quedan", 0}}, 401), 200));
    p.clickGold(QStringLiteral("Vincular"));
    // The old message goes as soon as the new call starts. The 200 ms delay makes that visible,
    // because the reply would otherwise bring the next message at once.
    QCOMPARE(screen.errorText(), QString());
    QVERIFY(!p.shownTexts().contains(QStringLiteral("PIN incorrecto. Te quedan 1 intentos.")));
    QTRY_COMPARE(screen.errorText(), QStringLiteral("PIN incorrecto."));
}

void TestPairingScreen::forgotAndReset()
{
    Pairing p;
    VinculoScreen &screen = p.open(dueno(true, "d***@x.co"));
    QTRY_COMPARE(screen.modo(), VinculoModo::entrar);
    // A leftover PIN in the field. It must be gone in the next mode, where the same field asks for
    // the new PIN.
    screen.pinField()->setText(QStringLiteral("000000"));
    p.answer(QStringLiteral("recuperar"), CannedAnswer::json({{"ok", true}, {"email", "a***@correo.co"}}));
    p.clickText(QStringLiteral("Olvidé el PIN"));
    QTRY_COMPARE(screen.modo(), VinculoModo::codigo);
    // Asking for a code takes the device id only; the PIN typed before is not sent along.
    QVERIFY(ControllerFixture::bodyOf(p.calls(QStringLiteral("recuperar")).value(0)) == (OJson{{"device", kDevice.toStdString()}}));
    QCOMPARE(screen.pinField()->text(), QString());
    QCOMPARE(p.listo, 0);
    QVERIFY(p.shownTexts().contains(QStringLiteral("Revisa tu correo")));
    // The owner check gave d***@x.co, but the address shown is the one from the reply to
    // recuperar.
    QVERIFY(p.shownTexts().contains(QStringLiteral("Enviamos un código a a***@correo.co. Vence en 15 minutos. Al cambiar "
                                                   "el PIN se desvinculan los demás teléfonos.")));
    QCOMPARE(screen.codeField()->label(), QStringLiteral("Código"));
    // The two PIN fields are the same ones as before under new labels, which is why their contents
    // have to be cleared between modes.
    QCOMPARE(screen.pinField()->label(), QStringLiteral("PIN nuevo"));
    QCOMPARE(screen.pin2Field()->label(), QStringLiteral("Repite el PIN nuevo"));
    // The code is readable while it is typed; only the PIN fields are hidden.
    QVERIFY(!screen.codeField()->isObscured());
    QVERIFY(screen.pinField()->isObscured());
    QVERIFY(p.text(QStringLiteral("Volver")));
    QVERIFY(p.text(QStringLiteral("Este no es mi Tavik")));

    // The local checks, code first.
    screen.codeField()->setText(QStringLiteral("12345"));
    // Code and PIN are both too short here, and only the message about the code appears.
    screen.pinField()->setText(QStringLiteral("1"));
    p.clickGold(QStringLiteral("Cambiar PIN"));
    QCOMPARE(screen.errorText(), QStringLiteral("El código lleva 6 números."));
    screen.codeField()->setText(QStringLiteral("123456"));
    p.clickGold(QStringLiteral("Cambiar PIN"));
    // With the code corrected, the next check in line is reached: the length of the new PIN, and
    // after it the comparison with its repeat.
    QCOMPARE(screen.errorText(), QStringLiteral("El PIN lleva 6 números."));
    screen.pinField()->setText(QStringLiteral("482915"));
    screen.pin2Field()->setText(QStringLiteral("482916"));
    p.clickGold(QStringLiteral("Cambiar PIN"));
    QCOMPARE(screen.errorText(), QStringLiteral("Los dos PIN no coinciden."));

    screen.pin2Field()->setText(QStringLiteral("482915"));
    // Set only now, as the three refused attempts above are not expected to send anything.
    p.answer(QStringLiteral("restablecer"), CannedAnswer::json({{"token", "tok-reset"}}));
    p.clickGold(QStringLiteral("Cambiar PIN"));
    QTRY_COMPARE(p.listo, 1);
    QCOMPARE(p.calls(QStringLiteral("restablecer")).size(), 1);  // the refused attempts sent nothing
    const OJson body = p.lastBody(QStringLiteral("restablecer"));
    QCOMPARE(str(body["device"]), kDevice);
    QCOMPARE(str(body["codigo"]), QStringLiteral("123456"));
    QCOMPARE(str(body["pin"]), QStringLiteral("482915"));
    // A successful reset pairs this phone as well: its token is stored just like the one from
    // entrar.
    QCOMPARE(p.s.f.vinculo->llaveDe(kDevice).value_or(QString()), QStringLiteral("tok-reset"));
}

void TestPairingScreen::resetRequestKeepsTheOwnerCheckEmail_data()
{
    // Held as bytes because dueno() takes a C string; an empty QByteArray still gives a valid
    // empty one.
    QTest::addColumn<QByteArray>("checkEmail");
    QTest::addColumn<CannedAnswer>("recuperar");
    QTest::addColumn<QString>("shown");
    QTest::newRow("reply without e-mail") << QByteArray("d***@x.co") << CannedAnswer::json({{"ok", true}})
                                          << QStringLiteral("d***@x.co");
    // Neither reply names an address, so the fixed words are shown.
    QTest::newRow("neither has one") << QByteArray() << CannedAnswer::json({{"ok", true}})
                                     << QStringLiteral("el correo del dueño");
    // When both replies have one, the later one replaces the address from the owner check.
    QTest::newRow("reply's e-mail wins") << QByteArray("d***@x.co") << CannedAnswer::json({{"email", "n***@y.co"}})
                                         << QStringLiteral("n***@y.co");
}

void TestPairingScreen::resetRequestKeepsTheOwnerCheckEmail()
{
    QFETCH(QByteArray, checkEmail);
    QFETCH(CannedAnswer, recuperar);
    QFETCH(QString, shown);
    Pairing p;
    VinculoScreen &screen = p.open(dueno(true, checkEmail.constData()));
    QTRY_COMPARE(screen.modo(), VinculoModo::entrar);
    p.answer(QStringLiteral("recuperar"), recuperar);
    p.clickText(QStringLiteral("Olvidé el PIN"));
    QTRY_COMPARE(screen.modo(), VinculoModo::codigo);
    // Compares up to the word after the address, so anything extra behind the address would fail
    // too.
    QVERIFY(screen.shownText().startsWith(QStringLiteral("Enviamos un código a ") + shown + QStringLiteral(". Vence")));
}

void TestPairingScreen::resetFailures_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<QString>("message");
    // The mode the screen must be in after the failure. A failed request for a code never leaves
    // entrar, a wrong or expired code stays in codigo, and tiene_dueno goes back to entrar.
    QTest::addColumn<VinculoModo>("modo");
    QTest::newRow("request: no connection") << QStringLiteral("recuperar") << CannedAnswer::dropped()
                                            << QStringLiteral("Sin conexión con el servidor. Intenta de nuevo.")
                                            << VinculoModo::entrar;
    QTest::newRow("request: no owner") << QStringLiteral("recuperar")
                                       << CannedAnswer::json({{"error", "sin_dueno"}}, 400)
                                       << QStringLiteral("Este Tavik no tiene dueño todavía.") << VinculoModo::entrar;
    QTest::newRow("wrong code") << QStringLiteral("restablecer")
                                << CannedAnswer::json({{"error", "codigo"}, {"quedan", 1}}, 401)
                                << QStringLiteral("Código incorrecto. Te quedan 1 intentos.") << VinculoModo::codigo;
    // A missing count is treated like a count of zero in the PIN case: the sentence about attempts
    // is left out.
    QTest::newRow("wrong code, no count") << QStringLiteral("restablecer")
                                          << CannedAnswer::json({{"error", "codigo"}}, 401)
                                          << QStringLiteral("Código incorrecto.") << VinculoModo::codigo;
    // The screen stays in codigo with the message; it does not ask for a new code by itself.
    QTest::newRow("expired code") << QStringLiteral("restablecer")
                                  << CannedAnswer::json({{"error", "codigo_vencido"}}, 410)
                                  << QStringLiteral("El código venció. Pide otro.") << VinculoModo::codigo;
    QTest::newRow("claimed meanwhile") << QStringLiteral("restablecer")
                                       << CannedAnswer::json({{"error", "tiene_dueno"}}, 409)
                                       << QStringLiteral("Este Tavik ya tiene dueño. Pide el PIN.") << VinculoModo::entrar;
}

void TestPairingScreen::resetFailures()
{
    QFETCH(QString, op);
    QFETCH(CannedAnswer, answer);
    QFETCH(QString, message);
    QFETCH(VinculoModo, modo);
    Pairing p;
    VinculoScreen &screen = p.open(dueno(true));
    QTRY_COMPARE(screen.modo(), VinculoModo::entrar);
    // A failure of the request itself is met in entrar. The failures of the reset need a
    // successful request first, to get the screen into codigo.
    if (op == QStringLiteral("recuperar")) {
        p.answer(op, answer);
        p.clickText(QStringLiteral("Olvidé el PIN"));
        QTRY_VERIFY(!p.calls(op).isEmpty());
    } else {
        p.answer(QStringLiteral("recuperar"), CannedAnswer::json({{"ok", true}}));
        p.clickText(QStringLiteral("Olvidé el PIN"));
        QTRY_COMPARE(screen.modo(), VinculoModo::codigo);
        // All three fields pass the local checks, so the message that follows can only come from
        // the service's answer.
        screen.codeField()->setText(QStringLiteral("654321"));
        screen.pinField()->setText(QStringLiteral("482915"));
        screen.pin2Field()->setText(QStringLiteral("482915"));
        p.answer(op, answer);
        p.clickGold(QStringLiteral("Cambiar PIN"));
    }
    QTRY_COMPARE(screen.errorText(), message);
    QCOMPARE(screen.modo(), modo);
    QVERIFY(!screen.busy());
    QCOMPARE(p.listo, 0);
    // Only this row moves from codigo back to entrar, and with it the fields are emptied. In the
    // recuperar rows the mode did not change.
    if (modo == VinculoModo::entrar && op == QStringLiteral("restablecer")) {
        QCOMPARE(screen.codeField()->text(), QString());
        QCOMPARE(screen.pinField()->text(), QString());
    }
}

void TestPairingScreen::volverClearsTheFields()
{
    Pairing p;
    VinculoScreen &screen = p.open(dueno(true));
    QTRY_COMPARE(screen.modo(), VinculoModo::entrar);
    p.answer(QStringLiteral("recuperar"), CannedAnswer::json({{"ok", true}}));
    p.clickText(QStringLiteral("Olvidé el PIN"));
    QTRY_COMPARE(screen.modo(), VinculoModo::codigo);
    screen.codeField()->setText(QStringLiteral("12"));
    screen.pinField()->setText(QStringLiteral("4829"));
    // The code has two digits, so the press is refused locally. It serves to put a message on the
    // screen that "Volver" has to remove.
    p.clickGold(QStringLiteral("Cambiar PIN"));
    QVERIFY(!screen.errorText().isEmpty());
    p.clickText(QStringLiteral("Volver"));
    // Going back needs no reply from the service, so the mode is checked straight after the click.
    QCOMPARE(screen.modo(), VinculoModo::entrar);
    QCOMPARE(screen.codeField()->text(), QString());
    QCOMPARE(screen.pinField()->text(), QString());
    QCOMPARE(screen.errorText(), QString());
    // The shared field has its first label again, as it now asks for the existing PIN.
    QCOMPARE(screen.pinField()->label(), QStringLiteral("PIN"));
}

void TestPairingScreen::noEsMioInEveryMode()
{
    // The two owner states reach crear and entrar, and the owned case goes on to codigo. These are
    // the modes that offer the button; sinRed does not have it.
    for (bool owned : {false, true}) {
        Pairing p;
        VinculoScreen &screen = p.open(dueno(owned));
        QTRY_COMPARE(screen.modo(), owned ? VinculoModo::entrar : VinculoModo::crear);
        p.clickText(QStringLiteral("Este no es mi Tavik"));
        QCOMPARE(p.noEsMio, 1);
        if (owned) {
            p.answer(QStringLiteral("recuperar"), CannedAnswer::json({{"ok", true}}));
            p.clickText(QStringLiteral("Olvidé el PIN"));
            QTRY_COMPARE(screen.modo(), VinculoModo::codigo);
            p.clickText(QStringLiteral("Este no es mi Tavik"));
            // The screen only reports the press and stays open, since closing it is up to its
            // owner. The same object can therefore count a second press in the next mode.
            QCOMPARE(p.noEsMio, 2);
        }
        QCOMPARE(p.ahoraNo, 0);
    }
}

void TestPairingScreen::answersAfterTheScreenIsGoneAreDropped()
{
    Pairing p;
    // The 150 ms keep the owner check unanswered until the screen has been destroyed.
    VinculoScreen &screen = p.open(delayed(dueno(true), 150));
    QPointer<VinculoScreen> guard(&screen);
    // Only the screen goes. The counters and the service remain, so a late callback would still be
    // noticed.
    p.screen.reset();
    QVERIFY(!guard);
    // The late answer arrives and is dropped.
    QTRY_COMPARE(p.s.f.finishedCount(QStringLiteral("/vinculo/estado")), 1);
    // The counters only go up, so a sum of zero means that none of the three callbacks ran.
    QCOMPARE(p.listo + p.noEsMio + p.ahoraNo, 0);
}

// The screen is made of widgets, so this program needs a full QApplication.
QTEST_MAIN(TestPairingScreen)
#include "test_pairing_screen.moc"
