// The permissions service: the status rules over scripted probe answers, asking one and all,
// what is remembered, when the permissions screen is due, and the macOS scripts and System
// Settings addresses byte for byte.

#include "platform/permisos_sistema.h"
#include "services/permissions/permisos_service.h"
#include "utils/clock.h"
#include "tests/support/fake_process_runner.h"
#include "tests/support/fake_workspace_host.h"
#include "tests/support/temp_preferences.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using namespace tavik;
using tavik::testing::FakeProcessRunner;
using tavik::testing::FakeWorkspaceHost;
using tavik::testing::ScriptedAnswer;
using tavik::testing::TempPreferences;
using tavik::testing::TestEnv;

// Runs the permissions service against a scripted workspace host and a scripted process runner,
// then compares permission states, stored preferences and the exact calls the fakes recorded.
// Silent checks go out over the host channel, plus a look at the home folder, while asking for
// automation or a player goes through osascript. Most tests build a Rig, script the answers and
// preferences first, start one service operation, and spin the event loop until its callback or
// the busy flag says it ended. The preferences carry state from one service to the next: a version
// number decides whether the screen is due, and a list of granted names lets a check tell a lost
// permission from one never given.
Q_DECLARE_METATYPE(PermisoEstado)

namespace {

// Holds 2 once the user has finished or skipped the screen; with no value stored, init leaves the
// screen showing.
const QString kVersion = QStringLiteral("permisosVersion");
// Names of the permissions granted so far, in the order they were gained. A check needs it because
// a "no" alone reads as pending, while a "no" for a remembered name can read as denied.
const QString kDados = QStringLiteral("permisosDados");
const QString kSpotify = QStringLiteral("com.spotify.client");
const QString kMusic = QStringLiteral("com.apple.Music");
const QString kEvents = QStringLiteral("com.apple.systemevents");

using E = PermisoEstado;
// One-letter states keep a row's four expected values on one line, in the order of items():
// folders, accessibility, automation, player.
constexpr E P = E::pendiente;
constexpr E C = E::concedido;
constexpr E D = E::denegado;

// Member order matters. Members are built top to bottom and destroyed in reverse, so the service,
// which is handed pointers to the preferences and to sistema, comes last and dies first; sistema
// likewise comes after the runner it points to.
struct Rig {
    TestEnv env;
    TempPreferences prefs;
    FakeWorkspaceHost host;
    FakeProcessRunner runner;
    PermisosSistemaMac sistema{&runner};
    PermisosService service{&prefs.prefs(), CanalWorkspace(host.registry()), &sistema};

