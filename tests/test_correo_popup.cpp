// The mail-arrival popup against the fake service: when it asks, what makes it show the dialog,
// the dialog's rows, links and closing, and the gallery of the dialog.

#include "app_context.h"
#include "screens/mail/correo_popup_dialog.h"
#include "services/http/tavik_http.h"
#include "services/mail/correo_popup.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_url_launcher.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace tavik;
using namespace tavik::testing;
using Json = nlohmann::ordered_json;

// Each test builds a Popup, which joins a real CorreoPopup to a fake HTTP service, a launcher that
// records links and a visible host window. The usual path is answer() to set the JSON reply, then
// check() to run one check until it either ends or shows a dialog. Tests then look at the returned
// dialog, at the mostrando() and ocupado() flags and at the number of requests that reached the
// service. The later tests change the trigger, by raising the app's foreground signal, or the
// presenter, by passing a lambda that keeps every close callback.
class TestCorreoPopup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noIdRetries21TimesThenStops();
    void nothingToShow_data();
    void nothingToShow();
    void showsRowsAndTitle_data();
    void showsRowsAndTitle();
    void rowsOpenOnlyTheirLinks();
    void foregroundWhileShowingAsksNothing();
    void presenterDecidesWhatShows();
    void gallery();
};

namespace {

const QString kId = QStringLiteral("tavik-0a1b2c");

// Member order matters: popup is declared last and so destroyed first, while the client, launcher,
// window and id it refers to still exist. The lambdas capture this, so a Popup must stay where it
// was built.
struct Popup {
    FakeService service;
    std::unique_ptr<TavikHttp> http;
    FakeUrlLauncher urls;
    QWidget window;
    QString id = kId;
    int asked = 0;
    std::unique_ptr<CorreoPopup> popup;

    // The popup over the app's dialog, or over `presentador` when one is given.
    explicit Popup(CorreoPopup::Presentador presentador = {})
    {
        // The service starts first because the HTTP client takes its base URL on the next line.
        service.start();
        http = std::make_unique<TavikHttp>(ServiceConfig{service.baseUrl(), QString()});
        ChequeoTiming t;
        // Short enough that 21 attempts, with 20 gaps of 5 ms, take about 100 ms and fit easily in
        // the polling timeout.
        t.reintento = std::chrono::milliseconds(5);
        t.limite = std::chrono::milliseconds(1000);
        window.resize(900, 640);
        // A child widget counts as visible only when its window is, so the dialog's isVisible()
        // check depends on this.
        window.show();
        // An empty std::function tests false, so a Popup built without an argument gets the app's
        // own dialog wired to the recording launcher.
        popup = std::make_unique<CorreoPopup>(*http, [this]() -> QWidget * { return &window; },
                                              presentador ? presentador : CorreoPopupDialog::presentador(&urls),
                                              [this]() {
                                                  // Counts every time the popup asks for the id, even
                                                  // when the answer is empty and no request follows.
                                                  ++asked;
                                                  return id;
                                              },
                                              t);
    }
    int requests() const { return service.requestsTo(QStringLiteral("/correo/popup")).size(); }
    void answer(const QByteArray &body, int status = 200)
    {
        CannedAnswer a = CannedAnswer::text(body, status);
        a.contentType = "application/json";
        service.setAnswer("GET", QStringLiteral("/correo/popup"), a);
    }
    // Runs one check to its end; the dialog when one opened.
    CorreoPopupDialog *check()
    {
        // Both spies exist before revisar(), so a signal emitted during that call is counted too.
        QSignalSpy ended(popup.get(), &CorreoPopup::revisado);
        QSignalSpy shown(popup.get(), &CorreoPopup::mostrado);
        popup->revisar();
        (void)QTest::qWaitFor([&]() { return ended.count() + shown.count() > 0; }, 5000);
        // Null when no dialog is open, and also when the presenter opened some other widget type.
        // A wait that ran out after 5 seconds also lands here, so callers check requests or flags
        // besides the pointer.
        return qobject_cast<CorreoPopupDialog *>(popup->dialogo());
    }
};

// Three mails for three link cases: a web address, no link and no subject, and a scheme that must
// not be opened.
const QByteArray kDos = R"J({"hay":true,"titulo":"Llegó tu correo","items":[
  {"id":1,"de":"Banco Ejemplo","asunto":"Tu extracto de noviembre","url":"https://mail.example.com/1"},
  {"id":2,"de":"Ana","asunto":"","url":""},
  {"id":3,"de":"Tienda","asunto":"Pedido enviado","url":"javascript:alert(1)"}]})J";

}  // namespace

