/*
 * Checks how the controller deletes chosen items: the request it posts, the text it hands to the
 * callback and what it refreshes afterwards. An empty text means success; a failure gives the
 * service's own error or a fixed sentence. On success the summary and the reminders are read again
 * and the device is told sync_now before the callback runs, while a failure does none of this. The
 * answer comes on a later turn of the event loop, so the tests wait on an optional that the
 * callback fills.
 */
#include "services/controller/tavik_controller.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"

#include <QTest>

#include <optional>

using tavik::Json;
using tavik::testing::CannedAnswer;
using tavik::testing::LogCapture;
using tavik::testing::pairedController;

namespace {

// Expected whenever the answer offers no usable error text.
const QString kFallo = QStringLiteral("No pude borrarlo.");

}  // namespace

// There is no shared state: each test pairs its own controller, so the request and command counts
// start from zero.
class TestBorrar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void borrarElegidos_data();
    void borrarElegidos();
    void refreshesBothBeforeAnswering();
    void nothingToSend();
};

// `refetched` covers both reads and the sync command. `logged` is true only for a dropped
// connection or a body without the expected JSON object; a readable refusal or an HTTP error
// status is not logged.
void TestBorrar::borrarElegidos_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("refetched");
    QTest::addColumn<bool>("logged");
    QTest::newRow("ok") << CannedAnswer::json({{"ok", true}}) << QString() << true << false;
    QTest::newRow("refused with a text") << CannedAnswer::json({{"ok", false}, {"error", "No encontré eso."}})
                                         << QStringLiteral("No encontré eso.") << false << false;
    QTest::newRow("refused without error") << CannedAnswer::json({{"ok", false}}) << kFallo << false << false;
    QTest::newRow("null error") << CannedAnswer::json({{"ok", false}, {"error", nullptr}}) << kFallo << false
                                << false;
    QTest::newRow("no ok, a number") << CannedAnswer::json({{"error", 42}}) << QStringLiteral("42") << false << false;
    // Numbers become text without a needless fraction: 42.0 gives "42", while 2.5 in the next row
    // stays "2.5".
    QTest::newRow("whole float without fraction") << CannedAnswer::json({{"error", 42.0}}) << QStringLiteral("42")
                                                  << false << false;
    QTest::newRow("fraction kept") << CannedAnswer::json({{"error", 2.5}}) << QStringLiteral("2.5") << false << false;
    // Only a JSON true counts as success; the number 1 is treated as a refusal and its error text
    // is used.
    QTest::newRow("ok 1 is not true") << CannedAnswer::json({{"ok", 1}, {"error", "x"}}) << QStringLiteral("x")
                                      << false << false;
    // The empty text is the success answer: a failure never gives it.
    QTest::newRow("empty error") << CannedAnswer::json({{"ok", false}, {"error", ""}}) << kFallo << false << false;
    QTest::newRow("403, body not read") << CannedAnswer::text("<html>prohibido", 403) << kFallo << false << false;
    // The status wins over the body: `ok` true inside a 500 is still a failure and refreshes
    // nothing.
    QTest::newRow("500 with ok true") << CannedAnswer::json({{"ok", true}}, 500) << kFallo << false << false;
    QTest::newRow("dropped") << CannedAnswer::dropped() << kFallo << false << true;
    QTest::newRow("not JSON") << CannedAnswer::text("hecho") << kFallo << false << true;
    QTest::newRow("not an object") << CannedAnswer::json(Json::array({true})) << kFallo << false << true;
}

void TestBorrar::borrarElegidos()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(QString, expected);
    QFETCH(bool, refetched);
    QFETCH(bool, logged);
    auto f = pairedController();
    QVERIFY(f);
    LogCapture log;
    f->service.setAnswer("POST", QStringLiteral("/borrar/elegido"), answer);
    // An optional tells "not answered yet" apart from the empty text that means success.
    std::optional<QString> result;
    f->ctl().borrarElegidos({QStringLiteral("m1"), QStringLiteral("r2")}, nullptr,
                            [&](const QString &text) { result = text; });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, expected);

    const auto posts = f->requests("POST", QStringLiteral("/borrar/elegido"));
    QVERIFY(!posts.isEmpty());
    QCOMPARE(posts[0].header("Content-Type"), QByteArray("application/json"));
    // The ids go out in the order given, beside the fixture's default robot id.
    QCOMPARE(posts[0].body, QByteArray(R"({"device":"tavik-0a1b2c","ids":["m1","r2"]})"));
    // Counted without waiting, since the refresh must already have happened when the callback ran.
    QCOMPARE(f->requests("GET", QStringLiteral("/finanzas/resumen")).size(), refetched ? 1 : 0);
    QCOMPARE(f->requests("GET", QStringLiteral("/reminders")).size(), refetched ? 1 : 0);
    QCOMPARE(f->device.commandsNamed("sync_now").size(), refetched ? 1 : 0);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: borrar elegidos ")).size(), logged ? 1 : 0);
}

void TestBorrar::refreshesBothBeforeAnswering()
{
    auto f = pairedController();
    QVERIFY(f);
    f->service.setJson("POST", QStringLiteral("/borrar/elegido"), {{"ok", true}});
    // The summary answers late; the reminders are asked for meanwhile, not after it.
    CannedAnswer slow = CannedAnswer::json({{"mes", {{"gastos", 10}}}});
    // Holds the summary back for 200 ms, so a reminders request sent only after it would find the
    // summary already stored.
    slow.delayMs = 200;
    f->service.setAnswer("GET", QStringLiteral("/finanzas/resumen"), slow);
    // Stays unset if the reminders are never requested, so the comparison with false below fails
    // for that as well as for a request made too late.
    std::optional<bool> summaryBeforeReminders;
    f->service.setHandler("GET", QStringLiteral("/reminders"), [&](const tavik::testing::RecordedRequest &) {
        summaryBeforeReminders = f->ctl().finResumen().has_value();
        return CannedAnswer::json({{"reminders", Json::array({{{"id", "r"}}})}});
    });
    std::optional<QString> result;
    bool bothAtAnswer = false;
    f->ctl().borrarElegidos({QStringLiteral("r")}, nullptr, [&](const QString &text) {
        result = text;
        // Evaluated inside the callback, because data that arrived just after it would make a
        // later check pass wrongly. One reminder in the answer gives a size of 1.
        bothAtAnswer = f->ctl().finResumen().has_value() && f->ctl().reminders().size() == 1;
    });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, QString());
    QVERIFY(bothAtAnswer);
    QCOMPARE(summaryBeforeReminders, std::optional<bool>(false));
    QCOMPARE(f->device.commandsNamed("sync_now").size(), 1);
}

// An empty id list with a robot, and an id without a robot, end alike: the same text and no
// request to the service.
void TestBorrar::nothingToSend()
{
    {
        auto f = pairedController();
        QVERIFY(f);
        std::optional<QString> result;
        f->ctl().borrarElegidos({}, nullptr, [&](const QString &text) { result = text; });
        QVERIFY(!result);  // on a later turn
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, QStringLiteral("No hay Tavik conectado."));
        QVERIFY(f->service.requests().isEmpty());
    }
    {
        auto f = pairedController(QString());
        QVERIFY(f);
        std::optional<QString> result;
        f->ctl().borrarElegidos({QStringLiteral("m1")}, nullptr, [&](const QString &text) { result = text; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, QStringLiteral("No hay Tavik conectado."));
        QVERIFY(f->service.requests().isEmpty());
    }
}

// Nothing here uses widgets, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestBorrar)
#include "test_borrar.moc"
