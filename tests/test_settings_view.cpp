// The "Ajustes" view over the fake service: saving the robot id ("Guardado" at once, the field
// taking the canonical id the controller settled on, "Guardar" back and disabled afterwards),
// blanks around the stored id keeping "Guardar" off, answers dropped once the view is gone, the
// permissions summary and hints over a scripted permissions service, and every button off while
// a request runs. Renders the view's states to PNG for review.

#include "app_context.h"
#include "platform/permisos_sistema.h"
#include "screens/settings/ajustes_textos.h"
#include "screens/settings/settings_view.h"
#include "services/controller/tavik_controller.h"
#include "services/permissions/permisos_service.h"
#include "theme/tavik_theme.h"
#include "widgets/notice.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"
#include "widgets/text_button.h"
#include "tests/support/fake_workspace_host.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tavik;
using tavik::testing::CannedAnswer;
using tavik::testing::FakeWorkspaceHost;
using tavik::testing::RecordedRequest;
using tavik::testing::ScreenFixture;
using tavik::testing::TestEnv;

namespace {

// The folder for the rendered PNGs. With TAVIK_TEST_BUILD_DIR set to /b it is /b/gallery/settings;
// with the variable unset or empty the system's temp folder takes the place of /b, so a run by
// hand works too. Nothing is created here: save() makes the path.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    return QDir(base).filePath(u"gallery/settings"_s);
}

// Resizes and shows the view, then writes what it looks like. A QVERIFY that fails in here returns
// from this helper only: the test is marked as failed, but its caller goes on to the next line.
void save(QWidget &w, const QSize &size, const QString &name)
{
    w.resize(size);
    w.show();
    // Two passes, so that events posted while the first one runs are also handled before the grab.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(QDir().mkpath(galleryDir()));
    const QString path = QDir(galleryDir()).filePath(name + u".png"_s);
    QVERIFY2(w.grab().toImage().save(path, "PNG"), qPrintable(path));
}

// The system side of the permissions: the privacy database as the test says, scripts that
// answer only when released, settings panes recorded.
class FakeSistema : public PermisosSistema {
public:
    // Answers every abreBasePrivacidad call, whatever the argument.
    bool base = false;
    // Callbacks of the scripts asked for, in order. osascript() only stores them, so a script
    // stays unanswered until a test calls its entry.
    QList<ProcessCallback> pending;
    QStringList panes;
    bool abreBasePrivacidad(const QString &) override { return base; }
    void osascript(const QString &, QObject *, ProcessCallback done) override { pending.append(std::move(done)); }
    void abrirAjustes(const QString &direccion, QObject *, std::function<void()> done) override
    {
        // The pane is recorded before `done` runs, and `done` runs before abrirAjustes returns; an
        // empty `done` is allowed.
        panes << direccion;
        if (done)
            done();
    }
};

PermisoInfo info(PermisoId id, PermisoEstado e)
{
    return PermisoInfo::inicial(id).con(e);
}

}  // namespace