void TestCorreoPopup::noIdRetries21TimesThenStops()
{
    Popup p;
    // The id callback reads this field at each call, so every attempt sees the empty id.
    p.id.clear();
    p.popup->revisar();
    // 21 counts all the times the id was asked for: the first one and 20 more.
    QTRY_COMPARE(p.asked, 21);
    QTest::qWait(50);  // the observation window in which no 22nd check may come
    QCOMPARE(p.asked, 21);
    // With no id the popup never gets as far as the network.
    QCOMPARE(p.requests(), 0);
}

void TestCorreoPopup::nothingToShow_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // "hay" must be the JSON boolean true; the number 1 and the text "true" do not count.
    QTest::newRow("hay 1") << 200 << QByteArray(R"({"hay":1,"items":[{"asunto":"a"}]})");
    QTest::newRow("hay text") << 200 << QByteArray(R"({"hay":"true","items":[{"asunto":"a"}]})");
    QTest::newRow("items missing") << 200 << QByteArray(R"({"hay":true})");
    QTest::newRow("items empty") << 200 << QByteArray(R"({"hay":true,"items":[]})");
    QTest::newRow("items not objects") << 200 << QByteArray(R"({"hay":true,"items":[1,"x",null]})");
    // The body alone announces a mail, so it is the status that has to stop the dialog.
    QTest::newRow("other status") << 401 << QByteArray(R"({"hay":true,"items":[{"asunto":"a"}]})");
    QTest::newRow("unreadable") << 200 << QByteArray("{no");
    // One field of the wrong type rejects the reply, unlike a numeric title, which is turned into
    // text.
    QTest::newRow("wrong type in a mail") << 200 << QByteArray(R"({"hay":true,"items":[{"asunto":5}]})");
}

void TestCorreoPopup::nothingToShow()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Popup p;
    p.answer(body, status);
    QVERIFY(!p.check());
    // One request exactly: a useless answer is not retried, while a missing id is.
    QCOMPARE(p.requests(), 1);
    const RecordedRequest r = p.service.requestsTo(QStringLiteral("/correo/popup")).first();
    QCOMPARE(r.queryValue(QStringLiteral("device")), kId);
    // A null dialog could also mean a check still under way; these flags prove it finished.
    QVERIFY(!p.popup->ocupado());
    QVERIFY(!p.popup->mostrando());
}

void TestCorreoPopup::showsRowsAndTitle_data()
{
    QTest::addColumn<QByteArray>("titulo");
    QTest::addColumn<QString>("shown");
    // The column holds a JSON fragment with its trailing comma, so the "missing" row can be empty
    // bytes and the joined body still parses.
    QTest::newRow("text") << QByteArray(R"("titulo":"Nuevos",)") << QStringLiteral("Nuevos");
    QTest::newRow("number") << QByteArray(R"("titulo":3,)") << QStringLiteral("3");
    QTest::newRow("missing") << QByteArray() << QStringLiteral("Correos");
    QTest::newRow("null") << QByteArray(R"("titulo":null,)") << QStringLiteral("Correos");
}

