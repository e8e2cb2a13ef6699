// Renders the integrations store and every settings sheet, in each of their states, to PNG
// files for review (gallery/store/ under the build folder, or the temporary folder).

#include "engine/method_channel.h"
#include "screens/store/calendar_sheet.h"
#include "screens/store/clima_sheet.h"
#include "screens/store/finanzas_sheet.h"
#include "screens/store/integraciones_view.h"
#include "screens/store/mail_sheet.h"
#include "screens/store/musica_sheet.h"
#include "screens/store/noticias_sheet.h"
#include "screens/store/notificaciones_sheet.h"
#include "screens/store/phone_calendar_sheet.h"
#include "screens/store/redactar_sheet.h"
#include "screens/store/store_banner.h"
#include "screens/store/store_catalogo.h"
#include "screens/store/store_sheets.h"
#include "screens/store/workspace_sheet.h"
#include "services/controller/tavik_controller.h"
#include "services/workspace/workspace_service.h"
#include "theme/tavik_theme.h"
#include "widgets/bottom_sheet.h"
#include "widgets/notice.h"
#include "widgets/tavik_text_field.h"
#include "tests/support/fake_workspace_canal.h"
#include "tests/support/test_env.h"
#include "tests/test_store_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTest>

using namespace tavik;
using namespace Qt::StringLiterals;
using tavik::testing::CannedAnswer;
using tavik::testing::kStoreRobot;
using tavik::testing::openStore;
using tavik::testing::StoreSetup;

namespace {

// Builds the output path from the TAVIK_TEST_BUILD_DIR variable, with the temporary folder as the
// base when it is unset or empty. With "/b" the pictures land in "/b/gallery/store"; mkpath also
// creates missing parents and accepts a folder that already exists.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(u"gallery/store"_s);
    QDir().mkpath(dir);
    return dir;
}

// Returns a copy, so a caller may alter the entry without touching the view's list. An unknown id
// gives a default-constructed entry, not an error.
IntegracionDef entryOf(const StoreSetup &s, const QString &id)
{
    for (const IntegracionDef &d : s.view->entradas())
        if (d.id == id)
            return d;
    return {};
}

// The body of the open sheet as T.
template<typename T>
T *bodyOf(const StoreSetup &s)
{
    // The result is null when no sheet is open, when its content is not a ModalAjustesIntegracion,
    // or when the body has another type, so callers check a single pointer.
    BottomSheet *sheet = BottomSheet::current(s.window.get());
    auto *frame = sheet ? qobject_cast<ModalAjustesIntegracion *>(sheet->content()) : nullptr;
    return frame ? qobject_cast<T *>(frame->body()) : nullptr;
}

}  // namespace

class TestStoreGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(applyTavikTheme(*qApp));
        // One minute is far longer than a picture takes, so a notice does not time out before it
        // is grabbed.
        Notice::setDefaultDurationMs(60000);
        CalendarModalContent::setPollMs(60000);
        m_dir = galleryDir();
    }
    void init()
    {
        // Runs before each test function. Plugins::instancia() is shared by the whole process, and
        // store() switches two entries off through it; without the reset that state could reach
        // calendarSheets(), which opens one of the same entries.
        m_env = std::make_unique<tavik::testing::TestEnv>();
        Plugins::instancia().reiniciar();
    }
    // Runs after the test function has returned, so its local StoreSetup is destroyed while the
    // environment still exists.
    void cleanup() { m_env.reset(); }

    void store();
    void calendarSheets();
    void mailSheets();
    void otherSheets();