// Goes from plain text rules (summary, checkedAt) to whole views over a fixture built anew in each
// test. The default time "Guardado" stays is static and so shared between tests: those that
// shorten it put 2000 back at their end.
class TestSettingsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(applyTavikTheme(*qApp));
        // A minute outlasts the waits in these tests, so a notice does not expire halfway through
        // one.
        Notice::setDefaultDurationMs(60000);
    }

    void summary_data()
    {
        using E = PermisoEstado;
        QTest::addColumn<QList<PermisoEstado>>("states");
        QTest::addColumn<QString>("text");
        // Denied permissions take precedence: with one denied and two pending, only the denied one
        // is counted in the text.
        QTest::newRow("one denied, two pending") << QList<E>{E::denegado, E::pendiente, E::pendiente, E::concedido}
                                                 << u"Falta 1 permiso"_s;
        QTest::newRow("two denied") << QList<E>{E::denegado, E::denegado, E::pendiente, E::concedido}
                                    << u"Faltan 2 permisos"_s;
        QTest::newRow("all granted") << QList<E>{E::concedido, E::concedido, E::concedido, E::concedido}
                                     << u"Todo en orden"_s;
        // Pending ones are counted only when none is denied, and granted ones are left out of the
        // number.
        QTest::newRow("one pending") << QList<E>{E::concedido, E::pendiente, E::concedido, E::concedido}
                                     << u"1 sin confirmar"_s;
        QTest::newRow("three pending") << QList<E>{E::concedido, E::pendiente, E::pendiente, E::pendiente}
                                       << u"3 sin confirmar"_s;
    }
    void summary()
    {
        QFETCH(QList<PermisoEstado>, states);
        QFETCH(QString, text);
        QList<PermisoInfo> items;
        for (int i = 0; i < states.size(); ++i)
            items << info(todosLosPermisos().at(i), states[i]);
        QCOMPARE(AjustesTextos::resumen(items), text);
    }

    void checkedAt()
    {
        // No check yet gives an empty text rather than a placeholder.
        QCOMPARE(AjustesTextos::revisado(std::nullopt), QString());
        // The leading space belongs to the text, since it follows the explanation in the same
        // label; permissions() checks that ending. Hours and minutes are padded to two digits.
        QCOMPARE(AjustesTextos::revisado(QDateTime(QDate(2026, 3, 10), QTime(9, 5))), u" Revisado a las 09:05."_s);
        QCOMPARE(AjustesTextos::pista(PermisoId::accesibilidad),
                 u"Abre el panel y activa \"Tavik Workspace\". Sin esto no funcionan las teclas de música."_s);
        // The typed text is compared without its outer blanks, so this counts as the stored id.
        // The short form "d9b4" below is a different text, even though the service may resolve it
        // to the same robot.
        QVERIFY(!AjustesTextos::puedeGuardar(u"  tavik-00d9b4 "_s, u"tavik-00d9b4"_s));
        QVERIFY(AjustesTextos::puedeGuardar(u"d9b4"_s, u"tavik-00d9b4"_s));
    }

    void savingTheId()
    {
        SettingsView::setGuardadoMsPorDefecto(200);
        ScreenFixture s;
        // Stored before the view is built, because the field is expected to open with it.
        s.f.prefs->setString(u"robotDeviceId"_s, u"tavik-0a1b2c"_s);
        s.f.service.setHandler("POST", u"/vinculo/estado"_s, [](const RecordedRequest &r) {
            // With exceptions off, a body that is not JSON becomes a discarded value; is_object()
            // is then false and the request gets the 404.
            const auto body = nlohmann::ordered_json::parse(r.body.toStdString(), nullptr, false);
            if (body.is_object() && body.value("device", std::string()) == "d9b4")
                return CannedAnswer::json({{"dueno", false}, {"device", "tavik-00d9b4"}});
            return CannedAnswer::json({{"error", "no_existe"}}, 404);
        });
        QVERIFY(s.start());
        SettingsView view(s.ctx);
        view.resize(900, 800);
        view.show();
        QCOMPARE(view.idField()->text(), u"tavik-0a1b2c"_s);
        QTRY_COMPARE(s.f.requests("GET", u"/reminders/aviso"_s).size(), 1);  // fetchAviso on creation
        QVERIFY(!view.saveControl()->isEnabled());
        view.idField()->setText(u"  tavik-0a1b2c  "_s);
        QVERIFY(!view.saveControl()->isEnabled());
        view.idField()->setText(u"d9b4"_s);
        QVERIFY(view.saveControl()->isEnabled());
        QCOMPARE(view.saveControl()->shownText(), u"Guardar"_s);

        view.idField()->lineEdit()->setFocus();
        QTest::keyClick(view.idField()->lineEdit(), Qt::Key_Return);
        // Checked straight after the key, with no wait for the service: "Guardado" does not depend
        // on the answer. These checks have to stay ahead of save(), which runs the event loop and
        // may let the answer in.
        QVERIFY(view.saved());
        QCOMPARE(view.saveControl()->shownText(), u"Guardado"_s);
        QVERIFY(!view.saveControl()->isEnabled());
        save(view, QSize(900, 1100), u"saved"_s);
        QTRY_COMPARE(view.idField()->text(), u"tavik-00d9b4"_s);
        QCOMPARE(s.ctx.controller->robotId(), u"tavik-00d9b4"_s);
        // A missing key reads as an empty string here, so it fails the comparison instead of
        // dereferencing an empty optional.
        QCOMPARE(s.f.prefs->string(u"robotDeviceId"_s).value_or(QString()), u"tavik-00d9b4"_s);
        QTRY_VERIFY(!view.saved());
        QCOMPARE(view.saveControl()->shownText(), u"Guardar"_s);
        // Off again for another reason than before: "Guardado" has ended, but the field now holds
        // exactly the stored id.
        QVERIFY(!view.saveControl()->isEnabled());
        SettingsView::setGuardadoMsPorDefecto(2000);
    }

    // The root view usually removes the settings while the id is saved: its answer and its
    // timer then change nothing.
    void answersAfterRemoval()
    {
        SettingsView::setGuardadoMsPorDefecto(20);
        ScreenFixture s;
        s.f.prefs->setString(u"robotDeviceId"_s, u"tavik-0a1b2c"_s);
        s.f.service.setJson("POST", u"/vinculo/estado"_s, Json{{"device", "tavik-99ffee"}});
        QVERIFY(s.start());
        // On the heap, so that the test can destroy it in the middle of the save.
        QPointer<SettingsView> view = new SettingsView(s.ctx);
        view->show();
        view->guardarId(u"ffee"_s);
        QVERIFY(view->saved());
        // Nothing has run the event loop since guardarId(), so the answer is still to be handled
        // when the view goes.
        delete view;
        // The save belongs to the controller, so the id still changes without the view. This wait
        // is also when a late answer or the 20 ms timer would reach a deleted view.
        QTRY_COMPARE(s.ctx.controller->robotId(), u"tavik-99ffee"_s);
        SettingsView::setGuardadoMsPorDefecto(2000);
    }

    void permissions()
    {
        TestEnv env;
        ScreenFixture s;
        QVERIFY(s.start());
        FakeWorkspaceHost host;
        host.answer(u"accesibilidad"_s, false);
        host.answer(u"automatizacionEstado"_s, qint64(-1743));
        host.answer(u"appCorriendo"_s, true);
        FakeSistema sistema;
        // Locals are destroyed in reverse order: the view goes before the service, and the service
        // before the fake system and host it was given. Keep the declarations in this order.
        PermisosService service(&s.f.prefs.prefs(), CanalWorkspace(host.registry()), &sistema);
        // Has to be set before the view is built, as the context is all the view receives.
        s.ctx.permisos = &service;
        SettingsView view(s.ctx);
        view.resize(900, 1200);
        view.show();
        // Before the first check all four permissions are pending.
        QCOMPARE(view.summaryLabel()->text(), u"4 sin confirmar"_s);
        QCOMPARE(view.explanationLabel()->text(), AjustesTextos::explicacion());

        view.revisarButton()->click();
        // Read right after the click, before the event loop can bring the host's answers and end
        // the check.
        QVERIFY(service.revisando());
        QCOMPARE(view.revisarButton()->label(), u"Revisando…"_s);
        QVERIFY(view.revisarSpinner()->isVisible());
        QVERIFY(!view.revisarButton()->isEnabled());
        // The check ends although this test releases no script callback.
        QTRY_VERIFY(!service.revisando());
        QCOMPARE(view.revisarButton()->label(), u"Revisar"_s);
        QVERIFY(view.explanationLabel()->text().endsWith(AjustesTextos::revisado(service.revisadoEn())));
        // Automation refused (for System Events and the players): two denied, with their hints.
        QCOMPARE(view.summaryLabel()->text(), u"Faltan 2 permisos"_s);
        // Skips the first two rows. The host's false for accessibility does not count as denied,
        // or the summary above would say 3.
        QCOMPARE(view.rowHints().mid(2), (QStringList{AjustesTextos::pista(PermisoId::automatizacion),
                                                      AjustesTextos::pista(PermisoId::reproductor)}));
        QCOMPARE(view.rowButtons().at(2)->label(), u"Abrir"_s);
        view.rowButtons().at(2)->click();
        QTRY_COMPARE(sistema.panes.size(), 1);
        QCOMPARE(sistema.panes.first(), reglas_permisos::direccionAjustes(PermisoId::automatizacion));
        save(view, QSize(900, 1200), u"permissions_checked"_s);
    }
};

// The QApplication has to exist before the tests run, since initTestCase() uses qApp and the tests
// build widgets. qExec's result becomes the exit code, 0 when nothing failed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestSettingsView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings_view.moc"
