// The store over the controller fixture for the store's tests: a Mail service that answers
// what the test sets, and the store opened in a window with every service of its sheets (the
// fake service, a fake URL launcher, web mail, a channel registry, music).

#pragma once

#include "app_context.h"
#include "engine/method_channel.h"
#include "screens/store/integraciones_view.h"
#include "screens/store/store_sheets.h"
#include "services/mail/correo_web.h"
#include "services/mail/mail_service.h"
#include "services/music/musica_service.h"
#include "services/pairing/vinculo.h"
#include "widgets/bottom_sheet.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/fake_url_launcher.h"

#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace tavik::testing {

inline const QString kStoreRobot = QStringLiteral("tavik-0a1b2c");

// A Mail service that answers what the test sets, and records the settings call.
class FakeMail : public MailService {
public:
    using MailService::MailService;
    MailRespuesta<QList<CuentaCorreo>> answer = MailRespuesta<QList<CuentaCorreo>>::exito({});
    bool hold = false;
    int ajustes = 0;
    void cuentas(QObject *context, Fin<QList<CuentaCorreo>> done) override
    {
        if (hold)
            return;
        const auto a = answer;
        QMetaObject::invokeMethod(context, [done, a] { done(a); }, Qt::QueuedConnection);
    }
    void redactar(const QStringList &, const QString &, const QString &, const QString &, bool, const QStringList &,
                  QObject *, Fin<Nada>) override
    {
    }
    void buscarContacto(const QString &, QObject *, Fin<QString>) override {}
    void buscarTelefono(const QString &, QObject *, Fin<TelefonoContacto>) override {}
    void abrirAjustesDeAutomatizacion(QObject *, std::function<void()> done) override
    {
        ++ajustes;
        if (done)
            done();
    }
};

struct StoreSetup {
    std::unique_ptr<ControllerFixture> f;
    std::unique_ptr<FakeUrlLauncher> urls;
    std::unique_ptr<FakeMail> mail;
    std::unique_ptr<CorreoWeb> correo;
    std::unique_ptr<engine::ChannelRegistry> channels;
    std::unique_ptr<MusicaService> musica;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<QWidget> window;
    IntegracionesView *view = nullptr;
};

// The store in a shown window of `size`, with `robot` as the stored robot id (none when empty)
// and `token` as its stored pairing token (none when empty). `f` is null when the fixture
// could not start.
inline StoreSetup openStore(const QString &robot = kStoreRobot, QSize size = QSize(1200, 860),
                            const QString &token = {})
{
    StoreSetup s;
    auto f = std::make_unique<ControllerFixture>();
    if (!robot.isEmpty())
        f->prefs->setString(QStringLiteral("robotDeviceId"), robot);
    if (!token.isEmpty())
        f->secrets.setValue(Vinculo::kSecretKey, QString::fromUtf8(R"({"%1":"%2"})").arg(robot, token));
    f->service.setJson("GET", QStringLiteral("/gcal/accounts"), {{"accounts", Json::array()}});
    if (!f->start())
        return s;
    if (!robot.isEmpty() && !QTest::qWaitFor([&] { return f->finishedCount(QStringLiteral("/device/config")) > 0; }))
        return s;
    if (!token.isEmpty()) {
        f->vinculo->cargar();
        if (!QTest::qWaitFor([&] { return f->vinculo->llaveDe(robot).has_value(); }))
            return s;
    }
    f->service.clearRequests();
    s.f = std::move(f);
    s.urls = std::make_unique<FakeUrlLauncher>();
    s.mail = std::make_unique<FakeMail>();
    s.correo = std::make_unique<CorreoWeb>(&s.f->prefs.prefs(), s.urls.get());
    s.correo->init();
    s.channels = std::make_unique<engine::ChannelRegistry>();
    s.musica = std::make_unique<MusicaService>(nullptr, s.urls.get());
    s.ctx = std::make_unique<AppContext>();
    s.ctx->prefs = &s.f->prefs.prefs();
    s.ctx->http = s.f->http.get();
    s.ctx->vinculo = s.f->vinculo.get();
    s.ctx->controller = s.f->controller.get();
    s.ctx->urls = s.urls.get();
    s.ctx->mail = s.mail.get();
    s.ctx->correoWeb = s.correo.get();
    s.ctx->channels = s.channels.get();
    s.ctx->musica = s.musica.get();
    s.window = std::make_unique<QWidget>();
    s.window->resize(size);
    auto *layout = new QVBoxLayout(s.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    s.view = new IntegracionesView(*s.ctx, s.window.get());
    layout->addWidget(s.view);
    s.window->show();
    return s;
}

// Opens the sheet of the catalogue entry `id`; answers its body as T (null when it is not one).
template<typename T>
T *openStoreSheet(StoreSetup &s, const QString &id, ModalAjustesIntegracion **frame = nullptr)
{
    for (const IntegracionDef &d : s.view->entradas()) {
        if (d.id != id)
            continue;
        BottomSheet *sheet = s.view->abrirModal(d);
        if (!sheet)
            return nullptr;
        auto *f = qobject_cast<ModalAjustesIntegracion *>(sheet->content());
        if (frame)
            *frame = f;
        QCoreApplication::processEvents();
        return f ? qobject_cast<T *>(f->body()) : nullptr;
    }
    return nullptr;
}

}  // namespace tavik::testing