private:
    // Writes one PNG named after the state. A failed QVERIFY2 returns from this helper only: the
    // failure is recorded, but the calling test goes on to its next picture. Pass settle as false
    // to catch a state that the next event would end.
    void save(QWidget *w, const QString &name, bool settle = true)
    {
        // Let posted layout requests and queued answers settle before the picture.
        for (int i = 0; settle && i < 5; ++i)
            QCoreApplication::processEvents();
        const QImage image = w->grab().toImage();
        QVERIFY2(image.save(QDir(m_dir).filePath(name + u".png"_s)), qPrintable(name));
    }
    // Opens the entry's sheet and waits until `ready` holds.
    template<typename T, typename Ready>
    T *sheet(StoreSetup &s, const QString &id, Ready ready)
    {
        // Null means either that the body is not a T or that `ready` did not hold within 2000 ms.
        // qWaitFor tests the condition before it processes events, so a `ready` that is true at
        // once adds no wait.
        s.view->abrirModal(entryOf(s, id));
        T *body = bodyOf<T>(s);
        if (body && !QTest::qWaitFor([&] { return ready(body); }, 2000))
            return nullptr;
        return body;
    }
    void close(StoreSetup &s)
    {
        // Waits until no sheet is current, because bodyOf() looks only at the current sheet and
        // could otherwise find the old one after the next is opened. Just one sheet is dismissed
        // here; with two stacked, the caller has to dismiss the upper one first.
        if (BottomSheet *sheet = BottomSheet::current(s.window.get()))
            sheet->dismiss();
        QTRY_VERIFY(!BottomSheet::current(s.window.get()));
    }

    QString m_dir;
    std::unique_ptr<tavik::testing::TestEnv> m_env;
};

void TestStoreGallery::store()
{
    {
        StoreSetup s = openStore(kStoreRobot, QSize(1280, 1700));
        // openStore() leaves `f` null, and the view and window too, when the fixture did not
        // start, so this check comes before any use of them.
        QVERIFY(s.f);
        save(s.window.get(), u"store_wide"_s);
        s.view->toggleSearch();
        s.view->setSearchText(u"cal"_s);
        save(s.window.get(), u"store_search"_s);
        s.view->setSearchText(u"zzz"_s);
        save(s.window.get(), u"store_search_empty"_s);
        // The text is cleared first so that "zzz", which was chosen to match nothing, does not
        // empty the category picture as well.
        s.view->setSearchText(QString());
        s.view->setCategoria(u"Sistema & Móvil"_s);
        save(s.window.get(), u"store_category"_s);
        s.view->toggleSearch();
        s.view->setPrecio(u"Premium"_s);
        save(s.window.get(), u"store_premium_empty"_s);
    }
    {
        // No robot id yet, two entries removed: "Por configurar", "Instalar".
        StoreSetup s = openStore(QString(), QSize(760, 2100));
        // With an empty robot id openStore() skips its wait for /device/config, so `f` is still
        // set here.
        QVERIFY(s.f);
        Plugins::instancia().poner(s.ctx->prefs, u"outlook_calendar"_s, false);
        Plugins::instancia().poner(s.ctx->prefs, u"musica_streaming"_s, false);
        save(s.window.get(), u"store_narrow"_s);
        s.view->banner()->setIndex(1);
        s.view->scroll()->ensureVisible(0, 0);
        save(s.window.get(), u"store_narrow_banner_geek"_s);
    }
}