    // Runs one check to its end and returns false if the callback has not come within 3 seconds.
    // Don't call it while a check is running: the service drops the second callback, so this would
    // only time out.
    bool check()
    {
        bool done = false;
        service.revisar([&done]() { done = true; });
        return QTest::qWaitFor([&done]() { return done; }, 3000);
    }
    // QVERIFY returns from the function it stands in, so a failure here is recorded but the
    // calling test carries on. It also needs a void function, which is why this helper returns
    // nothing.
    void makeDir(const QString &rel) { QVERIFY(QDir(env.home()).mkpath(rel)); }
    // Creates an empty file at the path of the privacy database. Empty is enough, because the
    // folder probe counts a database that opens as a grant.
    void makeTcc()
    {
        makeDir(QStringLiteral("Library/Application Support/com.apple.TCC"));
        QFile f(QDir(env.home()).filePath(QStringLiteral("Library/Application Support/com.apple.TCC/TCC.db")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Flattens the items to their states so that a whole row can be compared at once, position by
    // position.
    QList<E> states() const
    {
        QList<E> out;
        for (const PermisoInfo &i : service.items())
            out << i.estado;
        return out;
    }
    // The marker keeps a list that was never stored apart from one stored empty, which would
    // otherwise compare equal.
    QStringList dados() { return prefs->stringList(kDados).value_or(QStringList{QStringLiteral("<missing>")}); }
};

// Wraps a status as a 64-bit integer, so -600 becomes a QVariant holding qint64 -600. An invalid
// QVariant stands for silence.
QVariant status(int s)
{
    return s == 1 ? QVariant() : QVariant(qint64(s));  // 1: the host does not answer
}

}  // namespace

// Qt Test runs the private slots in declaration order and calls a slot once per row of the slot
// with the same name plus "_data".
class TestPermisosService : public QObject {
    Q_OBJECT
private slots:
    void records();
    void check_data();
    void check();
    void folderProbe_data();
    void folderProbe();
    void initShowsUntilCompleted();
    void accessibilityLostBringsTheScreenBack();
    void secondCheckWhileCheckingReturnsAtOnce();
    void checkTimeComesFromTheAppClock();
    void askOne_data();
    void askOne();
    void askPlayerWithNoPlayerOpen();
    void askOneWhileBusyAnswersNone();
    void askAll();
    void skip();
    void settingsPanes_data();
    void settingsPanes();
    void linuxStandInGrantsAtOnce();
};

void TestPermisosService::records()
{
    // The Rig is a temporary that is gone at the end of this line, so the list has to be a copy,
    // not a reference into the service.
    const auto items = Rig().service.items();
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0).titulo, QStringLiteral("Tus carpetas"));
    QCOMPARE(items.at(0).descripcion,
             QStringLiteral("Descargas, Documentos y Escritorio, para poder buscar y abrir archivos."));
    QCOMPARE(items.at(1).titulo, QStringLiteral("Controlar la música"));
    QCOMPARE(items.at(1).descripcion, QStringLiteral("Para pausar o pasar canción con la tecla del sistema, en cualquier "
                                                     "reproductor (incluido el navegador)."));
    QCOMPARE(items.at(2).titulo, QStringLiteral("Controlar el sistema"));
    QCOMPARE(items.at(2).descripcion, QStringLiteral("Para abrir apps y saber qué reproductor está sonando."));
    QCOMPARE(items.at(3).titulo, QStringLiteral("Música"));
    QCOMPARE(items.at(3).descripcion, QStringLiteral("Play, pausa y volumen sobre el reproductor que tengas abierto."));
    for (const auto &i : items)
        QCOMPARE(i.estado, P);
    // con() hands back a copy with another state and leaves the texts alone; the item it is called
    // on is const here.
    QCOMPARE(items.at(1).con(D).estado, D);
    QCOMPARE(items.at(1).con(D).titulo, items.at(1).titulo);
}

// Statuses: 1 means the host gives no answer (read as -1744).
void TestPermisosService::check_data()
{
    QTest::addColumn<QVariant>("trusted");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("spotify");
    QTest::addColumn<int>("music");
    QTest::addColumn<QStringList>("remembered");
    QTest::addColumn<bool>("tcc");
    QTest::addColumn<QList<E>>("states");
    QTest::addColumn<bool>("shows");
    QTest::addColumn<QStringList>("rememberedAfter");
    QTest::addColumn<QStringList>("bundlesAsked");

    // These are the names as they are stored in the preferences, so changing one would make
    // existing grants unreadable.
    const QString c = QStringLiteral("carpetas"), a = QStringLiteral("accesibilidad"),
                  s = QStringLiteral("automatizacion"), r = QStringLiteral("reproductor");
    // Probe order. The player probe takes Spotify first and goes on to Music only when Spotify has
    // not already settled it as granted, which is why some rows expect the shorter list.
    const QStringList all{kEvents, kSpotify, kMusic};
    const QStringList noMusic{kEvents, kSpotify};

    QTest::newRow("nothing granted") << QVariant(false) << -1744 << -1744 << -1744 << QStringList{} << false
                                     << QList<E>{P, P, P, P} << false << QStringList{} << all;
    QTest::newRow("host answers nothing") << QVariant() << 1 << 1 << 1 << QStringList{} << false
                                          << QList<E>{P, P, P, P} << false << QStringList{} << all;
    // Spotify's 0 settles the player, so Music is not asked. The new grants are stored in item
    // order, and the folders count because the database file exists.
    QTest::newRow("everything granted") << QVariant(true) << 0 << 0 << 1 << QStringList{} << true
                                        << QList<E>{C, C, C, C} << false << QStringList{c, a, s, r} << noMusic;
    // Only a real boolean counts as trust. The text "true" would convert to true, so the type has
    // to be looked at before the value.
    QTest::newRow("a non-flag answer is not trust") << QVariant(QStringLiteral("true")) << 1 << 1 << 1 << QStringList{}
                                                    << false << QList<E>{P, P, P, P} << false << QStringList{} << all;
    // The same "false" as in the first row now means denied, because the name was remembered. The
    // loss brings the screen back, and the name stays in the list, so the next check can still see
    // the loss.
    QTest::newRow("accessibility taken away") << QVariant(false) << 1 << 1 << 1 << QStringList{a} << false
                                              << QList<E>{P, D, P, P} << true << QStringList{a} << all;
    QTest::newRow("system events refused after a grant") << QVariant(false) << -1743 << 1 << 1 << QStringList{s}
                                                         << false << QList<E>{P, P, D, P} << true << QStringList{s}
                                                         << all;
    // Differs from the row above only in memory. Both read as denied, but the screen returns only
    // when something once granted has been lost.
    QTest::newRow("system events refused, never granted") << QVariant(false) << -1743 << 1 << 1 << QStringList{}
                                                          << false << QList<E>{P, P, D, P} << false << QStringList{}
                                                          << all;
    // A target that is not running says nothing about consent, so -600 falls back on memory:
    // granted if remembered, pending if not, as the next row shows.
    QTest::newRow("system events not running, remembered") << QVariant(false) << -600 << 1 << 1 << QStringList{s}
                                                           << false << QList<E>{P, P, C, P} << false
                                                           << QStringList{s} << all;
    QTest::newRow("system events not running, not remembered") << QVariant(false) << -600 << 1 << 1 << QStringList{}
                                                               << false << QList<E>{P, P, P, P} << false
                                                               << QStringList{} << all;
    QTest::newRow("other status is pending") << QVariant(false) << -1 << 1 << 1 << QStringList{} << false
                                             << QList<E>{P, P, P, P} << false << QStringList{} << all;
    // With nothing remembered, Spotify's -600 is undecided and the probe moves on to Music, whose
    // 0 grants the whole player permission and adds its name.
    QTest::newRow("spotify not running, music granted") << QVariant(false) << 1 << -600 << 0 << QStringList{}
                                                        << false << QList<E>{P, P, P, C} << false << QStringList{r}
                                                        << all;
    // Music is still asked after a refusal, since a grant there would win. It only answers that it
    // would ask, so the refusal decides the result.
    QTest::newRow("spotify refused, music would ask") << QVariant(false) << 1 << -1743 << -1744 << QStringList{}
                                                      << false << QList<E>{P, P, P, D} << false << QStringList{}
                                                      << all;
    // Here the remembered name turns Spotify's -600 into granted straight away, so Music is not
    // asked, unlike in the row where Spotify is closed and nothing is remembered.
    QTest::newRow("no player running, remembered") << QVariant(false) << 1 << -600 << -600 << QStringList{r}
                                                   << false << QList<E>{P, P, P, C} << false << QStringList{r}
                                                   << noMusic;
    // Starting from r, r, c, the new grant a is appended and the repeated r is dropped, giving r,
    // c, a. The folders are denied because they were remembered and none can be listed, yet that
    // loss does not bring the screen back.
    QTest::newRow("a new grant goes after the remembered ones")
        << QVariant(true) << 1 << 1 << 1 << QStringList{r, r, c} << false << QList<E>{D, C, P, P} << false
        << QStringList{r, c, a} << all;
    // Accessibility is granted but already remembered, so there is nothing to add and even the
    // duplicate survives. Duplicates go only when a new name is added.
    QTest::newRow("nothing new keeps the stored list as it is")
        << QVariant(true) << 1 << 1 << 1 << QStringList{a, a} << false << QList<E>{P, C, P, P} << false
        << QStringList{a, a} << all;
}

void TestPermisosService::check()
{
    QFETCH(QVariant, trusted);
    QFETCH(int, events);
    QFETCH(int, spotify);
    QFETCH(int, music);
    QFETCH(QStringList, remembered);
    QFETCH(bool, tcc);
    QFETCH(QList<E>, states);
    QFETCH(bool, shows);
    QFETCH(QStringList, rememberedAfter);
    QFETCH(QStringList, bundlesAsked);

    Rig rig;
    // With the version at 2 the screen starts hidden, so a true value at the end can only come
    // from a permission found lost.
    rig.prefs->setInteger(kVersion, 2);
    // Stored before init, because init is what reads the preferences.
    rig.prefs->setStringList(kDados, remembered);
    if (tcc)
        rig.makeTcc();
    if (trusted.isValid())
        rig.host.answer(QStringLiteral("accesibilidad"), trusted);
    const QList<QPair<QString, int>> statuses{{kEvents, events}, {kSpotify, spotify}, {kMusic, music}};
    for (const auto &[bundle, s] : statuses)
        if (s != 1)
            rig.host.answerForBundle(QStringLiteral("automatizacionEstado"), bundle, status(s));
    // init returns while its check is still running. The screen flag therefore first reflects the
    // stored version alone, and the states must not be compared until revisando() turns false.
    rig.service.init();
    QCOMPARE(rig.service.mostrar(), false);
    QVERIFY(rig.service.revisando());
    QTRY_VERIFY(!rig.service.revisando());

    QCOMPARE(rig.states(), states);
    QCOMPARE(rig.service.mostrar(), shows);
    QCOMPARE(rig.dados(), rememberedAfter);
    QVERIFY(rig.service.revisadoEn().has_value());
    // Probes never ask: accessibility with "pedir" false, then the automation statuses in order.
    const auto calls = rig.host.calls();
    QCOMPARE(calls.first().method, QStringLiteral("accesibilidad"));
    QCOMPARE(calls.first().arguments, (QVariantMap{{QStringLiteral("pedir"), false}}));
    QStringList bundles;
    for (const auto &call : calls.mid(1)) {
        QCOMPARE(call.method, QStringLiteral("automatizacionEstado"));
        bundles << call.arguments.value(QStringLiteral("bundle")).toString();
    }
    QCOMPARE(bundles, bundlesAsked);
    // A check must start no program: the osascript calls used for asking can bring up a system
    // prompt.
    QVERIFY(rig.runner.requests().isEmpty());
}

void TestPermisosService::folderProbe_data()
{
    QTest::addColumn<bool>("home");
    QTest::addColumn<bool>("tcc");
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<E>("state");
    // Without a home folder there is no path to look at, so the answer is pending, not denied,
    // even with a remembered grant.
    QTest::newRow("HOME unset") << false << true << true << QStringList{QStringLiteral("Documents")} << P;
    QTest::newRow("privacy database opens") << true << true << false << QStringList{} << C;
    // Desktop exists and could be listed, but with nothing remembered the state stays pending.
    // Listing a folder nobody has granted yet could make macOS prompt, and a check must not do
    // that.
    QTest::newRow("no database, not remembered") << true << false << false << QStringList{QStringLiteral("Desktop")} << P;
    // After a remembered grant, one folder that lists is enough. If none lists, as in the next
    // row, the grant counts as lost.
    QTest::newRow("remembered, a folder lists") << true << false << true << QStringList{QStringLiteral("Desktop")} << C;
    QTest::newRow("remembered, no folder") << true << false << true << QStringList{} << D;
}

void TestPermisosService::folderProbe()
{
    QFETCH(bool, home);
    QFETCH(bool, tcc);
    QFETCH(bool, remembered);
    QFETCH(QStringList, folders);
    QFETCH(E, state);
    Rig rig;
    if (tcc)
        rig.makeTcc();
    for (const QString &f : folders)
        rig.makeDir(f);
    if (remembered)
        rig.prefs->setStringList(kDados, {QStringLiteral("carpetas")});
    // HOME belongs to the whole process, so it is put back before the result is verified. A
    // failing QVERIFY returns at once and would leave later tests without a home. The check must
    // finish in between, as the probe may read HOME while it runs.
    const QByteArray saved = qgetenv("HOME");
    if (!home)
        qunsetenv("HOME");
    const bool checked = rig.check();
    qputenv("HOME", saved);
    QVERIFY(checked);
    QCOMPARE(rig.service.estado(PermisoId::carpetas), state);
}

void TestPermisosService::initShowsUntilCompleted()
{
    Rig rig;
    QVERIFY(rig.service.mostrar());  // until init has read the preferences
    rig.service.init();
    // Nothing is stored yet, so init keeps the screen up, and the check that follows does not take
    // it down either. It goes only when the user skips or asks for everything.
    QVERIFY(rig.service.mostrar());
    QTRY_VERIFY(!rig.service.revisando());
    rig.service.saltar();
    QVERIFY(!rig.service.mostrar());

    // The next start, with nothing lost: no screen.
    auto next = rig.prefs.reopen();
    // Reopening reads the preferences again through a new object, which proves the version was
    // saved and not just kept in memory.
    QCOMPARE(next->integer(kVersion), std::optional<qint64>(2));
    PermisosService again(next.get(), CanalWorkspace(rig.host.registry()), &rig.sistema);
    again.init();
    QVERIFY(!again.mostrar());
    QTRY_VERIFY(!again.revisando());
    QVERIFY(!again.mostrar());
}

void TestPermisosService::accessibilityLostBringsTheScreenBack()
{
    Rig rig;
    rig.prefs->setInteger(kVersion, 2);
    rig.prefs->setStringList(kDados, {QStringLiteral("accesibilidad")});
    rig.host.answer(QStringLiteral("accesibilidad"), false);
    // Created before init, so that the signals init itself sends are counted too.
    QSignalSpy changed(&rig.service, &PermisosService::changed);
    rig.service.init();
    // Hidden at first because of the stored version; the check then finds accessibility lost and
    // turns the flag on.
    QVERIFY(!rig.service.mostrar());
    QTRY_VERIFY(rig.service.mostrar());
    QCOMPARE(rig.service.estado(PermisoId::accesibilidad), D);
    QTRY_VERIFY(!rig.service.revisando());
    // A lower bound only: the number of signals may grow without breaking anything the screen
    // relies on.
    QVERIFY(changed.size() >= 3);
}

void TestPermisosService::secondCheckWhileCheckingReturnsAtOnce()
{
    Rig rig;
    int ended = 0;
    rig.service.revisar([&ended]() { ++ended; });
    // Adding 100 makes a wrong call visible. If the second callback ran too, the total would be
    // 101 and not 1.
    rig.service.revisar([&ended]() { ended += 100; });
    QTRY_COMPARE(ended, 1);
    QCOMPARE(rig.host.methods().count(QStringLiteral("accesibilidad")), 1);
    QVERIFY(rig.check());  // a later check runs again
    QCOMPARE(rig.host.methods().count(QStringLiteral("accesibilidad")), 2);
}

// The "checked at" stamp reads the app's clock, like every other "now" of the app.
void TestPermisosService::checkTimeComesFromTheAppClock()
{
    // This clock moves only when told to, so the stamps can be compared for exact equality.
    ManualClock clock(QDateTime(QDate(2031, 3, 4), QTime(9, 30)));
    Clock::setCurrent(&clock);
    // Locals are destroyed in reverse order, so the rig goes first, then the real clock is put
    // back, and only then does the manual clock die. Moving this line above the clock would leave
    // a dangling pointer set for a moment.
    const auto restore = qScopeGuard([] { Clock::setCurrent(nullptr); });
    Rig rig;
    QVERIFY(!rig.service.revisadoEn().has_value());
    QVERIFY(rig.check());
    QCOMPARE(rig.service.revisadoEn().value_or(QDateTime()), clock.now());
    clock.advanceSecs(90);
    // The second check has to replace the stamp: it goes from 09:30:00 to 09:31:30.
    QVERIFY(rig.check());
    QCOMPARE(rig.service.revisadoEn().value_or(QDateTime()), clock.now());
}

void TestPermisosService::askOne_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QVariant>("trusted");          // answer of "accesibilidad" with pedir true
    QTest::addColumn<QStringList>("running");       // bundles that "appCorriendo" answers true for
    QTest::addColumn<QList<ScriptedAnswer>>("scripts");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<E>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("scriptsRun");

