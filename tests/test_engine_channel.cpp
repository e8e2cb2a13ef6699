// Method channels between the app and the host: reply kinds, codec values, and the delivery
// rules (never re-entrant, at most once, only to a living caller).

#include "engine/codec.h"
#include "engine/method_channel.h"

#include <QPoint>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

using engine::ChannelRegistry;
using engine::MethodChannel;
using engine::MethodReply;
using engine::ReplyCallback;

namespace {

// Collects the replies one call receives.
struct Replies {
    QList<MethodReply> received;
    // The closure stores a pointer to this object, so a Replies must outlive the deliveries still
    // queued for it and must not be moved meanwhile.
    engine::ReplyCallback callback()
    {
        return [this](const MethodReply &r) { received.append(r); };
    }
};

const QString kChannel = QStringLiteral("tavik/workspace");

}  // namespace

class TestEngineChannel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noHandlerIsNotImplemented();
    void repliesArriveAfterInvokeReturns();
    void valuesReachBothSidesInCodecForm();
    void argumentsTheCodecCannotCarryAreRefused_data();
    void argumentsTheCodecCannotCarryAreRefused();
    void resultTheCodecCannotCarryIsAnError();
    void errorReplyKeepsCodeMessageAndDetails();
    void destroyedContextGetsNoReply();
    void handlerAnsweringTwiceDeliversOnce();
    void handlerMayAnswerLater();
    void channelWithoutRegistryIsSilent();
    void codecValues_data();
    void codecValues();
};

void TestEngineChannel::noHandlerIsNotImplemented()
{
    ChannelRegistry registry;
    MethodChannel calendar(QStringLiteral("tavik.calendar"), &registry);
    Replies replies;
    calendar.invokeMethod(QStringLiteral("permiso"), {}, replies.callback());
    // Even a refusal is queued: the count is still 0 straight after the call, and QTRY_COMPARE
    // then runs the event loop until it reaches 1.
    QCOMPARE(replies.received.size(), 0);
    QTRY_COMPARE(replies.received.size(), 1);
    QVERIFY(replies.received.constFirst().isNotImplemented());

    // Removing a handler brings "not implemented" back.
    registry.setHandler(kChannel, [](const QString &, const QVariant &, ReplyCallback reply) {
        reply(MethodReply::success());
    });
    QVERIFY(registry.hasHandler(kChannel));
    registry.removeHandler(kChannel);
    Replies after;
    // The channel is a temporary, destroyed at the end of this statement and before the reply is
    // delivered, so delivery cannot depend on the channel object staying alive.
    MethodChannel(kChannel, &registry).invokeMethod(QStringLiteral("x"), {}, after.callback());
    QTRY_COMPARE(after.received.size(), 1);
    QVERIFY(after.received.constFirst().isNotImplemented());
}

void TestEngineChannel::repliesArriveAfterInvokeReturns()
{
    ChannelRegistry registry;
    MethodChannel channel(kChannel, &registry);
    bool handlerRan = false;
    channel.setMethodCallHandler([&](const QString &method, const QVariant &, ReplyCallback reply) {
        handlerRan = true;
        reply(MethodReply::success(method));  // answered inside the call
    });
    Replies replies;
    channel.invokeMethod(QStringLiteral("audioEstado"), {}, replies.callback());
    // The handler runs inside invokeMethod, on the caller's stack; the reply it gives there is
    // held back until the event loop turns. A caller can therefore finish its own state changes
    // before its callback runs.
    QVERIFY(handlerRan);
    QCOMPARE(replies.received.size(), 0);
    QTRY_COMPARE(replies.received.size(), 1);
    QVERIFY(replies.received.constFirst().isSuccess());
    QCOMPARE(replies.received.constFirst().value, QVariant(QStringLiteral("audioEstado")));
}