void TestStoreGallery::calendarSheets()
{
    for (const QSize size : {QSize(1100, 820), QSize(420, 820)}) {
        // The 600 limit only separates the two sizes of the loop: 1100 gives no suffix and 420
        // gives "_narrow", which keeps the second pass from overwriting the first one's files.
        const QString suffix = size.width() < 600 ? u"_narrow"_s : QString();
        StoreSetup s = openStore(kStoreRobot, size);
        QVERIFY(s.f);
        // Has to follow openStore(), which itself sets an empty account list for this path. The
        // sheet opened next then gets the two accounts.
        s.f->service.setJson("GET", u"/gcal/accounts"_s, {{"accounts", {"ana@gmail.com", "trabajo@empresa.com"}}});
        auto *cal = sheet<CalendarModalContent>(s, u"google_calendar"_s,
                                                [](CalendarModalContent *c) { return c->cuentas().has_value(); });
        QVERIFY(cal);
        save(s.window.get(), u"sheet_google"_s + suffix);
        cal->conectar();
        save(s.window.get(), u"sheet_google_waiting"_s + suffix);
        cal->quitar(u"ana@gmail.com"_s);
        save(s.window.get(), u"sheet_google_unlink"_s + suffix);
        // close() dismisses a single sheet and then waits for none to be left, so the one on top
        // after quitar() is dismissed here beforehand.
        BottomSheet::current(s.window.get())->dismiss();
        close(s);
        s.f->service.setJson("GET", u"/gcal/accounts"_s, {{"accounts", Json::array()}});
        // An empty list still counts as an answer: has_value() tells "no accounts" from "not
        // answered yet", so the wait ends and the empty state is drawn.
        QVERIFY(sheet<CalendarModalContent>(s, u"outlook_calendar"_s,
                                            [](CalendarModalContent *c) { return c->cuentas().has_value(); }));
        save(s.window.get(), u"sheet_outlook_empty"_s + suffix);
        close(s);
    }
    {
        StoreSetup s = openStore(QString(), QSize(1100, 820));
        QVERIFY(s.f);
        QVERIFY(sheet<CalendarModalContent>(s, u"google_calendar"_s,
                                            [](CalendarModalContent *c) { return c->cuentas().has_value(); }));
        save(s.window.get(), u"sheet_google_no_robot"_s);
    }
    {
        StoreSetup s = openStore(kStoreRobot, QSize(1100, 820));
        QVERIFY(s.f);
        // Opened directly instead of through sheet(), whose wait would process events and could
        // let the loading state pass before the picture.
        s.view->abrirModal(entryOf(s, u"calendario_movil"_s));
        save(s.window.get(), u"sheet_phone_calendar_loading"_s, /*settle=*/false);
        auto *ph = bodyOf<PhoneCalendarModalContent>(s);
        QVERIFY(ph);
        QTRY_VERIFY(!ph->loading());
        save(s.window.get(), u"sheet_phone_calendar"_s);
        close(s);
        // Registered only after the first sheet is closed, so the earlier pictures show the
        // calendar with no handler on this channel. Any method other than hasPermissions gets two
        // incomplete entries, one without an id and one without a name, to show how the sheet
        // draws them.
        s.channels->setHandler(u"tavik.calendar"_s, [](const QString &m, const QVariant &, engine::ReplyCallback reply) {
            if (m == u"hasPermissions"_s)
                reply(engine::MethodReply::success(true));
            else
                reply(engine::MethodReply::success(QVariantList{QVariantMap{{u"name"_s, u"Trabajo"_s}},
                                                                QVariantMap{{u"id"_s, 2}}}));
        });
        QVERIFY(sheet<PhoneCalendarModalContent>(s, u"calendario_movil"_s,
                                                 [](PhoneCalendarModalContent *p) { return !p->loading(); }));
        save(s.window.get(), u"sheet_phone_calendar_host"_s);
    }
}

void TestStoreGallery::mailSheets()
{
    using R = MailRespuesta<QList<CuentaCorreo>>;
    const struct {
        const char *name;
        R answer;
    } cases[] = {
        {"sheet_mail", R::noDisp(MailNoDisponible(MailService::kSoloMacOS))},
        {"sheet_mail_accounts", R::exito({CuentaCorreo{u"Trabajo"_s, u"ana@empresa.com"_s},
                                          CuentaCorreo{QString(), u"ana.personal@icloud.com"_s}})},
        {"sheet_mail_permission",
         R::noDisp(MailNoDisponible(u"Tavik no tiene permiso para controlar Mail. Concédelo en Ajustes del Sistema."_s,
                                    true))},
    };
    StoreSetup s = openStore(kStoreRobot, QSize(1100, 820));
    QVERIFY(s.f);
    for (const auto &c : cases) {
        // FakeMail copies the answer when cuentas() is called and delivers it through a queued
        // call, so it must be set before the sheet opens.
        s.mail->answer = c.answer;
        // No rows together with exactly this note is taken as "not answered yet"; rows, or any
        // other note, end the wait. A case with an empty account list would therefore time out if
        // added to the table.
        QVERIFY(sheet<MailModalContent>(s, u"apple_mail"_s, [](MailModalContent *m) {
            return !m->filas().isEmpty() || m->notas() != QStringList{u"No se detectaron cuentas en la app Mail de macOS."_s};
        }));
        save(s.window.get(), QString::fromLatin1(c.name));
        close(s);
    }
    QVERIFY(sheet<RedactarModalContent>(s, u"correo_web"_s, [](RedactarModalContent *) { return true; }));
    save(s.window.get(), u"sheet_webmail"_s);
}

