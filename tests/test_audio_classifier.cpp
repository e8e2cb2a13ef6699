// What is sounding, told from what `pactl -f json list sink-inputs` / `source-outputs` print:
// the playing, meeting and class rules, browser titles and their memory.

#include "host/audio_classifier.h"
#include "host/platform/pactl_audio.h"

#include "utils/json.h"

#include <QFile>
#include <QTest>

using tavik::AudioApp;
using tavik::AudioClassifier;
using tavik::AudioSnapshot;
using tavik::ClaseAudio;

namespace {

using Props = std::initializer_list<std::pair<const char *, const char *>>;

// One stream as pactl prints it (PipeWire's PulseAudio server; PulseAudio prints the same keys).
QByteArray stream(int index, const char *pid, bool corked, Props properties)
{
    // Starting from an explicit object means a stream with no properties still carries an empty
    // "properties" object. A null pid leaves the process key out altogether, which differs from a
    // pid that is present but unreadable, such as "abc".
    tavik::Json props = tavik::Json::object();
    if (pid)
        props["application.process.id"] = pid;
    // Runs after the pid is set, so a property list that named "application.process.id" itself
    // would overwrite the pid argument.
    for (const auto &[key, value] : properties)
        props[key] = value;
    // Only index, corked and properties vary between streams; the rest is fixed filling. The same
    // builder serves recording streams, so what makes a stream playback or recording in these
    // tests is the list it is put in, not its content. The "format" text holds quotes and
    // backslashes that must survive a second round of escaping.
    tavik::Json s = {{"index", index},          {"driver", "PipeWire"},
                     {"owner_module", "4294967295"}, {"client", "77"},
                     {"sink", 55},              {"sample_specification", "float32le 2ch 48000Hz"},
                     {"channel_map", "front-left,front-right"},
                     {"format", "pcm, format.sample_format = \"\\\"float32le\\\"\"  format.rate = \"48000\""},
                     {"corked", corked},        {"mute", false},
                     {"balance", 0.0},          {"resample_method", "PipeWire"},
                     {"properties", props}};
    return tavik::json::dump(s);
}

// Joins ready-made JSON texts into one array, as in "[a,b]". No streams gives "[]", the answer for
// silence. The entries are not checked, so each must already be valid JSON.
QByteArray list(const QList<QByteArray> &streams)
{
    QByteArray out = "[";
    // The comma goes in front of each entry but the first, so no trailing comma can appear.
    for (qsizetype i = 0; i < streams.size(); ++i)
        out += (i ? "," : "") + streams[i];
    return out + "]";
}

// An initializer_list does not own its elements. These constants work because the array behind
// each one has static lifetime like the constant itself; a Props assigned from a function's local
// list would dangle. Passing one by value copies no strings.
const Props kSpotify = {
    {"media.name", "Spotify"},
    {"application.name", "Spotify"},
    {"application.process.binary", "spotify"},
    {"application.process.user", "ana"},
    {"application.icon_name", "spotify-client"}};
// The portal id and the binary differ here, and the display name is in lower case. The expected
// app in the "sandboxed music" row is therefore "spotify", not "Spotify".
const Props kSpotifyFlatpak = {
    {"media.name", "Spotify"},
    {"application.name", "spotify"},
    {"pipewire.access.portal.app_id", "com.spotify.Client"},
    {"application.process.binary", "spotify"}};
// There is no "application.id", so the id falls back to the binary, "firefox-esr". That string is
// the key under which the tests give this browser's window title and look up its remembered class.
const Props kFirefox = {
    {"media.name", "AudioStream"},
    {"application.name", "Firefox"},
    {"application.process.binary", "firefox-esr"},
    {"application.icon_name", "firefox-esr"}};
const Props kChromium = {
    {"media.name", "Playback"},
    {"application.name", "Chromium"},
    {"application.process.binary", "chromium"}};
// The media name carries a file name, but the app reported for this stream is expected to be "mpv
// Media Player", taken from "application.name".
const Props kMpv = {
    {"media.name", "video.mkv - mpv"},
    {"application.name", "mpv Media Player"},
    {"application.process.binary", "mpv"}};
const Props kRhythmbox = {
    {"media.name", "Playback Stream"},
    {"application.name", "Rhythmbox"},
    {"application.id", "org.gnome.Rhythmbox3"},
    {"application.process.binary", "rhythmbox"}};
const Props kZoom = {
    {"media.name", "playStream"},
    {"application.name", "ZOOM VoiceEngine"},
    {"application.process.binary", "zoom"}};
// Shares its application properties with kZoom. What makes a meeting in the tests is the same pid,
// 700, appearing in both the playing and the recording list.
const Props kZoomMic = {
    {"media.name", "recStream"},
    {"application.name", "ZOOM VoiceEngine"},
    {"application.process.binary", "zoom"}};
const Props kPaplay = {
    {"media.name", "aviso.wav"},
    {"application.name", "paplay"},
    {"application.process.binary", "paplay"}};
// Has no application keys at all. Together with a null pid it stands for sound that can be seen at
// the device but not tied to a process.
const Props kLoopback = {
    {"media.name", "loopback-1234"},
    {"node.name", "loopback"}};

// Builds the map that estado().toMap() must equal, so the keys here have to match that function's
// keys exactly. An empty app may be compared with a null QString, since Qt treats the two as
// equal.
QVariantMap answer(bool sonando, bool reunion, const char *clase, const char *app)
{
    return QVariantMap{{QStringLiteral("sonando"), sonando},
                       {QStringLiteral("reunion"), reunion},
                       {QStringLiteral("clase"), QString::fromUtf8(clase)},
                       {QStringLiteral("app"), QString::fromUtf8(app)}};
}

// Decodes as UTF-8 because the titles contain en dashes and accented capitals, which a Latin-1
// reading would garble.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A complete answer of `pactl -f json list sink-inputs`: one paused and one playing stream.
QByteArray pausedAndPlaying(const char *name = "sink-inputs-paused-and-playing.json")
{
    // QFINDTESTDATA returns an empty path when the fixture cannot be found, and open() then fails.
    // The helper uses qFatal because QVERIFY returns without a value and cannot be used in a
    // function that returns a QByteArray. The whole run stops there.
    QFile file(QFINDTESTDATA(QStringLiteral("data/pactl/") + QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing pactl fixture");
    return file.readAll();
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in "_data" supplies the
// rows for the slot named before it. Rows are independent because the tests build their own
// snapshots and classifiers; nothing is kept in members.
class TestAudioClassifier : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Many rows come in pairs that mark where a rule ends: "[Remix]" counts as music but a bare
    // "Remix" does not, and "Official Video" on YouTube is music while YouTube alone gives no
    // class.
    void claseDeTitulo_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");  // empty: no class

        QTest::newRow("music service") << s("Despacito – YouTube Music") << s("musica");
        QTest::newRow("music service in capitals") << s("SPOTIFY – Web Player") << s("musica");
        QTest::newRow("video site") << s("(3) TikTok - Make Your Day") << s("video");
        // The title holds a word of each kind, "Netflix" for video and "playlist" for music, and
        // video has to win.
        QTest::newRow("video word beats music word") << s("Netflix playlist") << s("video");
        QTest::newRow("two-word video word") << s("Prime Video: La serie") << s("video");
        QTest::newRow("official video is music") << s("Artista - Canción (Official Video) - YouTube") << s("musica");
        // Matching must ignore case for accented letters too: an ASCII-only lowering would leave
        // the "Á" of "ÁLBUM" unchanged.
        QTest::newRow("accented marker") << s("Banda - ÁLBUM COMPLETO 1998") << s("musica");
        QTest::newRow("remix in brackets") << s("Tema [Remix] - YouTube") << s("musica");
        QTest::newRow("remix without bracket") << s("Tema Remix - YouTube") << QString();
        QTest::newRow("featuring") << s("A feat. B") << s("musica");
        QTest::newRow("plain page") << s("Bandeja de entrada - Correo") << QString();
        QTest::newRow("youtube alone") << s("Cómo cambiar una rueda - YouTube") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void claseDeTitulo()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        const auto clase = tavik::claseDeTitulo(title);
        // No class is turned into an empty string so that one text column can express both
        // outcomes. The optional is only dereferenced when it holds a value.
        QCOMPARE(clase ? tavik::nombreDeClase(*clase) : QString(), expected);
    }

    // Each row gives both pactl outputs and what the snapshot must hold: the process ids that play
    // and record, and whether anything plays or records at device level. The device flags are
    // separate because a stream can sound without a usable process id.
    void readingPactl_data()
    {
        QTest::addColumn<QByteArray>("sinkInputs");
        QTest::addColumn<QByteArray>("sourceOutputs");
        // False means that no snapshot comes back at all. The remaining columns are then filled in
        // only because each row needs them; the test returns before comparing them.
        QTest::addColumn<bool>("read");
        QTest::addColumn<QList<qint64>>("salida");
        QTest::addColumn<QList<qint64>>("entrada");
        QTest::addColumn<bool>("deviceOut");
        QTest::addColumn<bool>("deviceIn");

        QTest::newRow("nothing") << QByteArray("[]") << QByteArray("[]") << true << QList<qint64>() << QList<qint64>() << false
                                 << false;
        QTest::newRow("full answer: paused stream left out") << pausedAndPlaying() << QByteArray("[]") << true << QList<qint64>{3090}
                                                             << QList<qint64>() << true << false;
        // The same answer as pactl prints it under es_ES or de_DE: `"balance":0,00`.
        QTest::newRow("full answer with decimal commas")
            << pausedAndPlaying("sink-inputs-paused-and-playing-es.json") << QByteArray("[]") << true << QList<qint64>{3090}
            << QList<qint64>() << true << false;
        // Here "balance":-1,50 must be read as one number, while the comma in "0,00 dB" belongs to
        // a string. The media name adds an escaped quote followed by ",1", so that quote must not
        // be taken for the end of the string.
        QTest::newRow("decimal commas in a nested object, text untouched")
            << QByteArray("[{\"corked\":false,\"volume\":{\"mono\":{\"db\":\"0,00 dB\"}},\"balance\":-1,50,"
                          "\"properties\":{\"application.process.id\":\"7\",\"media.name\":\"a\\\",1\"}}]")
            << QByteArray("[]") << true << QList<qint64>{7} << QList<qint64>() << true << false;
        // The entries are plain numbers rather than streams, so the answer counts as read, yet it
        // yields no process and leaves the device flag false.
        QTest::newRow("a comma between numbers in a list is not a decimal comma")
            << QByteArray("[1,5]") << QByteArray("[]") << true << QList<qint64>() << QList<qint64>() << false << false;
        // Two streams with pid 55 must give a single 55, since the list holds processes rather
        // than streams.
        QTest::newRow("one process, two streams") << list({stream(1, "55", false, kFirefox), stream(2, "55", false, kFirefox)})
                                                  << QByteArray("[]") << true << QList<qint64>{55} << QList<qint64>() << true
                                                  << false;
        // Pids 9 and 4 must come out in that order, not sorted, because the classifier settles
        // ties by taking the earlier application. Pid 9 also records, and it stays in both lists
        // at this stage.
        QTest::newRow("server order kept") << list({stream(1, "9", false, kMpv), stream(2, "4", false, kSpotify)})
                                           << list({stream(3, "9", false, kZoomMic)}) << true << QList<qint64>{9, 4}
                                           << QList<qint64>{9} << true << true;
        // With no pid there is nothing to list, but the device flag is still set. This and the
        // next row produce the input for the device answer tested in estado().
        QTest::newRow("stream without a process") << list({stream(1, nullptr, false, kLoopback)}) << QByteArray("[]") << true
                                                  << QList<qint64>() << QList<qint64>() << true << false;
        QTest::newRow("process id not a number") << list({stream(1, "abc", false, kPaplay)}) << QByteArray("[]") << true
                                                 << QList<qint64>() << QList<qint64>() << true << false;
        // The number, the string and the null are skipped without rejecting the whole answer. The
        // device flag comes from the last entry, which is not corked even though it has no
        // properties.
        QTest::newRow("entries that are not streams") << QByteArray("[1, \"x\", null, {\"index\":3,\"corked\":false}]")
                                                      << QByteArray("[]") << true << QList<qint64>() << QList<qint64>() << true
                                                      << false;
        QTest::newRow("not JSON") << QByteArray("Connection failure: Connection refused") << QByteArray("[]") << false
                                  << QList<qint64>() << QList<qint64>() << false << false;
        // The playback list is valid here and only the recording list is wrong, so one bad answer
        // is enough to lose the whole snapshot.
        QTest::newRow("not a list") << QByteArray("[]") << QByteArray("{\"index\":1}") << false << QList<qint64>()
                                    << QList<qint64>() << false << false;
        // Empty output is a failed reading, unlike "[]", which is a successful reading of silence.
        QTest::newRow("empty output") << QByteArray() << QByteArray("[]") << false << QList<qint64>() << QList<qint64>() << false
                                      << false;
    }
    void readingPactl()
    {
        QFETCH(QByteArray, sinkInputs);
        QFETCH(QByteArray, sourceOutputs);
        QFETCH(bool, read);
        QFETCH(QList<qint64>, salida);
        QFETCH(QList<qint64>, entrada);
        QFETCH(bool, deviceOut);
        QFETCH(bool, deviceIn);
        const auto snapshot = tavik::audioDePactl(sinkInputs, sourceOutputs);
        QCOMPARE(snapshot.has_value(), read);
        // Leaves early for rows that expect no snapshot, since the comparisons below dereference
        // it.
        if (!snapshot)
            return;
        QCOMPARE(snapshot->salida, salida);
        QCOMPARE(snapshot->entrada, entrada);
        QCOMPARE(snapshot->dispositivoSalida, deviceOut);
        QCOMPARE(snapshot->dispositivoEntrada, deviceIn);
    }

    // The rows fix the order in which the id is chosen: portal app id, then "application.id", then
    // the binary. The name comes from "application.name" and falls back to the id.
    void applicationOfAStream_data()
    {
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");

        QTest::newRow("sandboxed app id first")
            << QVariantMap{{s("pipewire.access.portal.app_id"), s("com.spotify.Client")},
                           {s("application.id"), s("spotify")},
                           {s("application.process.binary"), s("spotify")},
                           {s("application.name"), s("spotify")}}
            << s("com.spotify.Client") << s("spotify");
        QTest::newRow("desktop id") << QVariantMap{{s("application.id"), s("org.gnome.Rhythmbox3")},
                                                   {s("application.process.binary"), s("rhythmbox")},
                                                   {s("application.name"), s("Rhythmbox")}}
                                    << s("org.gnome.Rhythmbox3") << s("Rhythmbox");
        QTest::newRow("executable") << QVariantMap{{s("application.process.binary"), s("firefox-esr")},
                                                   {s("application.name"), s("Firefox")}}
                                    << s("firefox-esr") << s("Firefox");
        QTest::newRow("no name: the id") << QVariantMap{{s("application.process.binary"), s("mpv")}} << s("mpv") << s("mpv");
        // The fallback works in one direction only: a missing name takes the id, but a missing id
        // stays empty and does not take the name.
        QTest::newRow("name only") << QVariantMap{{s("application.name"), s("Juego")}} << QString() << s("Juego");
        QTest::newRow("nothing") << QVariantMap{{s("media.name"), s("x")}} << QString() << QString();
    }
    void applicationOfAStream()
    {
        QFETCH(QVariantMap, properties);
        QFETCH(QString, id);
        QFETCH(QString, name);
        // The extra parentheses keep the comma inside the braces from being read by the
        // preprocessor as another macro argument.
        QCOMPARE(tavik::appDePropiedades(properties), (AudioApp{id, name}));
    }

    // The rows cover the meeting rule, the choice of class by application or title, the priority
    // between classes, and the device answer used when no process is known.
    void estado_data()
    {
        QTest::addColumn<QByteArray>("sinkInputs");
        QTest::addColumn<QByteArray>("sourceOutputs");
        QTest::addColumn<QVariantMap>("titles");  // application id -> window title
        QTest::addColumn<QVariantMap>("expected");
        // The static sonando() sees no titles, yet in every row it has to agree with the "sonando"
        // entry of the expected map.
        QTest::addColumn<bool>("sonando");  // what "audioSonando" says

        const QByteArray none = "[]";
        QTest::newRow("music alone") << list({stream(1, "4242", false, kSpotify)}) << none << QVariantMap()
                                     << answer(true, false, "musica", "Spotify") << true;
        QTest::newRow("sandboxed music") << list({stream(1, "8", false, kSpotifyFlatpak)}) << none << QVariantMap()
                                         << answer(true, false, "musica", "spotify") << true;
        // Pid 700 both plays and records, so it counts as a meeting and its sound is left out of
        // "sonando". In the next row Spotify, pid 4242, only plays, so both flags are true and the
        // class comes from Spotify alone.
        QTest::newRow("a call alone") << list({stream(1, "700", false, kZoom)}) << list({stream(2, "700", false, kZoomMic)})
                                      << QVariantMap() << answer(false, true, "nada", "") << false;
        QTest::newRow("a call with music") << list({stream(1, "700", false, kZoom), stream(2, "4242", false, kSpotify)})
                                           << list({stream(3, "700", false, kZoomMic)}) << QVariantMap()
                                           << answer(true, true, "musica", "Spotify") << true;
        // Recording without playing is not a meeting: a process must be in both lists.
        QTest::newRow("recording only") << none << list({stream(2, "700", false, kZoomMic)}) << QVariantMap()
                                        << answer(false, false, "nada", "") << false;
        QTest::newRow("browser with a music title")
            << list({stream(1, "3090", false, kFirefox)}) << none
            << QVariantMap{{s("firefox-esr"), s("Despacito – YouTube Music — Mozilla Firefox")}}
            << answer(true, false, "musica", "Firefox") << true;
        QTest::newRow("browser with a video title") << list({stream(1, "3090", false, kFirefox)}) << none
                                                    << QVariantMap{{s("firefox-esr"), s("Twitch")}}
                                                    << answer(true, false, "video", "Firefox") << true;
        QTest::newRow("browser without class words") << list({stream(1, "3090", false, kFirefox)}) << none
                                                     << QVariantMap{{s("firefox-esr"), s("Noticias")}}
                                                     << answer(true, false, "navegador", "Firefox") << true;
        // With no title, Firefox is classed as "navegador" and still wins over mpv, although mpv
        // comes first. The next row swaps the order to show that position does not decide between
        // different classes.
        QTest::newRow("browser beats video player")
            << list({stream(1, "12", false, kMpv), stream(2, "3090", false, kFirefox)}) << none << QVariantMap()
            << answer(true, false, "navegador", "Firefox") << true;
        QTest::newRow("browser beats video player, other order")
            << list({stream(1, "3090", false, kChromium), stream(2, "12", false, kMpv)}) << none << QVariantMap()
            << answer(true, false, "navegador", "Chromium") << true;
        QTest::newRow("video player alone") << list({stream(1, "12", false, kMpv)}) << none << QVariantMap()
                                            << answer(true, false, "video", "mpv Media Player") << true;
        // Both are music, so position decides: Rhythmbox is listed first and wins.
        QTest::newRow("two music apps: the earlier")
            << list({stream(1, "2211", false, kRhythmbox), stream(2, "4242", false, kSpotify)}) << none << QVariantMap()
            << answer(true, false, "musica", "Rhythmbox") << true;
        // Firefox is first and its title makes it video, but music ranks higher, so Spotify is
        // reported.
        QTest::newRow("music beats a browser playing video")
            << list({stream(1, "3090", false, kFirefox), stream(2, "4242", false, kSpotify)}) << none
            << QVariantMap{{s("firefox-esr"), s("Netflix")}} << answer(true, false, "musica", "Spotify") << true;
        QTest::newRow("unknown application") << list({stream(1, "99", false, kPaplay)}) << none << QVariantMap()
                                             << answer(true, false, "desconocido", "paplay") << true;
        // The pid is known but there are no properties, so sound is reported with the class
        // "nada". Compare the row for a stream without a pid, where the device answer gives
        // "desconocido" instead.
        QTest::newRow("process that maps to no application") << list({stream(1, "99", false, {})}) << none << QVariantMap()
                                                             << answer(true, false, "nada", "") << true;
        QTest::newRow("paused music") << list({stream(1, "4242", true, kSpotify)}) << none << QVariantMap()
                                      << answer(false, false, "nada", "") << false;
        QTest::newRow("full answer") << pausedAndPlaying() << none << QVariantMap{{s("firefox-esr"), s("lyric video")}}
                                     << answer(true, false, "musica", "Firefox") << true;
        QTest::newRow("only a stream without process: the device answer")
            << list({stream(1, nullptr, false, kLoopback)}) << none << QVariantMap()
            << answer(true, false, "desconocido", "") << true;
        // With no processes to compare, playback and recording at the same time are taken as a
        // meeting. That is why "sonando" is false although a stream is playing.
        QTest::newRow("device answer with recording") << list({stream(1, nullptr, false, kLoopback)})
                                                      << list({stream(2, nullptr, false, kLoopback)}) << QVariantMap()
                                                      << answer(false, true, "nada", "") << false;
        QTest::newRow("silence") << none << none << QVariantMap() << answer(false, false, "nada", "") << false;
    }
    void estado()
    {
        QFETCH(QByteArray, sinkInputs);
        QFETCH(QByteArray, sourceOutputs);
        QFETCH(QVariantMap, titles);
        QFETCH(QVariantMap, expected);
        QFETCH(bool, sonando);
        const auto snapshot = tavik::audioDePactl(sinkInputs, sourceOutputs);
        // Stops the row here if the reading failed, because everything below dereferences the
        // snapshot.
        QVERIFY(snapshot);
        // The column is a QVariantMap from application id to title, while estado() is given a hash
        // of strings, so the values are converted one by one.
        QHash<QString, QString> titulos;
        for (auto it = titles.cbegin(); it != titles.cend(); ++it)
            titulos.insert(it.key(), it.value().toString());
        // Only the browsers' titles are asked for.
        for (const auto &browser : AudioClassifier::navegadoresPorLeer(*snapshot))
            QVERIFY2(tavik::tipoDeApp(browser.first) == tavik::TipoDeApp::Navegador, qPrintable(browser.first));
        // A new classifier for each row keeps a class remembered from one browser title from
        // leaking into the next row.
        AudioClassifier classifier;
        QCOMPARE(classifier.estado(*snapshot, titulos).toMap(), expected);
        QCOMPARE(AudioClassifier::sonando(*snapshot), sonando);
    }

    // Playing pids are 3090, 4242, 3091, 51 and 52, and 51 also records. Firefox keeps 3090 and
    // drops 3091 as a repeat, Spotify is not a browser, and Chromium skips 51 and gives 52.
    void browsersToRead()
    {
        const auto snapshot = tavik::audioDePactl(
            list({stream(1, "3090", false, kFirefox), stream(2, "4242", false, kSpotify), stream(3, "3091", false, kFirefox),
                  stream(4, "51", false, kChromium), stream(5, "52", false, kChromium)}),
            list({stream(6, "51", false, kChromium)}));
        QVERIFY(snapshot);
        // Each browser once, with its first process that plays without recording.
        const QList<QPair<QString, qint64>> expected{{s("firefox-esr"), 3090}, {s("chromium"), 52}};
        QCOMPARE(AudioClassifier::navegadoresPorLeer(*snapshot), expected);
    }

    // The steps share one classifier and build on each other, so their order matters: each call to
    // estado() may change the memory that the next one reads.
    void rememberedClassLastsWhileSomethingPlays()
    {
        AudioClassifier classifier;
        // The snapshot is moved out of the temporary optional into a local value, so it can be
        // reused in the later steps.
        const auto firefox = *tavik::audioDePactl(list({stream(1, "3090", false, kFirefox)}), "[]");
        const QString id = s("firefox-esr");
        QCOMPARE(classifier.estado(firefox, {{id, s("Mix – YouTube Music")}}).clase, ClaseAudio::Musica);
        QCOMPARE(classifier.claseRecordada().value(id), ClaseAudio::Musica);
        // "Correo" has no class of its own, so the remembered music is used. The next step gives
        // no title at all and must behave the same way.
        QCOMPARE(classifier.estado(firefox, {{id, s("Correo")}}).clase, ClaseAudio::Musica);
        QCOMPARE(classifier.estado(firefox, {}).clase, ClaseAudio::Musica);
        // A title with a class replaces the memory.
        QCOMPARE(classifier.estado(firefox, {{id, s("Instagram")}}).clase, ClaseAudio::Video);
        // The device answer keeps it; a call without output-only sound forgets it.
        classifier.estado(*tavik::audioDePactl(list({stream(1, nullptr, false, kLoopback)}), "[]"), {});
        // The loopback snapshot names no process, so it cannot show that Firefox has stopped, and
        // the memory must survive it.
        QCOMPARE(classifier.claseRecordada().value(id), ClaseAudio::Video);
        // Zoom's pid 700 is in both lists, so no process is left that only plays, and that clears
        // the memory.
        classifier.estado(*tavik::audioDePactl(list({stream(1, "700", false, kZoom)}), list({stream(2, "700", false, kZoomMic)})),
                          {});
        QVERIFY(classifier.claseRecordada().isEmpty());
        // The same snapshot and title gave music earlier in this test. Getting the plain browser
        // class now shows that the forgotten class no longer affects the result.
        QCOMPARE(classifier.estado(firefox, {{id, s("Correo")}}).clase, ClaseAudio::Navegador);
    }

    // The pairs differ only in letter case: "com.apple.Safari" is a browser, while
    // "com.apple.safari" is not recognised.
    void macIdentifiersAreExact()
    {
        QCOMPARE(tavik::tipoDeApp(s("com.apple.Safari")), tavik::TipoDeApp::Navegador);
        QCOMPARE(tavik::tipoDeApp(s("com.apple.QuickTimePlayerX")), tavik::TipoDeApp::Video);
        // Must be music even though it begins like the VLC id checked below, which is video; a
        // loose match on "org.videolan.vlc" would confuse the two.
        QCOMPARE(tavik::tipoDeApp(s("org.videolan.vlc.music")), tavik::TipoDeApp::Musica);
        QCOMPARE(tavik::tipoDeApp(s("com.apple.safari")), tavik::TipoDeApp::Otra);
        QCOMPARE(tavik::tipoDeApp(s("com.apple.music")), tavik::TipoDeApp::Otra);
        // Linux names are matched in any letter case.
        QCOMPARE(tavik::tipoDeApp(s("org.videolan.VLC")), tavik::TipoDeApp::Video);
        QCOMPARE(tavik::tipoDeApp(s("Spotify")), tavik::TipoDeApp::Musica);
        // An empty id is a real input: a stream that has only "application.name" produces one.
        QCOMPARE(tavik::tipoDeApp(QString()), tavik::TipoDeApp::Otra);
    }
};

// Creates a QCoreApplication, so the tests run without a display. The moc include after it is
// needed because the Q_OBJECT class is declared in a source file rather than a header.
QTEST_GUILESS_MAIN(TestAudioClassifier)
#include "test_audio_classifier.moc"
