// The channel "tavik/workspace" as the app sees it: argument rules, defaults and answers of every
// method, served over a fake host platform.

#include "engine/host_context.h"
#include "engine/method_channel.h"
#include "host/workspace_channel.h"
#include "tests/support/fake_host_platform.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using engine::MethodReply;
using tavik::AudioApp;
using tavik::AudioSnapshot;
using tavik::ScriptResult;
using tavik::SidebarResult;
using tavik::testing::FakeHostPlatform;

// Both types serve as test table columns, ScriptResult in runAppleScript_data() and the optional
// snapshot in audio_data(), where a row stores them through Qt's meta-type system and QFETCH reads
// them back by exactly the same type.
Q_DECLARE_METATYPE(ScriptResult)
Q_DECLARE_METATYPE(std::optional<AudioSnapshot>)

namespace {

// Literal or QString, for compact tables.
struct Text {
    // Both constructors are implicit on purpose: a row such as {41, true, false, spotify,
    // "Spotify"} mixes a QString and a literal, and each converts on its own while the braces fill
    // a Proc.
    QString value;
    Text(const char *text) : value(QString::fromUtf8(text)) {}
    Text(const QString &text) : value(text) {}
};

// Decodes as UTF-8, so accented expectations such as "falló" compare equal to what QStringLiteral
// yields.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// One audio process in a table row, filled by position: pid, plays, records, bundle id, name.
// Swapping out and in still compiles but turns music into a recording, so keep the order when
// adding rows.
struct Proc {
    qint64 pid;
    bool out;
    bool in;
    Text id;
    Text name;
};

// Sorts the processes into the two pid lists; one that both plays and records lands in both. With
// {7, true, true, ...} and {41, true, false, ...} salida is [7, 41] and entrada is [7]. The device
// flags are copied as given and not derived from the processes, so a row can make the two
// disagree.
AudioSnapshot snapshot(const QList<Proc> &procs, bool deviceOut = false, bool deviceIn = false)
{
    AudioSnapshot s;
    for (const Proc &p : procs) {
        if (p.out)
            s.salida.append(p.pid);
        if (p.in)
            s.entrada.append(p.pid);
        // A process with neither id nor name gets no apps entry, though its pid stays in the lists
        // above.
        if (!p.id.value.isEmpty() || !p.name.value.isEmpty())
            s.apps.insert(p.pid, AudioApp{p.id.value, p.name.value});
    }
    s.dispositivoSalida = deviceOut;
    s.dispositivoEntrada = deviceIn;
    return s;
}

// The complete map expected from "audioEstado". Tests compare it as a whole, so a missing, extra
// or misspelt key fails just as a wrong value does.
QVariantMap estado(bool sonando, bool reunion, const Text &clase, const Text &app)
{
    return QVariantMap{{QStringLiteral("sonando"), sonando},
                       {QStringLiteral("reunion"), reunion},
                       {QStringLiteral("clase"), clase.value},
                       {QStringLiteral("app"), app.value}};
}

// The value keeps its own type inside the variant: qint64(7) stays a 64-bit integer and false
// stays a bool. The rows about wrongly typed arguments depend on that.
QVariantMap args(const char *key, const QVariant &value)
{
    return QVariantMap{{QString::fromLatin1(key), value}};
}

// A script that ran to its end. Passing {} gives a null string, which stands for a script without
// a result.
ScriptResult scriptValue(const QString &text)
{
    ScriptResult r;
    r.kind = ScriptResult::Kind::Value;
    r.value = text;
    return r;
}

// Number and message are optional separately because the channel treats an absent message and an
// empty one differently: absent becomes "error de AppleScript", empty stays empty.
ScriptResult scriptError(std::optional<qint64> number, std::optional<QString> message)
{
    ScriptResult r;
    r.kind = ScriptResult::Kind::Error;
    r.errorNumber = number;
    r.errorMessage = message;
    return r;
}

// For the outcomes that carry no data, CannotCreate and Unavailable; the other fields keep their
// defaults.
ScriptResult scriptOfKind(ScriptResult::Kind kind)
{
    ScriptResult r;
    r.kind = kind;
    return r;
}

}  // namespace

// Each test sets the answers the fake platform will give, sends a method call through the registry
// with call(), then checks both the reply and the calls the platform recorded. The second check
// matters as much as the first: it tells a false that the channel decided alone from a false that
// came from the platform. In most tables a separate column therefore says whether, or with what
// argument, the platform must have been reached.
class TestWorkspaceChannel : public QObject {
    Q_OBJECT

private:
    // These three are owned here, built anew by init() for every row and deleted by cleanup(). The
    // _data() functions run before init(), so they must not touch them.
    FakeHostPlatform *platform = nullptr;
    engine::ChannelRegistry *registry = nullptr;
    tavik::WorkspaceChannel *channel = nullptr;
    // Lives as long as the test object and removes its contents when destroyed. The paths below
    // are set once in initTestCase(), which runs before any _data() function, so tables can use
    // them.
    QTemporaryDir dir;
    QString folder;
    QString file;
    QString missing;