void TestStoreGallery::otherSheets()
{
    StoreSetup s = openStore(kStoreRobot, QSize(1100, 820));
    QVERIFY(s.f);
    // Takes a QWidget pointer so that one lambda serves every body type, for sheets that need no
    // wait before their picture.
    const auto any = [](QWidget *) { return true; };

    // openStore() never sets ctx->workspace, so this first opening shows the sheet without the
    // service.
    QVERIFY(sheet<WorkspaceModalContent>(s, u"workspace"_s, any));
    save(s.window.get(), u"sheet_workspace_absent"_s);
    close(s);
    engine::ChannelRegistry registry;
    tavik::testing::FakeWorkspaceCanal canal(registry);
    WorkspaceService ws(nullptr, CanalWorkspace(&registry), nullptr);
    bool ready = false;
    ws.init([&] { ready = true; });
    // The service reports through a callback, so the sheet is opened only once init() has
    // finished.
    QTRY_VERIFY(ready);
    s.ctx->workspace = &ws;
    QVERIFY(sheet<WorkspaceModalContent>(s, u"workspace"_s, any));
    save(s.window.get(), u"sheet_workspace"_s);
    close(s);
    // The context holds a plain pointer to a local. `ws` is declared after `s` and so is destroyed
    // first; clearing the pointer keeps the context from outliving what it points to.
    s.ctx->workspace = nullptr;

    QVERIFY(sheet<NotificacionesModalContent>(s, u"notificaciones_celular"_s, any));
    save(s.window.get(), u"sheet_notifications"_s);
    close(s);

    // The save request gets no reply, which holds the sheet in its saving state long enough for
    // the second picture.
    s.f->service.setAnswer("POST", u"/device/config"_s, CannedAnswer::silence());
    auto *clima = sheet<ClimaModalContent>(s, u"clima_local"_s, any);
    QVERIFY(clima);
    save(s.window.get(), u"sheet_weather"_s);
    clima->campo()->setText(u"Medellín"_s);
    clima->guardar();
    save(s.window.get(), u"sheet_weather_saving"_s);
    close(s);

    QVERIFY(sheet<NoticiasModalContent>(s, u"noticias_actualidad"_s, any));
    save(s.window.get(), u"sheet_news"_s);
    close(s);

    s.f->service.setJson("GET", u"/finanzas/resumen"_s,
                         {{"mes", {{"gastos", 1250000}, {"ingresos", 3000000}, {"n", 4}}}, {"cats_mes", Json::array()}});
    // The summary is fetched into the controller and awaited before the sheet opens, so the
    // month's figures are there to draw. The canned answer has to be set before the fetch.
    s.f->controller->fetchFinanzas();
    QTRY_VERIFY(s.f->controller->finResumen().has_value());
    QVERIFY(sheet<FinanzasModalContent>(s, u"finanzas"_s, [](FinanzasModalContent *f) { return !f->esteMes().isEmpty(); }));
    save(s.window.get(), u"sheet_finance"_s);
    close(s);

    QVERIFY(sheet<MusicaModalContent>(s, u"musica_streaming"_s, any));
    save(s.window.get(), u"sheet_music"_s);
    close(s);

    // An entry that is not installed: no "Desinstalar".
    IntegracionDef quitada = entryOf(s, u"musica_streaming"_s);
    // Changes only the local copy from entryOf(); the stored state of the entry stays as it was.
    quitada.instalada = false;
    s.view->abrirModal(quitada);
    save(s.window.get(), u"sheet_not_installed"_s);
}

// A QApplication must exist before any widget is built. qExec returns non-zero when a test fails,
// and that becomes the exit code.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestStoreGallery test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_store_gallery.moc"