void TestEngineChannel::valuesReachBothSidesInCodecForm()
{
    ChannelRegistry registry;
    MethodChannel channel(kChannel, &registry);
    QVariant seen;
    channel.setMethodCallHandler([&](const QString &, const QVariant &args, ReplyCallback reply) {
        seen = args;
        QVariantHash answer;
        // An int, a string list, a float and the surrounding hash are used because each one has to
        // change type on the way: to a 64-bit integer, a variant list, a double and a map.
        answer.insert(QStringLiteral("n"), int(7));
        answer.insert(QStringLiteral("rutas"), QStringList{QStringLiteral("/a"), QStringLiteral("/b")});
        answer.insert(QStringLiteral("f"), 1.5f);
        reply(MethodReply::success(answer));
    });
    QVariantMap args;
    args.insert(QStringLiteral("path"), QStringLiteral("/tmp/x"));
    args.insert(QStringLiteral("count"), int(3));
    args.insert(QStringLiteral("lista"), QStringList{QStringLiteral("uno")});
    args.insert(QStringLiteral("nada"), QVariant::fromValue(nullptr));
    Replies replies;
    channel.invokeMethod(QStringLiteral("trash"), args, replies.callback());
    QTRY_COMPARE(replies.received.size(), 1);

    const QVariantMap inArgs = seen.toMap();
    // The type is checked apart from the content because toMap() would also convert a hash and so
    // hide a value that had not been normalised.
    QCOMPARE(seen.typeId(), QMetaType::QVariantMap);
    QCOMPARE(inArgs.value(QStringLiteral("count")).typeId(), QMetaType::LongLong);
    QCOMPARE(inArgs.value(QStringLiteral("lista")).typeId(), QMetaType::QVariantList);
    QCOMPARE(inArgs.value(QStringLiteral("path")).toString(), QStringLiteral("/tmp/x"));
    QVERIFY(engine::isCodecValue(seen));

    const MethodReply &reply = replies.received.constFirst();
    QVERIFY(reply.isSuccess());
    QCOMPARE(reply.value.typeId(), QMetaType::QVariantMap);
    const QVariantMap out = reply.value.toMap();
    QCOMPARE(out.value(QStringLiteral("n")).typeId(), QMetaType::LongLong);
    QCOMPARE(out.value(QStringLiteral("n")).toLongLong(), qint64(7));
    QCOMPARE(out.value(QStringLiteral("f")).typeId(), QMetaType::Double);
    QCOMPARE(out.value(QStringLiteral("rutas")).toList(),
             (QVariantList{QStringLiteral("/a"), QStringLiteral("/b")}));
    QVERIFY(engine::isCodecValue(reply.value));
}

// The second and third rows bury the bad value inside a map or a list, so the check has to descend
// into containers.
void TestEngineChannel::argumentsTheCodecCannotCarryAreRefused_data()
{
    QTest::addColumn<QVariant>("arguments");
    QTest::newRow("point") << QVariant(QPoint(1, 2));
    QTest::newRow("url inside a map") << QVariant(QVariantMap{{QStringLiteral("u"), QUrl(QStringLiteral("x:y"))}});
    QTest::newRow("date inside a list") << QVariant(QVariantList{1, QDate(2025, 1, 1)});
    // 1 shifted by 63 is 9223372036854775808, one more than the largest qint64. Codec integers are
    // signed 64-bit, so this value has no form there and is refused instead of wrapping to a
    // negative number.
    QTest::newRow("unsigned above 64-bit signed") << QVariant(quint64(1) << 63);
}

void TestEngineChannel::argumentsTheCodecCannotCarryAreRefused()
{
    QFETCH(QVariant, arguments);
    ChannelRegistry registry;
    MethodChannel channel(kChannel, &registry);
    int calls = 0;
    channel.setMethodCallHandler([&](const QString &, const QVariant &, ReplyCallback reply) {
        ++calls;
        reply(MethodReply::success());
    });
    Replies replies;
    channel.invokeMethod(QStringLiteral("openPath"), arguments, replies.callback());
    QCOMPARE(replies.received.size(), 0);
    QTRY_COMPARE(replies.received.size(), 1);
    // Checked after the reply has arrived: the refusal comes before the handler, which must not
    // see arguments that did not convert.
    QCOMPARE(calls, 0);
    QVERIFY(replies.received.constFirst().isError());
    QCOMPARE(replies.received.constFirst().code, QStringLiteral("invalid-arguments"));
}