    const QString countScript = QStringLiteral("tell application \"System Events\" to count processes");
    // Builds the script that looks for a running player through System Events, so the player
    // itself is not addressed and not launched. The text is compared exactly, quotes included.
    const auto runs = [](const QString &player) {
        return QStringLiteral("tell application \"System Events\" to (name of processes) contains \"") + player
             + QStringLiteral("\"");
    };
    const auto state = [](const QString &player) {
        return QStringLiteral("tell application \"") + player + QStringLiteral("\" to get player state");
    };
    const QString accMsg = PermisosService::kMensajeAccesibilidad;
    const auto id = [](PermisoId i) { return int(i); };
    const auto out = [](const char *o) { return ScriptedAnswer::output(o); };

    QTest::newRow("accessibility granted") << id(PermisoId::accesibilidad) << QVariant(true) << QStringList{}
                                           << QList<ScriptedAnswer>{} << QStringList{} << C << QString()
                                           << QStringList{};
    // A "false" after asking is pending, not denied, since the user can still turn the switch on
    // in System Settings. The message returned tells them so.
    QTest::newRow("accessibility sends to settings") << id(PermisoId::accesibilidad) << QVariant(false)
                                                     << QStringList{} << QList<ScriptedAnswer>{} << QStringList{}
                                                     << P << accMsg << QStringList{};
    // Exit code 0 is what grants; the count that is printed does not matter.
    QTest::newRow("automation granted") << id(PermisoId::automatizacion) << QVariant() << QStringList{}
                                        << QList<ScriptedAnswer>{out("5\n")} << QStringList{} << C << QString()
                                        << QStringList{countScript};
    QTest::newRow("automation refused") << id(PermisoId::automatizacion) << QVariant() << QStringList{}
                                        << QList<ScriptedAnswer>{ScriptedAnswer::exit(1, "-1743")} << QStringList{}
                                        << D << QString() << QStringList{countScript};
    // A program that cannot start is treated like one that fails, so the ask still ends and the
    // row does not stay pending.
    QTest::newRow("osascript cannot start") << id(PermisoId::automatizacion) << QVariant() << QStringList{}
                                            << QList<ScriptedAnswer>{ScriptedAnswer::cannotStart()} << QStringList{}
                                            << D << QString() << QStringList{countScript};
    // The first answer has spaces and a newline around it, so the output has to be trimmed before
    // the comparison. Spotify then answers, Music is not running, and one player reached is enough
    // for a grant.
    QTest::newRow("spotify reached, music closed")
        << id(PermisoId::reproductor) << QVariant() << QStringList{kSpotify}
        << QList<ScriptedAnswer>{out(" true\n"), out("playing"), out("false")} << QStringList{} << C << QString()
        << QStringList{runs(QStringLiteral("Spotify")), state(QStringLiteral("Spotify")), runs(QStringLiteral("Music"))};
    // Music failing its state script gives denied even though this permission is in the stored
    // list: a direct ask is not softened by memory.
    QTest::newRow("music reached after spotify not running")
        << id(PermisoId::reproductor) << QVariant() << QStringList{kMusic}
        << QList<ScriptedAnswer>{out("false"), out("true"), ScriptedAnswer::exit(1)} << QStringList{} << D
        << QString()
        << QStringList{runs(QStringLiteral("Spotify")), runs(QStringLiteral("Music")), state(QStringLiteral("Music"))};
    // A refusal ends the ask at once, leaving two scripts run and Music untouched.
    QTest::newRow("spotify refuses: music not tried")
        << id(PermisoId::reproductor) << QVariant() << QStringList{kSpotify}
        << QList<ScriptedAnswer>{out("true"), ScriptedAnswer::exit(1)} << QStringList{} << D << QString()
        << QStringList{runs(QStringLiteral("Spotify")), state(QStringLiteral("Spotify"))};
    // Output other than "true" counts as not running, so neither player gets the state script.
    // With nobody asked, the result is pending and no message is given.
    QTest::newRow("players answer unclearly") << id(PermisoId::reproductor) << QVariant() << QStringList{kSpotify}
                                              << QList<ScriptedAnswer>{out("maybe"), out("")} << QStringList{} << P
                                              << QString()
                                              << QStringList{runs(QStringLiteral("Spotify")), runs(QStringLiteral("Music"))};
    QTest::newRow("folders listed") << id(PermisoId::carpetas) << QVariant() << QStringList{}
                                    << QList<ScriptedAnswer>{} << QStringList{QStringLiteral("Documents")} << C
                                    << QString() << QStringList{};
    QTest::newRow("no folder to list") << id(PermisoId::carpetas) << QVariant() << QStringList{}
                                       << QList<ScriptedAnswer>{} << QStringList{} << D << QString() << QStringList{};
}

