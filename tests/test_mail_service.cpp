// The mail service over the channel: the script each operation sends, how answers, script errors
// and a host without scripts come back, through a fake channel and through the host's own
// channel handler on a fake platform.

#include "engine/host_context.h"
#include "engine/method_channel.h"
#include "host/workspace_channel.h"
#include "services/mail/mail_scripts.h"
#include "services/mail/mail_service.h"
#include "tests/support/fake_host_platform.h"
#include "tests/support/fake_workspace_canal.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using engine::MethodReply;
using tavik::CuentaCorreo;
using tavik::MailRespuesta;
using tavik::MailService;
using tavik::MailServiceCanal;
using tavik::TelefonoContacto;
using tavik::testing::FakeHostPlatform;
using tavik::testing::FakeWorkspaceCanal;

namespace {

// Drives each mail operation through a channel registry and checks both ends: the script text that
// goes out and the typed answer that comes back. Most tests build the service over a registry
// served by a fake channel; others use the host's own handler over a fake platform, or leave no
// handler or no registry. An Esperar lends its callback to one operation, `wait()` runs the event
// loop until the answer is stored, and only then is `r` read. The callback holds the Esperar's
// address, so it must stay in place until the answer has come.
template<typename T>
struct Esperar {
    std::optional<MailRespuesta<T>> r;
    std::function<void(const MailRespuesta<T> &)> fn()
    {
        return [this](const MailRespuesta<T> &x) {
            // A second answer stops the whole run instead of silently replacing the first.
            if (r)
                qFatal("answered twice");
            r = x;
        };
    }
    // qWaitFor processes events while it polls, so queued answers can arrive. After five seconds
    // it gives false, and the QVERIFY around it leaves the test before an empty `r` is
    // dereferenced.
    bool wait() { return QTest::qWaitFor([&] { return r.has_value(); }, 5000); }
};

QString sourceOf(const FakeWorkspaceCanal::Call &call)
{
    return call.arguments.toMap().value(u"source"_s).toString();
}

}  // namespace

class TestMailService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void operationsSendTheirScripts();
    void errorsAreTranslated();
    void noScriptsHere();
    void throughTheHostChannel();
    void privacyPane();
    void goneCallerIsNotAnswered();
};

void TestMailService::operationsSendTheirScripts()
{
    engine::ChannelRegistry registry;
    FakeWorkspaceCanal canal(registry);
    MailServiceCanal mail(&registry);
    QString answer;
    // The handler holds `answer` by reference, so each assignment below changes the next reply
    // without registering again.
    canal.answerWith(u"runAppleScript"_s, [&](const QVariant &) { return MethodReply::success(answer); });

    // One account per line, name and address split by a tab. The second line has nothing after its
    // tab and is left out: two lines in, one account out.
    answer = u"iCloud\tana@icloud.com\nDesactivada\t\n"_s;
    Esperar<QList<CuentaCorreo>> cuentas;
    mail.cuentas(nullptr, cuentas.fn());
    QVERIFY(cuentas.wait());
    QCOMPARE(cuentas.r->valor, std::optional(QList<CuentaCorreo>{{u"iCloud"_s, u"ana@icloud.com"_s}}));
    QCOMPARE(sourceOf(canal.calls().last()), tavik::mail_scripts::cuentas());

    answer = u"x\n b@y.com \n"_s;
    Esperar<QString> contacto;
    // A bare quote would end an AppleScript string. Expecting the builder's own output for the
    // same raw name shows that the service hands the name over unescaped and leaves quoting to the
    // builder.
    mail.buscarContacto(u"Bé\"a"_s, nullptr, contacto.fn());
    QVERIFY(contacto.wait());
    QCOMPARE(contacto.r->valor, std::optional(u"b@y.com"_s));
    QCOMPARE(sourceOf(canal.calls().last()), tavik::mail_scripts::buscarContacto(u"Bé\"a"_s));

    // The middle field is dropped, and "311 222 3344" loses its spaces and gains the prefix 57.
    answer = u"Ana|iPhone|311 222 3344\n"_s;
    Esperar<TelefonoContacto> tel;
    mail.buscarTelefono(u"Ana"_s, nullptr, tel.fn());
    QVERIFY(tel.wait());
    QCOMPARE(tel.r->valor, std::optional(TelefonoContacto{u"Ana"_s, u"573112223344"_s}));

    answer.clear();
    Esperar<tavik::Nada> red;
    mail.redactar({u"a@x.com"_s}, u"S"_s, u"C"_s, u"yo@x.com"_s, true, {u"/tmp/f.txt"_s}, nullptr, red.fn());
    QVERIFY(red.wait());
    QVERIFY(red.r->ok());
    QCOMPARE(sourceOf(canal.calls().last()),
             tavik::mail_scripts::redactar({u"a@x.com"_s}, u"S"_s, u"C"_s, u"yo@x.com"_s, true, {u"/tmp/f.txt"_s}));
    // Recipients, subject, body, sender and attachments travel inside the script text, not as
    // arguments of their own.
    QCOMPARE(canal.calls().last().arguments.toMap().keys(), QStringList{u"source"_s});

    // A null result is the empty text.
    canal.answerWith(u"runAppleScript"_s, [](const QVariant &) { return MethodReply::success(); });
    Esperar<QString> nulo;
    mail.buscarContacto(u"x"_s, nullptr, nulo.fn());
    QVERIFY(nulo.wait());
    // The optional must hold a value: finding no contact is a successful, empty answer, not an
    // unavailable Mail.
    QCOMPARE(nulo.r->valor, std::optional(QString()));
}