    // Sends one call and waits for its answer, which must not come before the event loop turns.
    MethodReply call(const QString &method, const QVariant &arguments = {})
    {
        // The callback writes into this local through a reference, so the function has to stay
        // here until the answer arrives.
        std::optional<MethodReply> reply;
        registry->send(engine::kWorkspaceChannel, method, arguments, [&reply](const MethodReply &r) { reply = r; });
        // Checked straight after send(), before any event is processed: a value here means the
        // handler answered from inside the call. qFail() only records the failure, so an error
        // reply is returned to give the caller something to work with.
        if (reply) {
            QTest::qFail("answered re-entrantly", __FILE__, __LINE__);
            return MethodReply::error(QStringLiteral("re-entrant"));
        }
        // Turns the event loop until the reply is there, for at most 5000 ms, so a method that
        // never answers fails its test instead of hanging the run.
        if (!QTest::qWaitFor([&reply]() { return reply.has_value(); }, 5000)) {
            QTest::qFail("no answer", __FILE__, __LINE__);
            return MethodReply::error(QStringLiteral("no answer"));
        }
        return *reply;
    }

private Q_SLOTS:
    // Prepares the three path cases the tables use: an existing folder, an existing file and a
    // path with nothing behind it. A failed QVERIFY here keeps the tests from running on a
    // half-made directory.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        folder = dir.filePath(QStringLiteral("Workspace"));
        QVERIFY(QDir().mkpath(folder));
        file = dir.filePath(QStringLiteral("nota.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("hola");
        f.close();
        // Only the name is built. Nothing may create this path, because the "nothing there" rows
        // need it absent.
        missing = dir.filePath(QStringLiteral("no-existe"));
    }

    // Runs before every row, not just every test function, so recorded calls, preset answers and
    // the class the channel remembers for a browser cannot leak from one row to the next.
    void init()
    {
        platform = new FakeHostPlatform;
        registry = new engine::ChannelRegistry;
        channel = new tavik::WorkspaceChannel(*platform);
        channel->registerOn(registry);
    }

    // The channel goes first because it was built on the platform and registered on the registry,
    // which are both still alive at that point. It also runs after a failed test, and deleting a
    // null channel is harmless, which theChannelIsServedUnderItsName() relies on.
    void cleanup()
    {
        delete channel;
        delete registry;
        delete platform;
    }

    // Method names match exactly: letter case and a trailing space count, and the empty name is no
    // method either. "OpenPath" and "trash " each differ from a served name by one character.
    void unknownMethodsAreNotImplemented_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("other letter case") << QStringLiteral("OpenPath");
        QTest::newRow("lower case") << QStringLiteral("audioestado");
        QTest::newRow("unknown") << QStringLiteral("shutdown");
        QTest::newRow("empty") << QString();
        QTest::newRow("trailing space") << QStringLiteral("trash ");
    }
    void unknownMethodsAreNotImplemented()
    {
        QFETCH(QString, method);
        // The path is a valid one, so the name alone can be the reason that nothing reaches the
        // platform.
        const MethodReply reply = call(method, args("path", file));
        QVERIFY(reply.isNotImplemented());
        QVERIFY(platform->calls.isEmpty());
    }

    void theChannelIsServedUnderItsName()
    {
        // Spelled out as a literal, while call() uses the constant; this line pins the name the
        // app has to use.
        QVERIFY(registry->hasHandler(QStringLiteral("tavik/workspace")));
        delete channel;
        // Without this, cleanup() would delete the channel a second time.
        channel = nullptr;
        // A channel object that went away leaves no dangling handler behind.
        QVERIFY(call(QStringLiteral("reveal"), args("path", file)).isNotImplemented());
        QVERIFY(platform->calls.isEmpty());
    }

    // The path must be a string and must exist before the platform is asked. In the refused rows
    // the platform is set to answer true, so their false can only come from the channel's own
    // check.
    void setFolderIcon_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("platformAnswer");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("asked");