void TestPermisosService::askOne()
{
    QFETCH(int, id);
    QFETCH(QVariant, trusted);
    QFETCH(QStringList, running);
    QFETCH(QList<ScriptedAnswer>, scripts);
    QFETCH(QStringList, folders);
    QFETCH(E, state);
    QFETCH(QString, message);
    QFETCH(QStringList, scriptsRun);

    Rig rig;
    // Seeded with two names to show that asking for one permission does not remove another, nor
    // its own name when it is refused.
    rig.prefs->setStringList(kDados, {QStringLiteral("reproductor"), QStringLiteral("automatizacion")});
    if (trusted.isValid())
        rig.host.answer(QStringLiteral("accesibilidad"), trusted);
    // The general answer is "not running"; the bundles listed in the row are then given their own
    // answer.
    rig.host.answer(QStringLiteral("appCorriendo"), false);
    for (const QString &b : running)
        rig.host.answerForBundle(QStringLiteral("appCorriendo"), b, true);
    // The runner hands out answers in the order they were queued, so they must match the order in
    // which the scripts run.
    for (const auto &s : scripts)
        rig.runner.enqueue(s);
    for (const QString &f : folders)
        rig.makeDir(f);

    bool answered = false;
    std::optional<QString> got;
    rig.service.pedirUno(PermisoId(id), [&](std::optional<QString> m) {
        answered = true;
        got = m;
    });
    QTRY_VERIFY(answered);
    QCOMPARE(got.value_or(QString()), message);
    // "No message" is an empty optional, not an empty string, and the comparison above cannot tell
    // the two apart.
    QCOMPARE(got.has_value(), !message.isEmpty());
    QCOMPARE(rig.service.estado(PermisoId(id)), state);
    QVERIFY(!rig.service.ocupado());

    QStringList ran;
    for (const auto &r : rig.runner.requests()) {
        QCOMPARE(r.program, QStringLiteral("osascript"));
        QCOMPARE(r.arguments.size(), 2);
        QCOMPARE(r.arguments.first(), QStringLiteral("-e"));
        QCOMPARE(r.timeoutMs, 0);  // a system prompt waits for the owner
        ran << r.arguments.last();
    }
    QCOMPARE(ran, scriptsRun);
    if (PermisoId(id) == PermisoId::accesibilidad)
        QCOMPARE(rig.host.calls().last().arguments, (QVariantMap{{QStringLiteral("pedir"), true}}));
    // The stored list keeps what it had and gains a new grant.
    QStringList expected{QStringLiteral("reproductor"), QStringLiteral("automatizacion")};
    // For example, granting folders gives reproductor, automatizacion, carpetas, while granting
    // automation changes nothing because it is already there.
    if (state == C && !expected.contains(nombrePermiso(PermisoId(id))))
        expected << nombrePermiso(PermisoId(id));
    QCOMPARE(rig.dados(), expected);
}