void TestMailService::errorsAreTranslated()
{
    engine::ChannelRegistry registry;
    FakeWorkspaceCanal canal(registry);
    MailServiceCanal mail(&registry);
    // The number after "applescript:" chooses the translation. This one also sets `permiso`, which
    // tells a caller that a permission is what is missing.
    canal.answer(u"runAppleScript"_s, MethodReply::error(u"applescript:-1743"_s, u"Not authorized to send Apple events"_s));
    Esperar<QList<CuentaCorreo>> r;
    mail.cuentas(nullptr, r.fn());
    QVERIFY(r.wait());
    QVERIFY(!r.r->ok());
    QVERIFY(r.r->noDisponible);
    QVERIFY(r.r->noDisponible->permiso);
    QVERIFY(r.r->noDisponible->mensaje.startsWith(u"macOS no le dio permiso"_s));

    // A number without a translation of its own, here with no message either, falls back to the
    // general text.
    canal.answer(u"runAppleScript"_s, MethodReply::error(u"applescript:-2700"_s, QString()));
    Esperar<QString> otro;
    mail.buscarContacto(u"a"_s, nullptr, otro.fn());
    QVERIFY(otro.wait());
    QCOMPARE(otro.r->noDisponible, std::optional(tavik::MailNoDisponible(u"Mail no respondió."_s)));
}

void TestMailService::noScriptsHere()
{
    // A host that does not serve scripts, no host handler at all, and no registry.
    engine::ChannelRegistry registry;
    {
        // The scope ends this fake's life before the next case, which needs the same registry
        // without a host handler.
        FakeWorkspaceCanal canal(registry);
        MailServiceCanal mail(&registry);
        Esperar<QString> r;
        mail.buscarContacto(u"a"_s, nullptr, r.fn());
        QVERIFY(r.wait());
        QCOMPARE(r.r->noDisponible, std::optional(tavik::MailNoDisponible(u"Solo disponible en macOS."_s)));
        QVERIFY(!r.r->noDisponible->permiso);
    }
    MailServiceCanal sinHost(&registry);
    Esperar<QList<CuentaCorreo>> a;
    sinHost.cuentas(nullptr, a.fn());
    // Even with nobody to ask, the answer must not come from inside the call. Checking before
    // `wait()` is what proves it.
    QVERIFY(!a.r);
    QVERIFY(a.wait());
    QCOMPARE(a.r->noDisponible, std::optional(tavik::MailNoDisponible(u"Solo disponible en macOS."_s)));

    MailServiceCanal sinRegistro(nullptr);
    Esperar<TelefonoContacto> b;
    sinRegistro.buscarTelefono(u"a"_s, nullptr, b.fn());
    QVERIFY(!b.r);
    QVERIFY(b.wait());
    QCOMPARE(b.r->noDisponible->mensaje, u"Solo disponible en macOS."_s);
}