        QTest::newRow("no arguments") << QVariant() << true << false << false;
        QTest::newRow("a list") << QVariant(QVariantList{folder}) << true << false << false;
        QTest::newRow("a number") << QVariant(qint64(42)) << true << false << false;
        QTest::newRow("path as a number") << QVariant(args("path", qint64(7))) << true << false << false;
        QTest::newRow("nothing there") << QVariant(args("path", missing)) << true << false << false;
        QTest::newRow("empty path") << QVariant(args("path", QString())) << true << false << false;
        QTest::newRow("folder") << QVariant(args("path", folder)) << true << true << true;
        // An existing plain file is accepted too; the check is for existence, not for a folder.
        QTest::newRow("file") << QVariant(args("path", file)) << true << true << true;
        // The one false that comes from the platform: asked is true here, unlike in the refused
        // rows.
        QTest::newRow("icon not set") << QVariant(args("path", folder)) << false << false << true;
    }
    void setFolderIcon()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, platformAnswer);
        QFETCH(bool, expected);
        QFETCH(bool, asked);
        platform->folderIconAnswer = platformAnswer;
        const MethodReply reply = call(QStringLiteral("setFolderIcon"), arguments);
        QVERIFY(reply.isSuccess());
        QCOMPARE(reply.value, QVariant(expected));
        // A refused path must not merely answer false, it must leave the platform's icon call
        // unmade.
        QCOMPARE(platform->callNames().contains(QStringLiteral("setFolderIcon")), asked);
        if (asked)
            QCOMPARE(platform->calls.constFirst().argument, arguments.toMap().value(QStringLiteral("path")));
    }

    // The answer is a word, not a flag. "error" has two sources, a path refused by the channel and
    // a failure reported by the platform, and only the asked column separates them.
    void addToSidebar_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<int>("platformAnswer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("asked");

        // The platform answer travels through the table as an int and is cast back to the enum in
        // the test.
        const int ok = int(SidebarResult::Ok);
        QTest::newRow("no arguments") << QVariant() << ok << s("error") << false;
        QTest::newRow("a number") << QVariant(qint64(3)) << ok << s("error") << false;
        QTest::newRow("path as a number") << QVariant(args("path", qint64(7))) << ok << s("error") << false;
        QTest::newRow("nothing there") << QVariant(args("path", missing)) << ok << s("error") << false;
        QTest::newRow("pinned") << QVariant(args("path", folder)) << ok << s("ok") << true;
        // A lack of permission gets its own word, so the app can tell it from a plain failure.
        QTest::newRow("no permission") << QVariant(args("path", folder)) << int(SidebarResult::Permiso) << s("permiso") << true;
        QTest::newRow("failed") << QVariant(args("path", folder)) << int(SidebarResult::Error) << s("error") << true;
    }
    void addToSidebar()
    {
        QFETCH(QVariant, arguments);
        QFETCH(int, platformAnswer);
        QFETCH(QString, expected);
        QFETCH(bool, asked);
        platform->sidebarAnswer = SidebarResult(platformAnswer);
        const MethodReply reply = call(QStringLiteral("addToSidebar"), arguments);
        QVERIFY(reply.isSuccess());
        QCOMPARE(reply.value, QVariant(expected));
        QCOMPARE(platform->callNames().contains(QStringLiteral("addToSidebar")), asked);
    }

    // Unlike setFolderIcon and addToSidebar, this method does not check that the path exists; any
    // non-empty string is handed on. An empty revealed column means that the platform must not be
    // called at all.
    void reveal_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("revealed");

        QTest::newRow("no arguments") << QVariant() << false << QString();
        QTest::newRow("a list") << QVariant(QVariantList{file}) << false << QString();
        QTest::newRow("path as a number") << QVariant(args("path", qint64(1))) << false << QString();
        // Bytes are refused although a QVariant could convert them to a string: the type has to be
        // a string already.
        QTest::newRow("path as bytes") << QVariant(args("path", file.toUtf8())) << false << QString();
        QTest::newRow("empty path") << QVariant(args("path", QString())) << false << QString();
        QTest::newRow("existing") << QVariant(args("path", file)) << true << file;
        QTest::newRow("nothing there, still shown") << QVariant(args("path", missing)) << true << missing;
    }
    void reveal()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, expected);
        QFETCH(QString, revealed);
        const MethodReply reply = call(QStringLiteral("reveal"), arguments);
        QVERIFY(reply.isSuccess());
        QCOMPARE(reply.value, QVariant(expected));
        if (revealed.isEmpty())
            QVERIFY(platform->calls.isEmpty());
        else
            QCOMPARE(platform->calls, (QList<FakeHostPlatform::Call>{{QStringLiteral("reveal"), revealed}}));
    }

    // One table for two methods with the same rules: a non-empty string under "path" goes to the
    // platform, whose answer is returned as is. Neither checks for existence, so the "refused" row
    // still expects the missing path to arrive there.
    void openPathAndTrash_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("platformAnswer");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("asked");

        // Every row is added once per method, with the method name in the row's title to keep the
        // titles distinct.
        for (const QString &method : {QStringLiteral("openPath"), QStringLiteral("trash")}) {
            const QByteArray m = method.toLatin1();
            QTest::addRow("%s: no arguments", m.constData()) << method << QVariant() << true << false << QString();
            QTest::addRow("%s: a list", m.constData()) << method << QVariant(QVariantList{file}) << true << false << QString();
            QTest::addRow("%s: path as a number", m.constData())
                << method << QVariant(args("path", qint64(5))) << true << false << QString();
            // A valid path under the wrong key counts as no path.
            QTest::addRow("%s: other key", m.constData()) << method << QVariant(args("ruta", file)) << true << false << QString();
            QTest::addRow("%s: empty path", m.constData()) << method << QVariant(args("path", QString())) << true << false << QString();
            QTest::addRow("%s: done", m.constData()) << method << QVariant(args("path", file)) << true << true << file;
            QTest::addRow("%s: refused", m.constData()) << method << QVariant(args("path", missing)) << false << false << missing;
        }
    }
    void openPathAndTrash()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(bool, platformAnswer);
        QFETCH(bool, expected);
        QFETCH(QString, asked);
        // Both answers are set because a row calls just one of the methods. The comparison of the
        // whole call list below then shows that the right one was asked, and only once.
        platform->openPathAnswer = platformAnswer;
        platform->trashAnswer = platformAnswer;
        const MethodReply reply = call(method, arguments);
        QVERIFY(reply.isSuccess());
        QCOMPARE(reply.value, QVariant(expected));
        if (asked.isEmpty())
            QVERIFY(platform->calls.isEmpty());
        else
            QCOMPARE(platform->calls, (QList<FakeHostPlatform::Call>{{method, asked}}));
    }

    // The text must be a well-formed address with a scheme. "carpeta/archivo" fails for lack of a
    // scheme and "%zz" because it is no valid escape, and neither reaches the platform.
    void openUrl_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("platformAnswer");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("opened");

        QTest::newRow("no arguments") << QVariant() << true << false << QString();
        QTest::newRow("url as a number") << QVariant(args("url", qint64(1))) << true << false << QString();
        QTest::newRow("path key instead") << QVariant(args("path", QStringLiteral("https://a.example"))) << true << false << QString();
        QTest::newRow("not a url") << QVariant(args("url", QStringLiteral("no es una url"))) << true << false << QString();
        QTest::newRow("empty") << QVariant(args("url", QString())) << true << false << QString();
        QTest::newRow("no scheme") << QVariant(args("url", QStringLiteral("carpeta/archivo"))) << true << false << QString();
        QTest::newRow("bad escape") << QVariant(args("url", QStringLiteral("https://a.example/%zz"))) << true << false << QString();
        // The escape must arrive as it was sent. If "%40" were decoded to "@" on the way, the
        // comparison with the recorded call would fail.
        QTest::newRow("web address") << QVariant(args("url", QStringLiteral("https://mail.example.com/compose?to=a%40b.c")))
                                     << true << true << QStringLiteral("https://mail.example.com/compose?to=a%40b.c");
        // Schemes other than web ones pass as well. The false here is the platform's, as the
        // recorded address proves.
        QTest::newRow("settings pane")
            << QVariant(args("url", QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation")))
            << false << false << QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation");
    }
    void openUrl()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, platformAnswer);
        QFETCH(bool, expected);
        QFETCH(QString, opened);
        platform->openUrlAnswer = platformAnswer;
        const MethodReply reply = call(QStringLiteral("openUrl"), arguments);
        QVERIFY(reply.isSuccess());
        QCOMPARE(reply.value, QVariant(expected));
        if (opened.isEmpty())
            QVERIFY(platform->calls.isEmpty());
        else
            QCOMPARE(platform->calls, (QList<FakeHostPlatform::Call>{{QStringLiteral("openUrl"), opened}}));
    }

    // Several files are allowed unless "multiple" is the bool false. The text "no" and the number
    // 0 are not bools, so both leave the default of true in place.
    void pickFiles_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("multiple");

        const QStringList two{file, dir.filePath(QStringLiteral("b.pdf"))};
        QTest::newRow("no arguments: several files") << QVariant() << two << true;
        // A false inside a list has no key and so does not count as "multiple".
        QTest::newRow("a list: several files") << QVariant(QVariantList{false}) << two << true;
        QTest::newRow("multiple as text") << QVariant(args("multiple", QStringLiteral("no"))) << two << true;
        QTest::newRow("multiple as 0") << QVariant(args("multiple", qint64(0))) << two << true;
        QTest::newRow("one file") << QVariant(args("multiple", false)) << QStringList{file} << false;
        QTest::newRow("cancelled") << QVariant(args("multiple", true)) << QStringList() << true;
    }
    void pickFiles()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QStringList, chosen);
        QFETCH(bool, multiple);
        platform->pickAnswer = chosen;
        const MethodReply reply = call(QStringLiteral("pickFiles"), arguments);
        QVERIFY(reply.isSuccess());
        // A list in the picker's order, and an empty list (never null) when nothing was chosen.
        QCOMPARE(reply.value.typeId(), QMetaType::QVariantList);
        QCOMPARE(reply.value.toStringList(), chosen);
        // The call records the flag the platform got, so the default is checked where it takes
        // effect and not through the number of files returned.
        QCOMPARE(platform->calls, (QList<FakeHostPlatform::Call>{{QStringLiteral("pickFiles"), multiple}}));
    }

    // The answer to "pickFiles" may come much later than the call, and the channel must stay
    // usable in between.
    void pickFilesAnswersWhenTheUserIsDone()
    {
        // With no preset choice the fake leaves the picker open until finishPick() is called.
        platform->pickAnswer = std::nullopt;
        std::optional<MethodReply> reply;
        // Sent directly and not through call(), which would wait for an answer that cannot come
        // yet and fail after its timeout.
        registry->send(engine::kWorkspaceChannel, QStringLiteral("pickFiles"), {},
                       [&reply](const MethodReply &r) { reply = r; });
        // Other calls are served while the picker is open.
        QCOMPARE(call(QStringLiteral("accesibilidad")).value, QVariant(true));
        // The call above has turned the event loop, so an early answer to the picker would have
        // shown up by now.
        QVERIFY(!reply);
        platform->finishPick({file});
        // Waits instead of checking at once, as the answer may need another turn of the event
        // loop.
        QTRY_VERIFY(reply.has_value());
        QCOMPARE(reply->value.toStringList(), QStringList{file});
    }

    // Error codes are "applescript:" followed by the script's number with its sign kept, so -1743
    // gives "applescript:-1743" and 12 gives "applescript:12". A missing number becomes -1 and a
    // missing message the fixed text. A missing or wrongly typed source is a separate error with
    // code "args", raised before any script runs.
    void runAppleScript_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<ScriptResult>("result");
        QTest::addColumn<int>("kind");  // MethodReply::Kind
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ran");

        const QVariant source = args("source", QStringLiteral("return \"hola\""));
        const int success = int(MethodReply::Kind::Success);
        const int error = int(MethodReply::Kind::Error);
        QTest::newRow("no source") << QVariant() << scriptValue({}) << error << QVariant() << s("args") << s("falta source") << false;
        QTest::newRow("source as a number") << QVariant(args("source", qint64(1))) << scriptValue({}) << error << QVariant()
                                            << s("args") << s("falta source") << false;
        QTest::newRow("a text result") << source << scriptValue(QStringLiteral("hola")) << success
                                       << QVariant(QStringLiteral("hola")) << QString() << QString() << true;
        // A script without a result still succeeds, with an empty string as its value.
        QTest::newRow("no result") << source << scriptValue({}) << success << QVariant(QString()) << QString() << QString() << true;
        QTest::newRow("automation refused")
            << source << scriptError(-1743, QStringLiteral("Not authorized to send Apple events to Mail.")) << error << QVariant()
            << s("applescript:-1743") << s("Not authorized to send Apple events to Mail.") << true;
        QTest::newRow("positive number") << source << scriptError(12, QStringLiteral("x")) << error << QVariant()
                                         << s("applescript:12") << s("x") << true;
        QTest::newRow("no number") << source << scriptError(std::nullopt, QStringLiteral("falló")) << error << QVariant()
                                   << s("applescript:-1") << s("falló") << true;
        QTest::newRow("no message") << source << scriptError(-2700, std::nullopt) << error << QVariant() << s("applescript:-2700")
                                    << s("error de AppleScript") << true;
        // Only an absent message is replaced; one that is present but empty goes through
        // unchanged.
        QTest::newRow("empty message") << source << scriptError(-2700, QString()) << error << QVariant() << s("applescript:-2700")
                                       << QString() << true;
        // Gives the same code and message as an error with neither number nor message, so the app
        // cannot tell the two apart.
        QTest::newRow("script not created") << source << scriptOfKind(ScriptResult::Kind::CannotCreate) << error << QVariant()
                                            << s("applescript:-1") << s("error de AppleScript") << true;
        // The method exists and the source is valid, yet the reply is "not implemented". The
        // channel learns this only by asking the platform, which is why ran is true.
        QTest::newRow("no scripts on this system") << source << scriptOfKind(ScriptResult::Kind::Unavailable)
                                                   << int(MethodReply::Kind::NotImplemented) << QVariant() << QString()
                                                   << QString() << true;
    }
    void runAppleScript()
    {
        QFETCH(QVariant, arguments);
        QFETCH(ScriptResult, result);
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, ran);
        platform->scriptAnswer = result;
        const MethodReply reply = call(QStringLiteral("runAppleScript"), arguments);
        QCOMPARE(int(reply.kind), kind);
        // The value counts only on success, but code and message are compared in every row and
        // must be empty wherever the table leaves them so.
        if (reply.isSuccess())
            QCOMPARE(reply.value, value);
        QCOMPARE(reply.code, code);
        QCOMPARE(reply.message, message);
        QVERIFY(!reply.details.isValid());
        QCOMPARE(platform->callNames().contains(QStringLiteral("runScript")), ran);
        if (ran)
            QCOMPARE(platform->calls.constLast().argument, arguments.toMap().value(QStringLiteral("source")));
    }

    // The key must be an integer that fits in 32 bits, and the process must be trusted, before
    // anything is posted. Text, 16.0 and true are refused although each could be converted to a
    // number.
    void mediaKey_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("platformAnswer");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("posted");  // -1: nothing posted

        QTest::newRow("no arguments") << QVariant() << true << true << false << -1;
        QTest::newRow("key as text") << QVariant(args("key", QStringLiteral("16"))) << true << true << false << -1;
        QTest::newRow("key as a fraction") << QVariant(args("key", 16.0)) << true << true << false << -1;
        QTest::newRow("key as a flag") << QVariant(args("key", true)) << true << true << false << -1;
        // 2^40 has all its low 32 bits at zero, so cutting it to an int would post key 0. The row
        // demands a refusal instead.
        QTest::newRow("2^40") << QVariant(args("key", qint64(1) << 40)) << true << true << false << -1;
        // One below the lowest 32-bit value; cut to 32 bits it would wrap around to 2147483647.
        QTest::newRow("below 32 bits") << QVariant(args("key", qint64(-2147483649LL))) << true << true << false << -1;
        QTest::newRow("play/pause") << QVariant(args("key", qint64(16))) << true << true << true << 16;
        QTest::newRow("next") << QVariant(args("key", qint64(17))) << true << true << true << 17;
        // Both limits belong to the range. The platform answers false in these two rows, so
        // posted, not expected, shows that the key got through uncut.
        QTest::newRow("lowest 32-bit key") << QVariant(args("key", qint64(-2147483648LL))) << true << false << false
                                           << int(-2147483648LL);
        QTest::newRow("highest 32-bit key") << QVariant(args("key", qint64(2147483647))) << true << false << false << 2147483647;
        // The platform would accept the key, but without trust it is never offered.
        QTest::newRow("not trusted") << QVariant(args("key", qint64(16))) << false << true << false << -1;
        QTest::newRow("not posted") << QVariant(args("key", qint64(18))) << true << false << false << 18;
    }
    void mediaKey()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, trusted);
        QFETCH(bool, platformAnswer);
        QFETCH(bool, expected);
        QFETCH(int, posted);
        platform->trusted = trusted;
        platform->mediaKeyAnswer = platformAnswer;
        const MethodReply reply = call(QStringLiteral("mediaKey"), arguments);
        QVERIFY(reply.isSuccess());
        QCOMPARE(reply.value, QVariant(expected));
        // Looks for the post by name because the trust probe is recorded as well; the call list is
        // not empty even when nothing was posted.
        const bool wasPosted = platform->callNames().contains(QStringLiteral("postMediaKey"));
        QCOMPARE(wasPosted, posted != -1);
        if (wasPosted) {
            QCOMPARE(platform->calls.constLast().argument.toInt(), posted);
            // The trust probe never prompts.
            QCOMPARE(platform->calls.constFirst(), (FakeHostPlatform::Call{QStringLiteral("accessibilityTrusted"), false}));
        }
    }

    // The system prompt appears only for the bool true. The number 1 and the text "true" ask
    // silently, so a loosely typed argument cannot bring up a dialog.
    void accesibilidad_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<bool>("trusted");

        QTest::newRow("no arguments: never prompts") << QVariant() << false << true;
        QTest::newRow("pedir false") << QVariant(args("pedir", false)) << false << false;
        QTest::newRow("pedir as 1") << QVariant(args("pedir", qint64(1))) << false << true;
        QTest::newRow("pedir as text") << QVariant(args("pedir", QStringLiteral("true"))) << false << true;
        // Asking with a prompt does not change the answer: it is still the trust state the
        // platform reports, here false.
        QTest::newRow("pedir true") << QVariant(args("pedir", true)) << true << false;
    }
    void accesibilidad()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, prompt);
        QFETCH(bool, trusted);
        platform->trusted = trusted;
        const MethodReply reply = call(QStringLiteral("accesibilidad"), arguments);
        QCOMPARE(reply.value, QVariant(trusted));
        QCOMPARE(platform->calls, (QList<FakeHostPlatform::Call>{{QStringLiteral("accessibilityTrusted"), prompt}}));
    }

    // Without a usable bundle the question is about System Events and is still passed to the
    // platform. The status comes back untranslated, whatever its number.
    void automatizacionEstado_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QString>("bundle");

        QTest::newRow("no arguments: System Events") << QVariant() << qint64(0) << s("com.apple.systemevents");
        QTest::newRow("bundle as a number") << QVariant(args("bundle", qint64(4))) << qint64(-1744) << s("com.apple.systemevents");
        QTest::newRow("Spotify not running") << QVariant(args("bundle", QStringLiteral("com.spotify.client"))) << qint64(-600)
                                             << s("com.spotify.client");
        QTest::newRow("denied") << QVariant(args("bundle", QStringLiteral("com.apple.Music"))) << qint64(-1743)
                                << s("com.apple.Music");
    }
    void automatizacionEstado()
    {
        QFETCH(QVariant, arguments);
        QFETCH(qint64, status);
        QFETCH(QString, bundle);
        platform->automationAnswer = status;
        const MethodReply reply = call(QStringLiteral("automatizacionEstado"), arguments);
        QVERIFY(reply.isSuccess());
        // The type is checked apart from the value, because toLongLong() would also accept a
        // narrower integer or a numeric text.
        QCOMPARE(reply.value.typeId(), QMetaType::LongLong);
        QCOMPARE(reply.value.toLongLong(), status);
        QCOMPARE(platform->calls, (QList<FakeHostPlatform::Call>{{QStringLiteral("automationStatus"), bundle}}));
    }

    // There is no default bundle here, unlike in automatizacionEstado. A missing or wrongly typed
    // one answers false without asking, even though the platform would say true.
    void appCorriendo_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("asked");

        QTest::newRow("no bundle matches nothing") << QVariant() << true << false << QString();
        QTest::newRow("bundle as a number") << QVariant(args("bundle", qint64(1))) << true << false << QString();
        QTest::newRow("running") << QVariant(args("bundle", QStringLiteral("com.spotify.client"))) << true << true
                                 << s("com.spotify.client");
        QTest::newRow("not running") << QVariant(args("bundle", QStringLiteral("com.apple.Music"))) << false << false
                                     << s("com.apple.Music");
    }
    void appCorriendo()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, running);
        QFETCH(bool, expected);
        QFETCH(QString, asked);
        platform->appRunningAnswer = running;
        const MethodReply reply = call(QStringLiteral("appCorriendo"), arguments);
        QCOMPARE(reply.value, QVariant(expected));
        if (asked.isEmpty())
            QVERIFY(platform->calls.isEmpty());
        else
            QCOMPARE(platform->calls, (QList<FakeHostPlatform::Call>{{QStringLiteral("appRunning"), asked}}));
    }

    // Music is a process that plays without recording; a call is one that does both. With pid 7 in
    // both lists and pid 41 only in salida, reunion is true because of 7 and sonando because of
    // 41, and the app named is 41's. The device flags decide only when no process is listed, and
    // then no app can be named.
    void audio_data()
    {
        QTest::addColumn<std::optional<AudioSnapshot>>("audio");
        QTest::addColumn<bool>("sonando");
        QTest::addColumn<QVariantMap>("estado");

        const QString spotify = QStringLiteral("com.spotify.client");
        // No snapshot at all and an empty one give the same answer, so the app need not tell them
        // apart.
        QTest::newRow("no audio system") << std::optional<AudioSnapshot>() << false << estado(false, false, "nada", "");
        QTest::newRow("silence") << std::optional(snapshot({})) << false << estado(false, false, "nada", "");
        QTest::newRow("music alone") << std::optional(snapshot({{41, true, false, spotify, "Spotify"}})) << true
                                     << estado(true, false, "musica", "Spotify");
        QTest::newRow("a call alone") << std::optional(snapshot({{7, true, true, "us.zoom.xos", "zoom.us"}})) << false
                                      << estado(false, true, "nada", "");
        // The device plays, but a process is listed, so the flag is ignored and nothing counts as
        // playing. A process that only records is no call either.
        QTest::newRow("recording only") << std::optional(snapshot({{7, false, true, "obs", "OBS"}}, true, false)) << false
                                        << estado(false, false, "nada", "");
        QTest::newRow("a call and music") << std::optional(snapshot({{7, true, true, "us.zoom.xos", "zoom.us"},
                                                                     {41, true, false, spotify, "Spotify"}}))
                                          << true << estado(true, true, "musica", "Spotify");
        // Something is playing but no process says what, hence "desconocido" with an empty app;
        // "nada" is kept for when nothing plays.
        QTest::newRow("device playing") << std::optional(snapshot({}, true, false)) << true
                                        << estado(true, false, "desconocido", "");
        QTest::newRow("device playing and recording") << std::optional(snapshot({}, true, true)) << false
                                                      << estado(false, true, "nada", "");
    }
    void audio()
    {
        QFETCH(std::optional<AudioSnapshot>, audio);
        QFETCH(bool, sonando);
        QFETCH(QVariantMap, estado);
        platform->audio = audio;
        // The stray argument shows that "audioSonando" ignores what it is sent.
        const MethodReply playing = call(QStringLiteral("audioSonando"), QVariantMap{{QStringLiteral("x"), 1}});
        QVERIFY(playing.isSuccess());
        QCOMPARE(playing.value, QVariant(sonando));
        // Asked on the same snapshot as "audioSonando", so each row also checks that the two
        // methods agree on sonando.
        const MethodReply state = call(QStringLiteral("audioEstado"));
        QVERIFY(state.isSuccess());
        QCOMPARE(state.value.toMap(), estado);
    }

    // A browser's class comes from its window title, which changes when the user looks at another
    // window. The channel therefore keeps the class it found while the browser goes on playing.
    // The steps share one channel and build on each other, so their order matters.
    void browserClassIsRememberedWhilePlaying()
    {
        const QString safari = QStringLiteral("com.apple.Safari");
        const auto playing = snapshot({{90, true, false, safari, "Safari"}});
        platform->audio = playing;
        platform->titles.insert(safari, QStringLiteral("Canción – YouTube Music"));
        QCOMPARE(call(QStringLiteral("audioEstado")).value.toMap(), estado(true, false, "musica", "Safari"));
        // The title is asked for by pid and bundle id together, and it is the last thing the
        // platform was asked.
        QCOMPARE(platform->calls.constLast(), (FakeHostPlatform::Call{QStringLiteral("windowTitle"), QVariantList{qint64(90), safari}}));

        // Same tab still playing, the focused window now shows something without class words.
        platform->titles.insert(safari, QStringLiteral("Bandeja de entrada"));
        QCOMPARE(call(QStringLiteral("audioEstado")).value.toMap(), estado(true, false, "musica", "Safari"));

        // "audioSonando" and the device answer leave the memory alone.
        platform->audio = snapshot({}, true, false);
        QCOMPARE(call(QStringLiteral("audioEstado")).value.toMap(), estado(true, false, "desconocido", ""));
        platform->audio = snapshot({{7, true, true, "us.zoom.xos", "zoom.us"}});
        // The same snapshot as in the last part of this test, but asked through "audioSonando",
        // which must not clear the memory; the next "audioEstado" still answers "musica".
        QCOMPARE(call(QStringLiteral("audioSonando")).value, QVariant(false));
        platform->audio = playing;
        QCOMPARE(call(QStringLiteral("audioEstado")).value.toMap(), estado(true, false, "musica", "Safari"));

        // Nothing plays output-only: forgotten.
        platform->audio = snapshot({{7, true, true, "us.zoom.xos", "zoom.us"}});
        QCOMPARE(call(QStringLiteral("audioEstado")).value.toMap(), estado(false, true, "nada", ""));
        // The title is still "Bandeja de entrada", so with the memory gone the browser gets the
        // general class "navegador". Were the class still remembered, this would be "musica"
        // again.
        platform->audio = playing;
        QCOMPARE(call(QStringLiteral("audioEstado")).value.toMap(), estado(true, false, "navegador", "Safari"));
    }

    // Reading a window title needs accessibility trust. Without it the browser still counts as
    // playing, but only with the general class, and the platform is not even asked for the title.
    void withoutTrustNoTitleIsRead()
    {
        const QString chrome = QStringLiteral("com.google.Chrome");
        platform->audio = snapshot({{5, true, false, chrome, "Google Chrome"}});
        platform->titles.insert(chrome, QStringLiteral("Twitch"));
        platform->trusted = false;
        QCOMPARE(call(QStringLiteral("audioEstado")).value.toMap(), estado(true, false, "navegador", "Google Chrome"));
        QVERIFY(!platform->callNames().contains(QStringLiteral("windowTitle")));
    }

    // Guards against a method missing from the channel's table. A new method should be added to
    // this list and to the count in the comment below.
    void everyTableMethodAnswersWithoutArguments_data()
    {
        QTest::addColumn<QString>("method");
        for (const char *name : {"setFolderIcon", "addToSidebar", "reveal", "openPath", "openUrl", "trash", "pickFiles",
                                 "runAppleScript", "mediaKey", "accesibilidad", "automatizacionEstado", "appCorriendo",
                                 "audioSonando", "audioEstado"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyTableMethodAnswersWithoutArguments()
    {
        QFETCH(QString, method);
        platform->audio = snapshot({});
        // A bare number is not a map, so every method treats it as if no arguments were given.
        const MethodReply reply = call(method, QVariant(qint64(12)));
        // Only "runAppleScript" ever answers an error; none of the 14 is unknown.
        QVERIFY(!reply.isNotImplemented());
        // Compares two flags, so it fails both when another method answers an error and when
        // "runAppleScript" does not, which lacks its source here.
        QCOMPARE(reply.isError(), method == QLatin1String("runAppleScript"));
    }
};

// Supplies main() with an application object, whose events the waits above process. The include
// after it brings in the generated meta-object code, needed because the Q_OBJECT class is defined
// in a source file.
QTEST_MAIN(TestWorkspaceChannel)
#include "test_workspace_channel.moc"