void TestEngineChannel::resultTheCodecCannotCarryIsAnError()
{
    ChannelRegistry registry;
    MethodChannel channel(kChannel, &registry);
    channel.setMethodCallHandler([](const QString &, const QVariant &, ReplyCallback reply) {
        // The handler reports success, but QPoint has no codec form. The caller must still hear
        // back, so the reply becomes an error whose code names the result, not the arguments.
        reply(MethodReply::success(QVariant(QPoint(3, 4))));
    });
    Replies replies;
    channel.invokeMethod(QStringLiteral("x"), {}, replies.callback());
    QTRY_COMPARE(replies.received.size(), 1);
    QVERIFY(replies.received.constFirst().isError());
    QCOMPARE(replies.received.constFirst().code, QStringLiteral("invalid-result"));
}

void TestEngineChannel::errorReplyKeepsCodeMessageAndDetails()
{
    ChannelRegistry registry;
    MethodChannel channel(kChannel, &registry);
    channel.setMethodCallHandler([](const QString &, const QVariant &, ReplyCallback reply) {
        reply(MethodReply::error(QStringLiteral("not-found"), QStringLiteral("No existe"), QStringLiteral("/x")));
    });
    Replies replies;
    channel.invokeMethod(QStringLiteral("revealPath"), {}, replies.callback());
    QTRY_COMPARE(replies.received.size(), 1);
    const MethodReply &r = replies.received.constFirst();
    QVERIFY(r.isError());
    QCOMPARE(r.code, QStringLiteral("not-found"));
    QCOMPARE(r.message, QStringLiteral("No existe"));
    QCOMPARE(r.details, QVariant(QStringLiteral("/x")));
}

void TestEngineChannel::destroyedContextGetsNoReply()
{
    ChannelRegistry registry;
    MethodChannel channel(kChannel, &registry);
    ReplyCallback later;
    // The method name selects when the answer comes: now replies during the call, anything else
    // parks the reply callback in later so the test can use it after the caller is gone.
    channel.setMethodCallHandler([&](const QString &method, const QVariant &, ReplyCallback reply) {
        if (method == QLatin1String("now"))
            reply(MethodReply::success(1));
        else
            later = reply;
    });

    // Answered at once, but the caller is gone before the queued delivery.
    auto caller = std::make_unique<QObject>();
    Replies first;
    channel.invokeMethod(QStringLiteral("now"), {}, first.callback(), caller.get());
    // No event loop has run since the call, so the reply is still queued when its context object
    // dies.
    caller.reset();
    // Answered after the caller is gone.
    auto second = std::make_unique<QObject>();
    Replies deferred;
    channel.invokeMethod(QStringLiteral("later"), {}, deferred.callback(), second.get());
    second.reset();
    QVERIFY(later);
    later(MethodReply::success(2));

    // A call with a living context, made last, marks the point where both would have arrived.
    QObject alive;
    Replies control;
    channel.invokeMethod(QStringLiteral("now"), {}, control.callback(), &alive);
    // Relies on queued deliveries running in the order they were posted.
    QTRY_COMPARE(control.received.size(), 1);
    QCOMPARE(first.received.size(), 0);
    QCOMPARE(deferred.received.size(), 0);
}

// The first answer wins. The second comes while the first is still queued, the third after it has
// been delivered, so both moments are covered.
void TestEngineChannel::handlerAnsweringTwiceDeliversOnce()
{
    ChannelRegistry registry;
    MethodChannel channel(kChannel, &registry);
    ReplyCallback kept;
    channel.setMethodCallHandler([&](const QString &, const QVariant &, ReplyCallback reply) {
        reply(MethodReply::success(QStringLiteral("first")));
        reply(MethodReply::error(QStringLiteral("second")));
        kept = reply;
    });
    Replies replies;
    channel.invokeMethod(QStringLiteral("x"), {}, replies.callback());
    QTRY_COMPARE(replies.received.size(), 1);
    kept(MethodReply::success(QStringLiteral("third")));
    Replies control;
    // Nothing handles the channel none, so this call yields a prompt not-implemented reply. It is
    // queued after anything the third answer could have posted and serves as the end mark.
    registry.send(QStringLiteral("none"), QStringLiteral("x"), {}, control.callback());
    QTRY_COMPARE(control.received.size(), 1);
    QCOMPARE(replies.received.size(), 1);
    QCOMPARE(replies.received.constFirst().value, QVariant(QStringLiteral("first")));
}