void TestCorreoPopup::showsRowsAndTitle()
{
    QFETCH(QByteArray, titulo);
    QFETCH(QString, shown);
    Popup p;
    p.answer("{\"hay\":true," + titulo + R"("items":[{"de":"Ana","asunto":""},{"de":"Luis","asunto":"Hola"}]})");
    CorreoPopupDialog *d = p.check();
    QVERIFY(d);
    QVERIFY(p.popup->mostrando());
    QCOMPARE(d->titulo(), shown);
    QCOMPARE(d->findChild<StyledLabel *>(QStringLiteral("titulo"))->text(), shown);
    QCOMPARE(d->filas().size(), 2);
    // The placeholder for an empty subject is already in the row data, not only in what is
    // painted.
    QCOMPARE(d->filas().at(0).asunto, QStringLiteral("(sin asunto)"));
    QCOMPARE(d->filas().at(1).de, QStringLiteral("Luis"));
    QVERIFY(d->isVisible());
    // The dialog covers the whole host window and the visible box is a panel inside it. It starts
    // at (0, 0), so both centres share the same coordinates.
    QCOMPARE(d->geometry(), p.window.rect());
    QCOMPARE(d->panel()->geometry().center().x(), p.window.rect().center().x());
}

void TestCorreoPopup::rowsOpenOnlyTheirLinks()
{
    Popup p;
    p.answer(kDos);
    CorreoPopupDialog *d = p.check();
    QVERIFY(d);
    const QList<QWidget *> rows = d->filaWidgets();
    QCOMPARE(rows.size(), 3);
    // With a link: a tap opens it and the dialog stays.
    QTest::mouseClick(rows[0], Qt::LeftButton);
    QCOMPARE(p.urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://mail.example.com/1"))});
    QVERIFY(d->isVisible());
    // Without a link: no icon, no focus, no reaction.
    QVERIFY(!rows[1]->findChild<QWidget *>(QStringLiteral("abrir")));
    QCOMPARE(rows[1]->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    // A link that is not a web or mail address is never handed over.
    QTest::mouseClick(rows[2], Qt::LeftButton);
    // The count is still 1 after the clicks on the second and third rows, so this covers both.
    QCOMPARE(p.urls.opened.size(), 1);
    // The keyboard opens the focused row too.
    rows[0]->setFocus();
    QTest::keyClick(rows[0], Qt::Key_Return);
    QCOMPARE(p.urls.opened.size(), 2);
    // Esc closes; the flags clear; the next check may show again.
    QSignalSpy ended(p.popup.get(), &CorreoPopup::revisado);
    // The key goes to the focused row, not to the dialog, so Esc must work from inside a row.
    QTest::keyClick(rows[0], Qt::Key_Escape);
    // The spy was made after the dialog opened, so this one signal belongs to the close: a check
    // that shows something ends only then.
    QCOMPARE(ended.count(), 1);
    QVERIFY(!p.popup->mostrando());
    QVERIFY(!p.popup->ocupado());
    // The flags drop at once, but the widget goes away later through the event loop, hence the
    // polling.
    QTRY_VERIFY(!p.popup->dialogo());
    // "Cerrar" closes too, and so does a click outside the dialog.
    d = p.check();
    QVERIFY(d);
    auto *cerrar = d->findChild<TextButton *>(QStringLiteral("cerrar"));
    QCOMPARE(cerrar->accessibleName().isEmpty() ? cerrar->label() : cerrar->accessibleName(), QStringLiteral("Cerrar"));
    QTest::mouseClick(cerrar, Qt::LeftButton);
    QVERIFY(!p.popup->mostrando());
    d = p.check();
    QVERIFY(d);
    // The dialog fills the window, so a click "outside" still lands on it, near its corner and
    // away from the centred panel.
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!p.popup->mostrando());
    // Three checks, three requests: closing asks for nothing.
    QCOMPARE(p.requests(), 3);
}

void TestCorreoPopup::foregroundWhileShowingAsksNothing()
{
    Popup p;
    p.answer(kDos);
    AppContext context;
    QSignalSpy shown(p.popup.get(), &CorreoPopup::mostrado);
    // Starts a check by itself, before any foreground signal.
    p.popup->iniciar(context);
    QVERIFY(shown.wait(5000));
    Q_EMIT context.appBecameActive();
    Q_EMIT context.appBecameActive();
    QTest::qWait(50);  // observation window: no request may go out
    QCOMPARE(p.requests(), 1);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(p.window.findChildren<CorreoPopupDialog *>().size(), 1);
    auto *shownDialog = qobject_cast<CorreoPopupDialog *>(p.popup->dialogo());
    QVERIFY(shownDialog);
    shownDialog->cerrar();
    Q_EMIT context.appBecameActive();
    // The same signal now leads to a request, which proves the earlier silence came from the open
    // dialog and not from a missing connection.
    QVERIFY(shown.wait(5000));
    QCOMPARE(p.requests(), 2);
}

void TestCorreoPopup::presenterDecidesWhatShows()
{
    bool abre = false;
    // Keeps the close callback of every check, so that old ones can be called late.
    QList<std::function<void()>> cierres;
    QPointer<QWidget> abierto;
    Popup p([&](QWidget *anfitrion, const QString &titulo, const QList<CorreoLlegado> &correos,
                std::function<void()> cerrado) -> QWidget * {
        // Stored before the branch, so the callback is kept even when nothing opens.
        cierres.append(std::move(cerrado));
        if (!abre)
            return nullptr;
        abierto = new QWidget(anfitrion);
        // Packs title and mail count into the name: "Llegó tu correo" with 3 mails becomes "Llegó
        // tu correo3".
        abierto->setObjectName(titulo + QString::number(correos.size()));
        return abierto;
    });
    p.answer(kDos);
    QSignalSpy ended(p.popup.get(), &CorreoPopup::revisado);
    // A presenter that opens nothing ends the check; a close from it afterwards changes nothing.
    p.check();
    QCOMPARE(ended.count(), 1);
    QVERIFY(!p.popup->dialogo());
    QVERIFY(!p.popup->mostrando() && !p.popup->ocupado());
    cierres.last()();
    QCOMPARE(ended.count(), 1);
    // One that opens: shown, with the title and the mails, until it says it closed (once).
    abre = true;
    p.check();
    QVERIFY(abierto);
    QCOMPARE(p.popup->dialogo(), abierto.data());
    QCOMPARE(abierto->objectName(), QStringLiteral("Llegó tu correo3"));
    QVERIFY(p.popup->mostrando());
    // A copy, because last() will mean another callback after the next check.
    const std::function<void()> primero = cierres.last();
    primero();
    QCOMPARE(ended.count(), 2);
    QVERIFY(!p.popup->mostrando());
    primero();
    QCOMPARE(ended.count(), 2);
    // A late close of the first dialog does not end the second one.
    delete abierto.data();
    p.check();
    QVERIFY(p.popup->mostrando());
    primero();
    QVERIFY(p.popup->mostrando());
    QCOMPARE(ended.count(), 2);
    // The popup going away takes the open dialog with it; its close then is harmless.
    const std::function<void()> segundo = cierres.last();
    // The host window is still alive here, so a null pointer afterwards means that the popup
    // itself deleted the dialog.
    p.popup.reset();
    QVERIFY(abierto.isNull());
    // The callback outlives the popup and must not touch it.
    segundo();
}

void TestCorreoPopup::gallery()
{
    const QString base = qEnvironmentVariable("TAVIK_TEST_BUILD_DIR");
    // Used when no build directory is set; its contents vanish when the test returns.
    QTemporaryDir tmp;
    const QString dir = (base.isEmpty() ? tmp.path() : base) + QStringLiteral("/gallery/mail");
    QVERIFY(QDir().mkpath(dir));
    for (const QSize size : {QSize(1100, 720), QSize(520, 560)}) {
        Popup p;
        p.window.setAutoFillBackground(true);
        p.window.resize(size);
        p.answer(R"({"hay":true,"titulo":"Llegaron correos que esperabas","items":[
          {"de":"Banco Ejemplo <extractos@banco.example.com>","asunto":"Tu extracto de noviembre ya está disponible para descargar desde la banca en línea","url":"https://mail.example.com/1"},
          {"de":"Ana","asunto":"","url":""},
          {"de":"Tienda","asunto":"Pedido enviado","url":"https://mail.example.com/3"}]})");
        QVERIFY(p.check());
        // Lets pending layout and painting finish before the grab.
        QTest::qWait(20);
        const QString file = dir + QStringLiteral("/correo_popup_%1x%2.png").arg(size.width()).arg(size.height());
        QVERIFY(p.window.grab().save(file));
    }
}

QTEST_MAIN(TestCorreoPopup)
#include "test_correo_popup.moc"