void TestMailService::throughTheHostChannel()
{
    engine::ChannelRegistry registry;
    FakeHostPlatform platform;
    tavik::WorkspaceChannel channel(platform);
    channel.registerOn(&registry);
    MailServiceCanal mail(&registry);

    // The Linux host: no scripts.
    platform.scriptAnswer.kind = tavik::ScriptResult::Kind::Unavailable;
    Esperar<QString> linux;
    mail.buscarContacto(u"a"_s, nullptr, linux.fn());
    QVERIFY(linux.wait());
    QCOMPARE(linux.r->noDisponible->mensaje, u"Solo disponible en macOS."_s);
    // The script still reached the platform, so it is the platform and not the channel that says
    // scripts are unavailable.
    QCOMPARE(platform.calls.last().argument.toString(), tavik::mail_scripts::buscarContacto(u"a"_s));

    // A script error keeps its number through the host's code.
    platform.scriptAnswer.kind = tavik::ScriptResult::Kind::Error;
    // The number alone leads to the Spanish text expected below; the English message does not show
    // in it.
    platform.scriptAnswer.errorNumber = -600;
    platform.scriptAnswer.errorMessage = u"Application isn't running."_s;
    Esperar<QList<CuentaCorreo>> cerrado;
    mail.cuentas(nullptr, cerrado.fn());
    QVERIFY(cerrado.wait());
    QCOMPARE(cerrado.r->noDisponible->mensaje, u"Mail no está abierto. Ábrelo y vuelve a intentar."_s);

    platform.scriptAnswer.kind = tavik::ScriptResult::Kind::Value;
    platform.scriptAnswer.value = u"Mac\tm@x.com\n"_s;
    Esperar<QList<CuentaCorreo>> ok;
    mail.cuentas(nullptr, ok.fn());
    QVERIFY(ok.wait());
    QCOMPARE(ok.r->valor->size(), 1);
}

void TestMailService::privacyPane()
{
    engine::ChannelRegistry registry;
    FakeWorkspaceCanal canal(registry);
    canal.answerValue(u"openUrl"_s, false);
    MailServiceCanal mail(&registry);
    bool done = false;
    // The completion runs although openUrl answered false: it reports that the attempt ended, not
    // that it worked.
    mail.abrirAjustesDeAutomatizacion(nullptr, [&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(canal.methods(), QStringList{u"openUrl"_s});
    QCOMPARE(canal.calls().constFirst().arguments,
             QVariant(QVariantMap{{u"url"_s, u"x-apple.systempreferences:com.apple.preference.security?Privacy_Automation"_s}}));
}

void TestMailService::goneCallerIsNotAnswered()
{
    engine::ChannelRegistry registry;
    FakeWorkspaceCanal canal(registry);
    canal.answerValue(u"runAppleScript"_s, u"a@b.c"_s);
    MailServiceCanal mail(&registry);
    auto caller = std::make_unique<QObject>();
    int answers = 0;
    mail.buscarContacto(u"a"_s, caller.get(), [&](const MailRespuesta<QString> &) { ++answers; });
    // The caller must die after the request and before events run, while the answer is still
    // pending. The wait then gives a late answer its chance; without it a count of zero would
    // prove nothing.
    caller.reset();
    QTest::qWait(20);
    QCOMPARE(answers, 0);
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestMailService)
#include "test_mail_service.moc"