// When both players are closed the ask stops before any script: the caller gets the message, no
// state changes and no signal is sent.
void TestPermisosService::askPlayerWithNoPlayerOpen()
{
    Rig rig;
    rig.host.answer(QStringLiteral("appCorriendo"), false);
    QSignalSpy changed(&rig.service, &PermisosService::changed);
    std::optional<QString> got;
    rig.service.pedirUno(PermisoId::reproductor, [&](std::optional<QString> m) { got = m; });
    QTRY_VERIFY(got.has_value());
    QCOMPARE(*got, QStringLiteral("Abre Spotify o Música y vuelve a tocar Pedir. El permiso es para una app concreta, "
                                  "y a una app cerrada macOS no le puede preguntar nada."));
    QCOMPARE(rig.host.calls().size(), 2);
    QCOMPARE(rig.host.calls().at(0).arguments.value(QStringLiteral("bundle")).toString(), kSpotify);
    QCOMPARE(rig.host.calls().at(1).arguments.value(QStringLiteral("bundle")).toString(), kMusic);
    QVERIFY(rig.runner.requests().isEmpty());
    QVERIFY(!rig.service.ocupado());
    QVERIFY(changed.isEmpty());
}

void TestPermisosService::askOneWhileBusyAnswersNone()
{
    Rig rig;
    // An answer that never comes holds the first ask open, which keeps the service busy for the
    // rest of the test.
    rig.runner.enqueue(ScriptedAnswer::never());
    rig.service.pedirUno(PermisoId::automatizacion);
    QVERIFY(rig.service.ocupado());
    bool answered = false;
    // Starts with a value, so finding it empty later proves that the callback delivered "none".
    std::optional<QString> got = QStringLiteral("x");
    rig.service.pedirUno(PermisoId::accesibilidad, [&](std::optional<QString> m) {
        answered = true;
        got = m;
    });
    QVERIFY(answered);  // at once
    QVERIFY(!got.has_value());
    // Gives a call that was wrongly queued the chance to reach the host before its log is checked.
    QCoreApplication::processEvents();
    QVERIFY(rig.host.calls().isEmpty());
    rig.service.pedirTodos();  // nothing either
    QCOMPARE(rig.runner.requests().size(), 1);
}