void TestEngineChannel::handlerMayAnswerLater()
{
    ChannelRegistry registry;
    MethodChannel channel(kChannel, &registry);
    channel.setMethodCallHandler([&registry](const QString &, const QVariant &args, ReplyCallback reply) {
        // The lambda copies reply and args because the handler's parameters are gone when the
        // timer fires. With the registry as context, the timer is dropped if the registry is
        // destroyed first.
        QTimer::singleShot(10, &registry, [reply, args]() { reply(MethodReply::success(args)); });
    });
    Replies replies;
    channel.invokeMethod(QStringLiteral("x"), QVariantList{1, QStringLiteral("dos")}, replies.callback());
    QTRY_COMPARE(replies.received.size(), 1);
    QCOMPARE(replies.received.constFirst().value, QVariant(QVariantList{qint64(1), QStringLiteral("dos")}));
}

void TestEngineChannel::channelWithoutRegistryIsSilent()
{
    auto registry = std::make_unique<ChannelRegistry>();
    MethodChannel channel(kChannel, registry.get());
    registry.reset();
    Replies replies;
    // With the registry gone there is not even a not-implemented reply, so a caller must not count
    // on its callback running in that case. Setting a handler must also do nothing and not crash.
    channel.invokeMethod(QStringLiteral("x"), {}, replies.callback());
    channel.setMethodCallHandler([](const QString &, const QVariant &, ReplyCallback) {});
    // QTRY_COMPARE on 0 would succeed at once, so the queued events are run explicitly before the
    // count is read.
    QCoreApplication::processEvents();
    QCOMPARE(replies.received.size(), 0);
}

void TestEngineChannel::codecValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("carried");
    QTest::addColumn<int>("type");  // codec form's type when carried
    // An invalid QVariant stands for null and is carried as it is, hence true with an unknown
    // type.
    QTest::newRow("invalid is null") << QVariant() << true << int(QMetaType::UnknownType);
    QTest::newRow("bool") << QVariant(true) << true << int(QMetaType::Bool);
    QTest::newRow("int widened") << QVariant(int(-5)) << true << int(QMetaType::LongLong);
    QTest::newRow("uint widened") << QVariant(uint(5)) << true << int(QMetaType::LongLong);
    // Unsigned values are judged by size, not by type: 42 fits a signed 64-bit integer, while 1
    // shifted by 63 is refused in the test above.
    QTest::newRow("unsigned 64 in range") << QVariant(quint64(42)) << true << int(QMetaType::LongLong);
    QTest::newRow("float widened") << QVariant(0.5f) << true << int(QMetaType::Double);
    QTest::newRow("text") << QVariant(QStringLiteral("ñ")) << true << int(QMetaType::QString);
    // The explicit length is needed because the first byte is zero, which would otherwise end the
    // array at once.
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01", 2)) << true << int(QMetaType::QByteArray);
    QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a")}) << true << int(QMetaType::QVariantList);
    QTest::newRow("hash") << QVariant(QVariantHash{{QStringLiteral("k"), 1}}) << true << int(QMetaType::QVariantMap);
    QTest::newRow("date") << QVariant(QDate(2025, 1, 1)) << false << 0;
    QTest::newRow("point in a list") << QVariant(QVariantList{QPoint()}) << false << 0;
}

void TestEngineChannel::codecValues()
{
    QFETCH(QVariant, value);
    QFETCH(bool, carried);
    QFETCH(int, type);
    const auto converted = engine::toCodecValue(value);
    QCOMPARE(converted.has_value(), carried);
    // An empty optional means the value was refused and must not be dereferenced. The second check
    // asks that a converted value is itself accepted by the codec.
    if (converted) {
        QCOMPARE(converted->typeId(), type);
        QVERIFY(engine::isCodecValue(*converted));
    }
}

// The queued replies need an event loop, hence an application object, but no display.
QTEST_GUILESS_MAIN(TestEngineChannel)
#include "test_engine_channel.moc"