void TestPermisosService::askAll()
{
    Rig rig;
    rig.makeDir(QStringLiteral("Desktop"));
    // Accessibility will not be granted this time, so its name must disappear, whereas asking for
    // a single permission leaves the other names alone.
    rig.prefs->setStringList(kDados, {QStringLiteral("reproductor"), QStringLiteral("accesibilidad")});
    rig.host.answer(QStringLiteral("accesibilidad"), false);
    // Automation refused; Spotify not running, Music reached.
    rig.runner.enqueue(ScriptedAnswer::exit(1));
    rig.runner.enqueue(ScriptedAnswer::output("false"));
    rig.runner.enqueue(ScriptedAnswer::output("true"));
    rig.runner.enqueue(ScriptedAnswer::output("paused"));

    QList<QList<E>> seen;
    QList<bool> busy;
    // Takes a snapshot at each signal, which lets the test see the steps in between and not just
    // the final states.
    connect(&rig.service, &PermisosService::changed, this, [&]() {
        seen << rig.states();
        busy << rig.service.ocupado();
    });
    bool done = false;
    rig.service.pedirTodos([&done]() { done = true; });
    QVERIFY(rig.service.ocupado());
    QTRY_VERIFY(done);
    QVERIFY(!rig.service.ocupado());
    // Asking for everything completes the screen even though automation was refused and
    // accessibility is still pending.
    QVERIFY(!rig.service.mostrar());
    QCOMPARE(rig.states(), (QList<E>{C, P, D, C}));
    // Each row changes as its own ask ends, in order, while the service stays busy.
    QCOMPARE(seen.mid(0, 5), (QList<QList<E>>{{P, P, P, P}, {C, P, P, P}, {C, P, P, P}, {C, P, D, P}, {C, P, D, C}}));
    // The first snapshot is the service turning busy with nothing decided yet. Accessibility sends
    // a signal although it stays pending, so the second and third are equal. Only the first five
    // are compared because more may follow.
    QCOMPARE(busy.mid(0, 5), (QList<bool>{true, true, true, true, true}));
    QCOMPARE(busy.last(), false);
    // No check that a player runs before asking.
    QVERIFY(!rig.host.methods().contains(QStringLiteral("appCorriendo")));
    // The stored list is exactly what is granted now.
    QCOMPARE(rig.dados(), (QStringList{QStringLiteral("carpetas"), QStringLiteral("reproductor")}));
    QCOMPARE(rig.prefs.reopen()->integer(kVersion), std::optional<qint64>(2));
}

void TestPermisosService::skip()
{
    Rig rig;
    rig.host.answer(QStringLiteral("accesibilidad"), true);
    rig.prefs->setStringList(kDados, {QStringLiteral("reproductor")});
    // Skipping stores what is granted at that moment, so the check has to come first. It finds
    // accessibility granted and the player pending, since the host gives no status for the
    // players.
    QVERIFY(rig.check());
    QSignalSpy changed(&rig.service, &PermisosService::changed);
    rig.service.saltar();
    QVERIFY(!rig.service.mostrar());
    QCOMPARE(changed.size(), 1);
    QVERIFY(rig.runner.requests().isEmpty());
    const auto next = rig.prefs.reopen();
    QCOMPARE(next->integer(kVersion), std::optional<qint64>(2));
    // The remembered player is gone: like asking for everything, skipping replaces the list with
    // the current grants and does not add to it.
    QCOMPARE(next->stringList(kDados), std::optional<QStringList>(QStringList{QStringLiteral("accesibilidad")}));
}

void TestPermisosService::settingsPanes_data()
{
    QTest::addColumn<int>("id");  // -1: none
    QTest::addColumn<QString>("anchor");
    QTest::newRow("none: full disk access") << -1 << QStringLiteral("Privacy_AllFiles");
    QTest::newRow("folders") << int(PermisoId::carpetas) << QStringLiteral("Privacy_FilesAndFolders");
    QTest::newRow("accessibility") << int(PermisoId::accesibilidad) << QStringLiteral("Privacy_Accessibility");
    QTest::newRow("automation") << int(PermisoId::automatizacion) << QStringLiteral("Privacy_Automation");
    // Players are controlled through automation too, so they share its settings pane.
    QTest::newRow("player") << int(PermisoId::reproductor) << QStringLiteral("Privacy_Automation");
}

void TestPermisosService::settingsPanes()
{
    QFETCH(int, id);
    QFETCH(QString, anchor);
    Rig rig;
    // The callback has to come even when the program cannot start, or a caller waiting for it
    // would hang.
    rig.runner.enqueue(ScriptedAnswer::cannotStart());  // ignored
    bool done = false;
    // The table column is a plain int, so -1 is turned back into an empty optional here.
    rig.service.abrirAjustes(id < 0 ? std::nullopt : std::optional<PermisoId>(PermisoId(id)), [&done]() { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(rig.runner.requests().size(), 1);
    QCOMPARE(rig.runner.requests().first().program, QStringLiteral("open"));
    QCOMPARE(rig.runner.requests().first().arguments,
             QStringList{QStringLiteral("x-apple.systempreferences:com.apple.preference.security?") + anchor});
}

// Linux has none of these gates: with the Linux host's answers the check grants all four, and
// asking all ends at once without starting any program.
void TestPermisosService::linuxStandInGrantsAtOnce()
{
    TestEnv env;
    TempPreferences prefs;
    FakeWorkspaceHost host;
    host.answer(QStringLiteral("accesibilidad"), true);
    // A status of 0 for any bundle grants both automation and the player with a single answer.
    host.answer(QStringLiteral("automatizacionEstado"), qint64(0));
    host.answer(QStringLiteral("appCorriendo"), false);
    // Takes no process runner, unlike its macOS counterpart.
    PermisosSistemaLinux linux;
    PermisosService service(&prefs.prefs(), CanalWorkspace(host.registry()), &linux);
    service.init();
    // Having everything granted does not complete the screen. No version is stored yet, so it
    // stays up until the user asks or skips.
    QVERIFY(service.mostrar());
    QTRY_VERIFY(!service.revisando());
    for (const auto &i : service.items())
        QCOMPARE(i.estado, C);
    bool done = false;
    service.pedirTodos([&done]() { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(!service.mostrar());
    for (const auto &i : service.items())
        QCOMPARE(i.estado, C);
    bool opened = false;
    // There is no pane to open here, yet the callback must still arrive so that callers need no
    // special case per platform.
    service.abrirAjustes(std::nullopt, [&opened]() { opened = true; });
    QTRY_VERIFY(opened);
}

QTEST_MAIN(TestPermisosService)
#include "test_permisos_service.moc"
