// The Multimedia view offscreen over the fake service: the card before the robot is known, the
// chips and their order, the state labels, the drop overlay, drops and the file chooser into the
// chosen folder, "Borrar carpeta", the new-folder dialog; and a gallery of its states.

#include "app_context.h"
#include "screens/multimedia/desktop_multimedia_view.h"
#include "screens/multimedia/multimedia_format.h"
#include "screens/multimedia/nueva_carpeta_dialog.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "widgets/chip.h"
#include "widgets/lazy_rows.h"
#include "widgets/notice.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/watchdog.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tavik;
using tavik::testing::CannedAnswer;
using tavik::testing::ControllerFixture;
using Json = nlohmann::ordered_json;

// addColumn<ColorRole>() and QFETCH(ColorRole, ...) pass the value through Qt's meta-type system
// by its type name. The macro has to stand outside any namespace and ahead of those uses, hence
// its place above the anonymous one.
Q_DECLARE_METATYPE(tavik::ColorRole)

namespace {

// The id is used twice and must be the same both times: open() appends it to the preference keys
// it seeds, and the tests put it into the status they emit. With a different id in the status, the
// saved index under "-tavik-0a1b2c" would not be found.
const QString kRobot = u"tavik-0a1b2c"_s;
// Shared by the canned answer in open() and by the counting in uploads(), so the tests count the
// very requests that get the delayed answer.
const QString kSubir = u"/musica/sd/subir"_s;

// Builds one entry of the saved index in its short keys: "c" is the folder, "n" the name, "e" the
// state and "m" the error message. pista("j2", "Rock", "b", "en_cola") is expected on screen as
// "b|Rock|En cola"; an empty folder means the track belongs to none.
Json pista(const char *id, const char *c, const char *n, const char *e, const char *m = "")
{
    // nlohmann::json reads a braced list whose elements are all pairs starting with a string as an
    // object, so this gives one object with five keys and not an array of arrays.
    return {{"id", id}, {"c", c}, {"n", n}, {"e", e}, {"m", m}};
}

// Uses the build directory from the environment when it is set, or else the system's temporary
// directory. The folder is created here because QImage::save() does not create missing
// directories, and gallery() treats a failed save as a test failure.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(u"gallery/multimedia"_s);
    QDir().mkpath(dir);
    return dir;
}

// Creates missing parent folders first, so a path such as "Viaje/uno.ogg" works when "Viaje" does
// not exist yet. The path is returned so that the call can sit inside urls({...}); it is empty if
// the file could not be opened. The bytes are no real audio, and an existing file of the same name
// is overwritten.
QString writeFile(const QString &path, const QByteArray &bytes = "audio")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

// Everything one test needs, in the order it must live. Members are destroyed from the last to the
// first, so the window and its view go before the context they use, and the context before the
// fixture whose objects it points to. The parts sit on the heap, so returning a Setup from open()
// leaves those pointers valid.
struct Setup {
    std::unique_ptr<ControllerFixture> f;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<QWidget> window;
    // Owned by the window as its child widget, so it must not be deleted here. It stays null when
    // open() fails, and the tests check it before anything else.
    DesktopMultimediaView *view = nullptr;

    // Emits a connected status carrying the device id. After open() the view knows no robot, and
    // this is the step that binds it, so a test sets its preferences and special answers before
    // calling it.
    void status(const QString &id)
    {
        f->device.emitStatus(DeviceStatus{.conn = ConnState::connected, .deviceId = id});
    }
    // Number of upload requests the fake service has received up to now. It can lag behind the
    // view, which is why the tests that expect an upload wait for it with QTRY_COMPARE.
    int uploads() const { return f->service.requestsTo(kSubir).size(); }
};

// Starts the fake service, seeds the saved index and the canned answers, and only then builds and
// shows the view, still without a robot. `index` is what the app remembered and `card` what the
// card lists; a test makes the two agree or differ on purpose. A default-constructed Setup comes
// back if the fixture does not start.
Setup open(const Json &index, const Json &card = Json::array(), QSize size = QSize(960, 720))
{
    Setup s;
    s.f = std::make_unique<ControllerFixture>();
    if (!s.f->start())
        return {};
    // A null index leaves the preference unwritten, while Json::array() writes "[]". The key is
    // the service's name for the index, a dash and the robot's id, so what is saved belongs to
    // that one robot.
    if (!index.is_null())
        s.f->prefs->setString(MusicaSdService::kClaveIndice + u"-"_s + kRobot, QString::fromStdString(index.dump()));
    s.f->service.setJson("GET", u"/musica/sd/lista"_s, {{"pistas", card}});
    // The job poll fails with 500 by default, so tracks keep the state their index entry gave
    // them. A successful answer with an empty job list would say something else: in
    // changedTrackKeepsItsRow that is what turns a queued track into "En Tavik".
    s.f->service.setJson("GET", u"/musica/sd/estado"_s, {{"trabajos", Json::array()}}, 500);
    s.f->service.setJson("POST", u"/musica/sd/borrar"_s, {{"ok", true}});
    // The upload's answer is held back 200 ms. In that time a track shows "Subiendo…", which a
    // test can then observe before the answer turns it into "En cola"; with an immediate answer
    // the first state could pass unseen.
    CannedAnswer later = CannedAnswer::json({{"id", "job-1"}});
    later.delayMs = 200;
    s.f->service.setAnswer("POST", kSubir, later);
    s.context = std::make_unique<AppContext>();
    // Bare pointers into the fixture: the context owns none of these, so it must not outlive
    // `s.f`.
    s.context->controller = s.f->controller.get();
    s.context->http = s.f->http.get();
    s.context->prefs = &s.f->prefs.prefs();
    s.window = std::make_unique<QWidget>();
    s.window->resize(size);
    auto *layout = new QVBoxLayout(s.window.get());
    // Without margins the view fills the window exactly, so the size given to open() is the size
    // of the view. The overlay's geometry and the narrow layouts depend on that.
    layout->setContentsMargins(0, 0, 0, 0);
    MusicaSdTiming timing;
    // An hour is far longer than a test runs, so no timed poll falls between two steps. Tests can
    // then count exactly: one read of the job states after binding, and a second one after
    // refrescar().
    timing.sondeo = std::chrono::hours(1);
    timing.maxEntradas = 3000;  // a folder linking to "/" is cut soon
    s.view = new DesktopMultimediaView(*s.context, s.window.get(), timing);
    layout->addWidget(s.view);
    // Shown before any status arrives, so the tests can ask for real visibility, geometry and
    // focus. Binding therefore happens on a view already on screen.
    s.window->show();
    return s;
}

// `n` tracks as the saved index holds them and as the card lists them: most on the card, in a
// few folders (some in none), every fifth failed with a message.
struct Biblioteca {
    Json index = Json::array();
    // Holds just folder and name, without ids, and leaves out the failed tracks. The tests expect
    // these entries to join the saved ones: `n` rows in all, and not `n` plus the card's.
    Json card = Json::array();
    QStringList filas;  // as the view shows them: name|folder|state
};

// Folder and state run on separate cycles, i % 4 and i % 5, so every combination occurs within 20
// tracks. Track 4 is in "Rock" and failed, track 5 is in no folder and on the card, track 9 is in
// no folder and failed. biblioteca(200) gives 40 failed tracks and 160 on the card.
Biblioteca biblioteca(int n)
{
    static const char *carpetas[] = {"Rock", "", "Para dormir", "Música clásica"};
    Biblioteca b;
    for (int i = 0; i < n; ++i) {
        const std::string carpeta = carpetas[i % 4];
        // The number makes each name unique, so a row's text identifies one track. The accents and
        // the dash take more than one byte in UTF-8, which QString::fromStdString() decodes below.
        const std::string nombre = "Canción número " + std::to_string(i) + " — versión acústica";
        const QString c = QString::fromStdString(carpeta);
        const QString nm = QString::fromStdString(nombre);
        if (i % 5 == 4) {
            b.index.push_back({{"id", "e" + std::to_string(i)}, {"c", carpeta}, {"n", nombre}, {"e", "error"}, {"m", "HTTP 413"}});
            // The expected text is spelled out here and not taken from MultimediaFormat, so the
            // comparison does not measure the view's formatting against itself.
            b.filas << nm + u"|"_s + c + u"|Error: HTTP 413"_s;
        } else {
            b.index.push_back({{"id", "sd-" + std::to_string(i)}, {"c", carpeta}, {"n", nombre}, {"e", "en_tavik"}, {"m", ""}});
            b.card.push_back({{"c", carpeta}, {"n", nombre}});
            b.filas << nm + u"|"_s + c + u"|En Tavik"_s;
        }
    }
    return b;
}

// What a row widget shows: name|folder|state.
QString textoDeFila(QWidget *row)
{
    QStringList parts;
    for (const char *name : {"pistaNombre", "pistaCarpeta", "pistaEstado"}) {
        auto *label = row->findChild<StyledLabel *>(QLatin1String(name));
        // A label that is missing counts as empty text, so the result has two bars in each case: a
        // card without a folder line gives "uno||En Tavik", the same form that filas() uses.
        parts << (label ? label->text() : QString());
    }
    return parts.join(QLatin1Char('|'));
}

QStringList chipLabels(DesktopMultimediaView *view)
{
    QStringList out;
    for (Chip *c : view->chips())
        out << c->label() + (c->isSelected() ? u"*"_s : QString());
    return out;
}

// Text containing "://" is taken as a web address and anything else as a local path, so one list
// can mix both. The caller has to keep the returned object alive while the drag events are sent,
// since they carry a bare pointer to it.
std::unique_ptr<QMimeData> urls(const QStringList &paths)
{
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> list;
    for (const QString &p : paths)
        list << (p.contains(u"://"_s) ? QUrl(p) : QUrl::fromLocalFile(p));
    mime->setUrls(list);
    return mime;
}

// Sends the event straight to the view, with no real drag behind it. sendEvent() returns after the
// handler has run, so a test can check arrastrando() or the overlay on its next line.
void dragEnter(QWidget *view, QMimeData *mime)
{
    QDragEnterEvent e(QPoint(100, 100), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
}

// The enter goes first because in Qt a widget has to accept a drag's enter before it is given the
// drop. Both events use the same data and position.
void drop(QWidget *view, QMimeData *mime)
{
    dragEnter(view, mime);
    QDropEvent e(QPointF(100, 100), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
}

}  // namespace

// QTest finds the private slots through the meta-object and runs them in the order declared. A
// slot ending in _data fills the table for the test of the same name, which then runs once for
// each row, with init() and cleanup() around every run.
class TestDesktopMultimediaView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void etiqueta_data();
    void etiqueta();
    void ordenChips_data();
    void ordenChips();
    void filtroAudio();

    void noIdShowsOnlyTheCard();
    void bindsOnStatusDeviceId();
    void chipsAndFolders();
    void borrarCarpetaBackToTodoFirst();
    void overlayOnDragEnterAndLeave();
    void dropIntoChosenFolderThenAnswered();
    void dropOnlyLocalPaths();
    void dropPipeAndRootLinkWithoutBlocking();
    void chooserIntoChosenFolder();
    void newFolderDialog_data();
    void newFolderDialog();
    void focusStaysWhereItWas_data();
    void focusStaysWhereItWas();
    void tabWalksChipsThenTracks();
    void changedTrackKeepsItsRow_data();
    void changedTrackKeepsItsRow();
    void manyTracksFewWidgets();
    void manyFoldersFewChips_data();
    void manyFoldersFewChips();
    void longListReachesItsEnd_data();
    void longListReachesItsEnd();
    void manyTracksByKeyboard();
    void failedFirstLoad_data();
    void failedFirstLoad();

    void gallery();

private:
    // Replaced before every run by init() and dropped by cleanup(). A test's Setup is a local
    // variable, so it is already gone when cleanup() ends the environment it ran in.
    std::unique_ptr<tavik::testing::TestEnv> m_env;
    // One directory for the whole test object, so files written by one test are still there for
    // the next. Reusing a name, as with "x.mp3", just rewrites the file.
    QTemporaryDir m_files;
};

void TestDesktopMultimediaView::initTestCase()
{
    // Applied once and before any view exists, since later tests compare label colours with the
    // theme's. If this check fails, QTest runs none of the tests.
    QVERIFY(applyTavikTheme(*qApp));
}

void TestDesktopMultimediaView::init()
{
    m_env = std::make_unique<tavik::testing::TestEnv>();
}

void TestDesktopMultimediaView::cleanup()
{
    m_env.reset();
}

void TestDesktopMultimediaView::etiqueta_data()
{
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<ColorRole>("color");
    QTest::newRow("subiendo") << u"subiendo"_s << QString() << u"Subiendo…"_s << ColorRole::Sky;
    // Carries a message on purpose: for a state that is not an error the message must not show up
    // in the text.
    QTest::newRow("en_cola") << u"en_cola"_s << u"x"_s << u"En cola"_s << ColorRole::TextMuted;
    QTest::newRow("procesando") << u"procesando"_s << QString() << u"Convirtiendo…"_s << ColorRole::Warning;
    QTest::newRow("listo") << u"listo"_s << QString() << u"Esperando a Tavik"_s << ColorRole::Warning;
    QTest::newRow("en_tavik") << u"en_tavik"_s << QString() << u"En Tavik"_s << ColorRole::Success;
    QTest::newRow("error with message") << u"error"_s << u"HTTP 413"_s << u"Error: HTTP 413"_s << ColorRole::Error;
    QTest::newRow("error without") << u"error"_s << QString() << u"Error"_s << ColorRole::Error;
    // A state the function does not know is presented as an error and still shows its message:
    // "raro" with "m" reads "Error: m". The row below it does the same with nothing at all to
    // show, which leaves plain "Error".
    QTest::newRow("unknown state") << u"raro"_s << u"m"_s << u"Error: m"_s << ColorRole::Error;
    QTest::newRow("empty state") << QString() << QString() << u"Error"_s << ColorRole::Error;
}

void TestDesktopMultimediaView::etiqueta()
{
    QFETCH(QString, estado);
    QFETCH(QString, mensaje);
    QFETCH(QString, texto);
    QFETCH(ColorRole, color);
    QCOMPARE(MultimediaFormat::etiqueta(estado, mensaje), (EtiquetaEstado{texto, color}));
    // The theme holds the colours the labels name.
    QCOMPARE(tavik::color(ColorRole::Sky).rgba(), 0xFF4FC3F7u);
    // rgba() packs the value as alpha, red, green, blue, so 0x73FFFFFF is white at alpha 115 of
    // 255, about 45 percent opaque.
    QCOMPARE(tavik::color(ColorRole::TextMuted).rgba(), 0x73FFFFFFu);
}

void TestDesktopMultimediaView::ordenChips_data()
{
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("out");
    // Code points: upper case before lower case; a character beyond U+FFFF after U+FF21.
    QTest::newRow("mixed") << QStringList{u"rock"_s, u"𝄞 clave"_s, u"Ａ"_s, u"Rock"_s, u"Álbum"_s, u"b"_s, u"Ro"_s}
                           << QStringList{u"Ro"_s, u"Rock"_s, u"b"_s, u"rock"_s, u"Álbum"_s, u"Ａ"_s, u"𝄞 clave"_s};
    // Around the surrogates: U+D7FF, U+E000 and U+FFFD all come before U+10000 and U+1F3B5.
    QTest::newRow("beyond U+FFFF") << QStringList{u"\U0001F3B5"_s, u"\uFFFD"_s, u"\U00010000"_s, u"\uE000"_s, u"\uD7FF"_s}
                                   << QStringList{u"\uD7FF"_s, u"\uE000"_s, u"\uFFFD"_s, u"\U00010000"_s, u"\U0001F3B5"_s};
    // A name that is the start of another comes first. After the common "ab", U+FFFF must come
    // before U+1F3B5. Compared by UTF-16 units it would be the other way round, because U+1F3B5 is
    // stored as a pair beginning with 0xD83C, which is less than 0xFFFF.
    QTest::newRow("same start") << QStringList{u"ab\U0001F3B5"_s, u"ab"_s, u"ab\uFFFF"_s, u"a"_s}
                                << QStringList{u"a"_s, u"ab"_s, u"ab\uFFFF"_s, u"ab\U0001F3B5"_s};
    // Sorting does not merge duplicates: three names go in and three come out, with "B" ahead of
    // both copies of "x".
    QTest::newRow("equal names keep their order") << QStringList{u"x"_s, u"B"_s, u"x"_s} << QStringList{u"B"_s, u"x"_s, u"x"_s};
}

void TestDesktopMultimediaView::ordenChips()
{
    QFETCH(QStringList, in);
    QFETCH(QStringList, out);
    QCOMPARE(MultimediaFormat::ordenChips(in), out);
}

void TestDesktopMultimediaView::filtroAudio()
{
    const QString f = MultimediaFormat::filtroAudio();
    QVERIFY(f.startsWith(u"Audio ("_s));
    for (const char *e : {"mp3", "m4a", "wav", "flac", "ogg", "aac"}) {
        // The pattern must end in a space or in the closing bracket, so a longer extension that
        // merely begins with "mp3" would not satisfy the check.
        QVERIFY(f.contains(u"*."_s + QLatin1String(e) + u" "_s) || f.contains(u"*."_s + QLatin1String(e) + u")"_s));
        // The upper-case form has to be listed too, because a file dialog may match patterns by
        // case, and a file called "A.FLAC" would then not be offered.
        QVERIFY(f.contains(u"*."_s + QString::fromLatin1(e).toUpper()));
    }
}

// No status is emitted here, so the view must stay unbound although an index is saved under the
// robot's id. Nothing of that index may appear, and nothing may be sent.
void TestDesktopMultimediaView::noIdShowsOnlyTheCard()
{
    Setup s = open(Json::array({pista("sd-1", "", "uno", "en_tavik")}));
    QVERIFY(s.view);
    // The configured id is not used: only the status's device id binds.
    s.f->prefs->setString(u"robotDeviceId"_s, kRobot);
    QVERIFY(s.view->chips().isEmpty());
    auto *card = s.view->bodyWidget()->findChild<QWidget *>(u"multimediaSinRobot"_s);
    QVERIFY(card && card->isVisible());
    QVERIFY(s.view->filas().isEmpty());
    // A file the view would accept once bound, so the missing robot is the one reason left for
    // refusing it.
    const QString file = writeFile(m_files.filePath(u"a.mp3"_s));
    auto mime = urls({file});
    drop(s.view, mime.get());
    QVERIFY(!s.view->arrastrando());
    QVERIFY(s.view->service().pistas().isEmpty());
    QVERIFY(s.view->service().device().isEmpty());
    // Gives a stray request 100 ms to arrive; waitForRequests() coming back false is the success
    // here.
    QVERIFY(!s.f->service.waitForRequests(1, 100));
}

void TestDesktopMultimediaView::bindsOnStatusDeviceId()
{
    // The same track is both in the saved index and on the card, and must appear as one row. The
    // card's entry has no "c" at all, which counts as no folder, just like the empty string in the
    // index.
    Setup s = open(Json::array({pista("sd-1", "", "uno", "en_tavik")}), Json::array({{{"n", "uno"}}}));
    QVERIFY(s.view);
    s.status(kRobot);
    QTRY_COMPARE(s.view->service().device(), kRobot);
    QTRY_COMPARE(s.view->filas(), QStringList{u"uno||En Tavik"_s});
    // Binding asks for the card's list once. That count is the baseline for the check below:
    // binding again would ask for it a second time.
    QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/lista"_s).size(), 1);
    // Another status of the same robot does not bind again.
    s.f->device.emitStatus(DeviceStatus{.conn = ConnState::connected, .battery = 50, .deviceId = kRobot});
    QTest::qWait(0);
    QCOMPARE(s.f->service.requestsTo(u"/musica/sd/lista"_s).size(), 1);
}

void TestDesktopMultimediaView::chipsAndFolders()
{
    // Six tracks that cover the six known states, with "rock" and "Rock" as two different folders
    // and two tracks in no folder.
    const Json index = Json::array({pista("sd-1", "rock", "a", "en_tavik"), pista("j2", "Rock", "b", "en_cola"),
                                     pista("j3", "", "c", "procesando"), pista("j4", "Rock", "d", "listo"),
                                     pista("l5", "Jazz", "e", "subiendo"), pista("e6", "", "f", "error", "HTTP 413")});
    Setup s = open(index, Json::array({{{"c", "rock"}, {"n", "a"}}}));
    QVERIFY(s.view);
    s.status(kRobot);
    QTRY_COMPARE(s.view->filas().size(), 6);
    QCOMPARE(chipLabels(s.view), (QStringList{u"Todo*"_s, u"Jazz"_s, u"Rock"_s, u"rock"_s, u"Nueva carpeta"_s,
                                              u"Agregar mp3"_s}));
    QCOMPARE(s.view->filas(), (QStringList{u"a|rock|En Tavik"_s, u"b|Rock|En cola"_s, u"c||Convirtiendo…"_s,
                                           u"d|Rock|Esperando a Tavik"_s, u"e|Jazz|Subiendo…"_s,
                                           u"f||Error: HTTP 413"_s}));
    QTest::mouseClick(s.view->chip(u"Rock"_s), Qt::LeftButton);
    QCOMPARE(s.view->carpetaElegida(), std::optional<QString>(u"Rock"_s));
    QCOMPARE(chipLabels(s.view), (QStringList{u"Todo"_s, u"Jazz"_s, u"Rock*"_s, u"rock"_s, u"Nueva carpeta"_s,
                                              u"Agregar mp3"_s, u"Borrar carpeta"_s}));
    QCOMPARE(s.view->filas(), (QStringList{u"b|Rock|En cola"_s, u"d|Rock|Esperando a Tavik"_s}));
    // Choosing the chosen folder again keeps it.
    QTest::mouseClick(s.view->chip(u"Rock"_s), Qt::LeftButton);
    QCOMPARE(s.view->carpetaElegida(), std::optional<QString>(u"Rock"_s));
    QTest::mouseClick(s.view->chip(u"rock"_s), Qt::LeftButton);
    // The two folders that differ only in case keep their tracks apart: "rock" lists its single
    // track and none of the two in "Rock".
    QCOMPARE(s.view->filas(), QStringList{u"a|rock|En Tavik"_s});
    QTest::mouseClick(s.view->chip(u"Todo"_s), Qt::LeftButton);
    QCOMPARE(s.view->carpetaElegida(), std::nullopt);
    QCOMPARE(s.view->filas().size(), 6);
    // Every chip has a name for assistive technology and takes the keyboard focus.
    for (Chip *c : s.view->chips()) {
        QVERIFY(!c->accessibleName().isEmpty());
        QVERIFY(c->focusPolicy() & Qt::TabFocus);
    }
}

void TestDesktopMultimediaView::borrarCarpetaBackToTodoFirst()
{
    Setup s = open(Json::array({pista("j1", "Rock", "a", "listo"), pista("j2", "Rock", "b", "listo"),
                                pista("sd-3", "", "c", "en_tavik")}),
                   Json::array({{{"n", "c"}}}));
    QVERIFY(s.view);
    // Holding each removal's answer for 100 ms keeps the deletion unfinished long enough to see
    // the list with one track gone and the other still there.
    CannedAnswer slow = CannedAnswer::json({});
    slow.delayMs = 100;
    s.f->service.setAnswer("POST", u"/musica/sd/borrar"_s, slow);
    s.status(kRobot);
    QTRY_COMPARE(s.view->filas().size(), 3);
    // The chip clicked next exists only while a folder is chosen, so the choice has to come first.
    s.view->elegirCarpeta(u"Rock"_s);
    QTest::mouseClick(s.view->chip(u"Borrar carpeta"_s), Qt::LeftButton);
    // "Todo" at once, the folder's tracks leaving one by one.
    QCOMPARE(s.view->carpetaElegida(), std::nullopt);
    // "a" has already left the list while its request is still waiting for an answer, and "b" is
    // still shown. The rest follows through the event loop, so the checks after this one wait.
    QCOMPARE(s.view->filas(), (QStringList{u"b|Rock|Esperando a Tavik"_s, u"c||En Tavik"_s}));
    QTRY_COMPARE(s.view->filas(), QStringList{u"c||En Tavik"_s});
    QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/borrar"_s).size(), 2);
    // A folder known only through its tracks disappears with the last of them, so the "Rock" chip
    // is gone as well.
    QTRY_COMPARE(chipLabels(s.view), (QStringList{u"Todo*"_s, u"Nueva carpeta"_s, u"Agregar mp3"_s}));
}

void TestDesktopMultimediaView::overlayOnDragEnterAndLeave()
{
    Setup s = open(Json::array());
    QVERIFY(s.view);
    s.status(kRobot);
    // The drag is taken only when a robot is bound, so without this wait the enter below could
    // come too early and be refused.
    QTRY_COMPARE(s.view->service().device(), kRobot);
    QWidget *overlay = s.view->overlay();
    QVERIFY(!overlay->isVisible());
    // The overlay covers the page. With this attribute Qt delivers no mouse events to it or its
    // children.
    QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto mime = urls({writeFile(m_files.filePath(u"x.mp3"_s))});
    dragEnter(s.view, mime.get());
    QVERIFY(s.view->arrastrando());
    QVERIFY(overlay->isVisible());
    // An inset of 16 on each side: in the 960 by 720 view the overlay starts at (16, 16) and
    // measures 928 by 688.
    QCOMPARE(overlay->geometry(), s.view->rect().adjusted(16, 16, -16, -16));
    QDragLeaveEvent leave;
    QApplication::sendEvent(s.view, &leave);
    QVERIFY(!s.view->arrastrando());
    QVERIFY(!overlay->isVisible());
    // Entering and leaving is no drop: no track may have been added and nothing uploaded.
    QVERIFY(s.view->service().pistas().isEmpty());
    QCOMPARE(s.uploads(), 0);
    // A drag of web addresses only is not taken.
    auto web = urls({u"https://example.com/a.mp3"_s});
    dragEnter(s.view, web.get());
    QVERIFY(!s.view->arrastrando());
}

void TestDesktopMultimediaView::dropIntoChosenFolderThenAnswered()
{
    Setup s = open(Json::array());
    QVERIFY(s.view);
    s.status(kRobot);
    QTRY_COMPARE(s.view->service().device(), kRobot);
    // Makes an empty folder, so the chosen folder exists before any track is in it.
    s.view->service().nuevaCarpeta(u"Rock"_s);
    s.view->elegirCarpeta(u"Rock"_s);
    // The extension is in capitals, so the check also covers matching without regard to case. The
    // track is named after the file without its extension: "Mi canción".
    const QString file = writeFile(m_files.filePath(u"Mi canción.MP3"_s));
    const QString folder = m_files.filePath(u"Viaje"_s);
    writeFile(folder + u"/uno.ogg"_s);
    auto mime = urls({file, folder});
    drop(s.view, mime.get());
    QVERIFY(!s.view->arrastrando());
    // The dropped folder is listed first (off the GUI thread), then the batch goes up in order.
    QTRY_COMPARE(s.view->filas(), QStringList{u"Mi canción|Rock|Subiendo…"_s});
    // With "Rock" chosen, filas() lists just its track, and this track is still "Subiendo…" while
    // the delayed answer is pending. Once the answer arrives, the next check on filas() sees "En
    // cola".
    QTRY_COMPARE(s.uploads(), 1);
    QCOMPARE(s.f->service.requestsTo(kSubir).first().queryValue(u"carpeta"_s), u"Rock"_s);
    QTRY_COMPARE(s.view->filas(), QStringList{u"Mi canción|Rock|En cola"_s});
    // The dropped folder's file goes into a folder of its own name, whatever is chosen.
    QTRY_COMPARE(s.uploads(), 2);
    QCOMPARE(s.f->service.requestsTo(kSubir).last().queryValue(u"carpeta"_s), u"Viaje"_s);
    // Asked of the service and not of filas(), because the track in "Viaje" is not part of the
    // chosen folder's list.
    QTRY_COMPARE(s.view->service().pistas().last().estado, u"en_cola"_s);
    QVERIFY(s.view->chip(u"Viaje"_s));
}

void TestDesktopMultimediaView::dropOnlyLocalPaths()
{
    Setup s = open(Json::array());
    QVERIFY(s.view);
    s.status(kRobot);
    QTRY_COMPARE(s.view->service().device(), kRobot);
    const QString file = writeFile(m_files.filePath(u"local.wav"_s));
    auto mime = urls({u"https://example.com/remote.mp3"_s, file});
    drop(s.view, mime.get());
    // Checked without waiting: no folder was dropped, so nothing has to be walked on a worker and
    // the track is there when the drop returns. The web address is skipped without spoiling the
    // rest of the drop.
    QCOMPARE(s.view->service().pistas().size(), 1);
    QCOMPARE(s.view->service().pistas().first().nombre, u"local"_s);
}

// A pipe named like a song and a folder that links to "/", dropped together: the drop comes
// back at once (the pipe is never opened; the folder is walked on a worker, within its bounds),
// and a notice says the folder was too big to take whole. On code that blocks, the pipe's watch
// releases the open and the watchdog ends the walk of the whole disk as a failure.
void TestDesktopMultimediaView::dropPipeAndRootLinkWithoutBlocking()
{
    Setup s = open(Json::array());
    QVERIFY(s.view);
    s.status(kRobot);
    QTRY_COMPARE(s.view->service().device(), kRobot);
    QTemporaryDir dir;
    // A temporary directory of its own keeps the pipe and the link away from the files of the
    // other tests. The watch records whether anyone opened the pipe, which is checked at the end.
    tavik::testing::PipeReaderWatch pipe(dir.filePath(u"x.mp3"_s));
    QVERIFY(pipe.isValid());
    QVERIFY(QFile::link(u"/"_s, dir.filePath(u"todo"_s)));
    auto mime = urls({dir.filePath(u"x.mp3"_s), dir.filePath(u"todo"_s)});
    {
        // The inner block limits the watchdog to the drop itself; it is gone before the test
        // starts waiting for the notice.
        tavik::testing::Watchdog guard(std::chrono::seconds(60), "the drop");
        drop(s.view, mime.get());
    }
    // The notice comes from the worker's walk, which stops at the 3000 entries set in open().
    // Twenty seconds leave room for a slow disk.
    QTRY_VERIFY_WITH_TIMEOUT(Notice::current(s.view), 20000);
    QCOMPARE(Notice::current(s.view)->text(), u"«todo» es muy grande: subo solo parte de sus canciones."_s);
    QVERIFY(!pipe.opened());
    for (const PistaSd &p : s.view->service().pistas())
        QVERIFY(p.nombre != u"x"_s);
    QCOMPARE(MultimediaFormat::avisoRecorte({u"a"_s, u"b"_s}),
             u"Esas carpetas son muy grandes: subo solo parte de sus canciones."_s);
}

void TestDesktopMultimediaView::chooserIntoChosenFolder()
{
    Setup s = open(Json::array());
    QVERIFY(s.view);
    s.status(kRobot);
    QTRY_COMPARE(s.view->service().device(), kRobot);
    s.view->service().nuevaCarpeta(u"Calma"_s);
    s.view->elegirCarpeta(u"Calma"_s);
    QTest::mouseClick(s.view->chip(u"Agregar mp3"_s), Qt::LeftButton);
    QFileDialog *dialog = s.view->selector();
    QVERIFY(dialog);
    // The chooser must not block: the click returned with the dialog still open, and the page
    // behind it stays usable.
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(dialog->nameFilters(), QStringList{MultimediaFormat::filtroAudio()});
    const QString a = writeFile(m_files.filePath(u"A.FLAC"_s));
    const QString b = writeFile(m_files.filePath(u"b.txt"_s));
    // Emitting the signal by hand plays the part of the user's choice. "b.txt" goes in too because
    // the name filter is no guarantee: the view has to pass over files that are not audio, and of
    // the two only "A" becomes a track.
    Q_EMIT dialog->filesSelected({a, b});
    dialog->close();
    QCOMPARE(s.view->filas(), QStringList{u"A|Calma|Subiendo…"_s});
    QTRY_COMPARE(s.uploads(), 1);
}

void TestDesktopMultimediaView::newFolderDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QStringList>("chips");
    // The chips as they are before a folder is added; the blank name has to leave them like this.
    const QStringList none{u"Todo*"_s, u"Nueva carpeta"_s, u"Agregar mp3"_s};
    // Blanks around the name are cut off, so "  Fiesta " becomes "Fiesta". The new folder is also
    // chosen at once, which is what brings "Borrar carpeta" along.
    QTest::newRow("crear") << u"  Fiesta "_s << false
                           << QStringList{u"Todo"_s, u"Fiesta*"_s, u"Nueva carpeta"_s, u"Agregar mp3"_s, u"Borrar carpeta"_s};
    QTest::newRow("enter") << u"Calma"_s << true
                           << QStringList{u"Todo"_s, u"Calma*"_s, u"Nueva carpeta"_s, u"Agregar mp3"_s, u"Borrar carpeta"_s};
    QTest::newRow("blank") << u"   "_s << false << none;
}

void TestDesktopMultimediaView::newFolderDialog()
{
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(QStringList, chips);
    Setup s = open(Json::array());
    QVERIFY(s.view);
    s.status(kRobot);
    QTRY_COMPARE(s.view->service().device(), kRobot);
    QTest::mouseClick(s.view->chip(u"Nueva carpeta"_s), Qt::LeftButton);
    auto *dialog = s.window->findChild<NuevaCarpetaDialog *>();
    QVERIFY(dialog);
    // Either the field has taken the focus, or no widget in the application has it because the
    // window is not active. The keys below are sent to the field itself, so they reach it in both
    // cases.
    QTRY_VERIFY(dialog->field()->hasFocus() || !QApplication::focusWidget());
    QTest::keyClicks(dialog->field(), typed);
    if (enter)
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    else
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    QCOMPARE(chipLabels(s.view), chips);
}

void TestDesktopMultimediaView::focusStaysWhereItWas_data()
{
    // `change` names what happens to the page and `onAChip` the control that holds the focus
    // meanwhile: the "Rock" chip, or otherwise the "Quitar" button of track "c".
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("onAChip");
    QTest::newRow("status push, row button") << u"status"_s << false;
    QTest::newRow("upload, row button") << u"upload"_s << false;
    QTest::newRow("new folder, row button") << u"folder"_s << false;
    QTest::newRow("new folder, folder chip") << u"folder"_s << true;
    QTest::newRow("upload, folder chip") << u"upload"_s << true;
}

// Whatever changes on the page, the keyboard focus stays on the control the owner was on (and
// never jumps to "Todo").
void TestDesktopMultimediaView::focusStaysWhereItWas()
{
    QFETCH(QString, change);
    QFETCH(bool, onAChip);
    const Json index = Json::array({pista("sd-1", "Rock", "a", "en_tavik"), pista("j3", "", "c", "procesando"),
                                     pista("j4", "Rock", "d", "listo")});
    Setup s = open(index, Json::array({{{"c", "Rock"}, {"n", "a"}}}));
    QVERIFY(s.view);
    s.status(kRobot);
    QTRY_COMPARE(s.view->filas().size(), 3);
    // The first load has to be on its way before the focus is placed, so that what the test
    // watches is its own change and not the initial filling of the list.
    QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/lista"_s).size(), 1);
    // A widget can hold the keyboard focus only in an active window, so the window is first waited
    // for and then activated.
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    s.window->activateWindow();
    QWidget *target = nullptr;
    if (onAChip) {
        target = s.view->chip(u"Rock"_s);
    } else {
        // The "Quitar" buttons share one object name, so the right one is found by its accessible
        // name, which carries the track's.
        for (QWidget *b : s.view->bodyWidget()->findChildren<QWidget *>(u"pistaBorrar"_s))
            if (b->accessibleName() == u"Quitar c"_s)
                target = b;
    }
    QVERIFY(target);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());

    if (change == u"status"_s) {
        s.status(kRobot);
        s.status(kRobot);
        QCoreApplication::processEvents();
    } else if (change == u"upload"_s) {
        auto mime = urls({writeFile(m_files.filePath(u"nueva.mp3"_s))});
        drop(s.view, mime.get());
        QTRY_COMPARE(s.view->filas().size(), 4);
        // A new track goes to the end of the list. Waiting until it is "En cola" takes in both
        // changes of the row, its arrival and the new state after the answer.
        QTRY_COMPARE(s.view->filas().last(), u"nueva||En cola"_s);
    } else {
        s.view->service().nuevaCarpeta(u"Jazz"_s);
        QTRY_VERIFY(s.view->chip(u"Jazz"_s));
    }
    // processEvents() does not carry out deleteLater(), so the deferred deletions are delivered
    // here. A control that was replaced is then really gone, and a focus it had held shows up as
    // lost.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    if (onAChip) {
        // A chip is compared by its label, since the row of chips may be built anew when a folder
        // arrives. For a track's button the test is stricter and asks for the very same widget.
        auto *chip = qobject_cast<Chip *>(focus);
        QVERIFY(chip);
        QCOMPARE(chip->label(), u"Rock"_s);
    } else {
        QCOMPARE(focus->accessibleName(), u"Quitar c"_s);
        QCOMPARE(focus, target);
    }
}

// Tab goes through the page as it is seen: the chips in order, then each track's "Quitar";
// Shift+Tab comes back the same way.
void TestDesktopMultimediaView::tabWalksChipsThenTracks()
{
    const Json index = Json::array({pista("sd-1", "Rock", "a", "en_tavik"), pista("sd-2", "", "b", "en_tavik"),
                                     pista("sd-3", "Jazz", "c", "en_tavik")});
    Setup s = open(index, Json::array({{{"c", "Rock"}, {"n", "a"}}, {{"n", "b"}}, {{"c", "Jazz"}, {"n", "c"}}}));
    QVERIFY(s.view);
    s.status(kRobot);
    QTRY_COMPARE(s.view->filas().size(), 3);
    QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/lista"_s).size(), 1);
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QCoreApplication::processEvents();
    s.window->activateWindow();
    Chip *todo = s.view->chip(u"Todo"_s);
    todo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(todo->hasFocus());
    // No folder is chosen, so "Borrar carpeta" is not in the round. The folders stand in chip
    // order, while the tracks keep the order of the saved index.
    const QStringList orden{u"Todo"_s, u"Jazz"_s, u"Rock"_s, u"Nueva carpeta"_s, u"Agregar mp3"_s,
                            u"Quitar a"_s, u"Quitar b"_s, u"Quitar c"_s};
    for (int i = 1; i < orden.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->accessibleName(), orden.at(i));
    }
    for (int i = orden.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->accessibleName(), orden.at(i));
    }
}

void TestDesktopMultimediaView::changedTrackKeepsItsRow_data()
{
    // The job list that the second read of the states returns, as JSON text. Before it the job is
    // queued in every row of this table.
    QTest::addColumn<QByteArray>("trabajos");
    QTest::addColumn<QString>("fila");
    QTest::addColumn<ColorRole>("color");
    QTest::addColumn<int>("borrados");  // requests a removal of the updated track sends
    QTest::newRow("converting") << QByteArray(R"([{"id": "j3", "estado": "procesando"}])")
                                << u"c|Rock|Convirtiendo…"_s << ColorRole::Warning << 1;
    // A failed track is not on the robot's side any more, so removing it takes it off the list
    // without a request, hence 0.
    QTest::newRow("failed") << QByteArray(R"([{"id": "j3", "estado": "error", "msg": "Formato raro"}])")
                            << u"c|Rock|Error: Formato raro"_s << ColorRole::Error << 0;
    // The job is missing from a list that was read successfully, which the view takes as finished:
    // the track shows "En Tavik", and removing it sends a request again.
    QTest::newRow("job gone: on the card") << QByteArray("[]") << u"c|Rock|En Tavik"_s << ColorRole::Success << 1;
}

// A track whose state changes keeps its row: the same card shows the new state in its colour,
// the keyboard focus stays on its "Quitar", and "Quitar" then removes the track as it is now.
void TestDesktopMultimediaView::changedTrackKeepsItsRow()
{
    QFETCH(QByteArray, trabajos);
    QFETCH(QString, fila);
    QFETCH(ColorRole, color);
    QFETCH(int, borrados);
    const Json index = Json::array({pista("sd-1", "Rock", "a", "en_tavik"), pista("j3", "Rock", "c", "en_cola"),
                                     pista("sd-4", "", "d", "en_tavik")});
    Setup s = open(index, Json::array({{{"c", "Rock"}, {"n", "a"}}, {{"n", "d"}}}));
    QVERIFY(s.view);
    // The poll that binding starts finds the job still queued.
    s.f->service.setJson("GET", u"/musica/sd/estado"_s, {{"trabajos", Json::array({{{"id", "j3"}, {"estado", "en_cola"}}})}});
    // Made before the status is emitted, because binding starts a read at once and its signal
    // would otherwise be missed.
    QSignalSpy leido(&s.view->service(), &MusicaSdService::estadoLeido);
    s.status(kRobot);
    QTRY_COMPARE(leido.size(), 1);
    QTRY_COMPARE(s.view->filas(), (QStringList{u"a|Rock|En Tavik"_s, u"c|Rock|En cola"_s, u"d||En Tavik"_s}));
    QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/lista"_s).size(), 1);
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    s.window->activateWindow();
    QCoreApplication::processEvents();
    QWidget *row = s.view->fila(1);
    QVERIFY(row);
    QCOMPARE(textoDeFila(row), u"c|Rock|En cola"_s);
    QWidget *quitar = row->findChild<QWidget *>(u"pistaBorrar"_s);
    QVERIFY(quitar);
    quitar->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(quitar->hasFocus());
    // The row widgets alive now, as pointers. Comparing this list after the refresh shows that no
    // row was rebuilt, which equal texts alone could not show.
    const QList<QWidget *> antes = s.view->filasVivas();

    s.f->service.setJson("GET", u"/musica/sd/estado"_s, {{"trabajos", Json::parse(trabajos.toStdString())}});
    // The timed poll is an hour away, so the second read is asked for by hand.
    s.view->service().refrescar();
    QTRY_COMPARE(leido.size(), 2);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(s.view->filas().at(1), fila);
    QCOMPARE(s.view->filasVivas(), antes);
    QCOMPARE(s.view->fila(1), row);
    QCOMPARE(textoDeFila(row), fila);
    QCOMPARE(row->findChild<StyledLabel *>(u"pistaEstado"_s)->color(), tavik::color(color));
    QCOMPARE(QApplication::focusWidget(), quitar);
    QCOMPARE(quitar->accessibleName(), u"Quitar c"_s);

    // Space presses the focused button, so the removal goes through the same control that lived
    // through the state change. It has to act on the updated track: the number of requests
    // expected depends on its new state.
    QTest::keyClick(quitar, Qt::Key_Space);
    QCOMPARE(s.view->filas(), (QStringList{u"a|Rock|En Tavik"_s, u"d||En Tavik"_s}));
    QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/borrar"_s).size(), borrados);
    // The check above passes at once when 0 requests are expected. These 50 ms give an unwanted
    // request time to arrive before the count is taken again.
    QTest::qWait(50);
    QCOMPARE(s.f->service.requestsTo(u"/musica/sd/borrar"_s).size(), borrados);
    if (borrados > 0)
        QCOMPARE(s.f->service.requestsTo(u"/musica/sd/borrar"_s).first().queryValue(u"nombre"_s), u"c"_s);
    // The focus went to the "Quitar" of the track now in its place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->accessibleName(), u"Quitar d"_s);
}

// A library of ten thousand songs makes as many row widgets as one of two hundred (the rows in
// sight and a screen around them); the rows shown are the first tracks, in order, with the texts
// of their cards, one under the other 8 apart; scrolled to the end, the last track is there.
void TestDesktopMultimediaView::manyTracksFewWidgets()
{
    // One widget count for each library size, compared after the loop.
    QList<int> widgets;
    for (int n : {200, 10000}) {
        const Biblioteca b = biblioteca(n);
        // Created inside the loop, so the view of 200 tracks is destroyed before the one of 10000
        // is built and both are counted from a fresh start.
        Setup s = open(b.index, b.card);
        QVERIFY(s.view);
        QElapsedTimer reloj;
        reloj.start();
        s.status(kRobot);
        QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/lista"_s).size(), 1);
        QTRY_COMPARE(s.view->filas().size(), n);
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        QCoreApplication::processEvents();
        qInfo().noquote() << n << "tracks shown in" << reloj.elapsed() << "ms";  // a figure, never a check
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(s.view->filas(), b.filas);
        const QList<QWidget *> vivas = s.view->filasVivas();
        QVERIFY(!vivas.isEmpty());
        // The bound is the same for both sizes: it depends on the height of the window and not on
        // the length of the list.
        QVERIFY2(vivas.size() < 60, qPrintable(QString::number(vivas.size())));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(textoDeFila(vivas.at(i)), b.filas.at(i));
            QCOMPARE(vivas.at(i)->accessibleName(), b.filas.at(i).section(u'|', 0, 0));
            if (i > 0)
                QCOMPARE(vivas.at(i)->geometry().top(), vivas.at(i - 1)->geometry().bottom() + 1 + 8);
        }
        // Counted once the list has settled: the rows below the shown part come a moment later.
        int antes = -1;
        int ahora = int(s.view->findChildren<QWidget *>().size());
        // Counts again every 300 ms until two counts in a row agree. The deferred deletions are
        // delivered before each count, so widgets on their way out are not included.
        while (ahora != antes) {
            antes = ahora;
            QTest::qWait(300);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ahora = int(s.view->findChildren<QWidget *>().size());
        }
        widgets << ahora;

        auto *scroll = s.view->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // Jumps straight to the end without passing the tracks between. The rows there are built
        // and the old ones released in the steps that follow, so both kinds of events are run
        // before looking.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QWidget *> alFinal = s.view->filasVivas();
        QVERIFY(alFinal.size() < 60);
        QCOMPARE(textoDeFila(alFinal.last()), b.filas.last());
        // The row's position is translated into the viewport's coordinates; the check then asks
        // that the whole card is in sight, not just part of it.
        const QRect enVista(alFinal.last()->mapTo(scroll->viewport(), QPoint(0, 0)), alFinal.last()->size());
        QVERIFY(scroll->viewport()->rect().contains(enVista));
    }
    // Equal counts for 200 and for 10000 tracks: nothing in the view makes one widget per track.
    QCOMPARE(widgets.at(1), widgets.at(0));
}

void TestDesktopMultimediaView::manyFoldersFewChips_data()
{
    QTest::addColumn<int>("ancho");
    QTest::newRow("wide") << 960;
    QTest::newRow("narrow") << 460;
}

// Five thousand folders: only the lines of chips near sight exist, and they wrap as one flow
// (each chip as wide as it asks, 8 apart, a chip that does not fit starting the next line, lines
// 8 apart, in order). The last folder's chip can be had and chosen; the focus on a chip stays on
// it when the window's width makes other lines.
void TestDesktopMultimediaView::manyFoldersFewChips()
{
    QFETCH(int, ancho);
    const int n = 5000;
    QStringList carpetas;
    // Written from 4999 down to 0, so the view has to sort them. Four digits make the order by
    // code point follow the numbers: 7 gives "Carpeta 0007" and 9 gives "Carpeta 0009 de viaje".
    // The longer names, one in three, give the chips different widths.
    for (int i = n - 1; i >= 0; --i)
        carpetas << u"Carpeta %1"_s.arg(i, 4, 10, QLatin1Char('0')) + (i % 3 == 0 ? u" de viaje"_s : QString());
    Setup s = open(Json::array(), Json::array(), QSize(ancho, 720));
    QVERIFY(s.view);
    // Has to be stored before the status arrives, since binding reads the folders saved for this
    // robot. No track is needed for a folder to have its chip.
    s.f->prefs->setStringList(MusicaSdService::kClaveCarpetas + u"-"_s + kRobot, carpetas);
    s.status(kRobot);
    QTRY_COMPARE(s.view->service().carpetas().size(), n);
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList etiquetas{u"Todo"_s};
    etiquetas << MultimediaFormat::ordenChips(carpetas) << u"Nueva carpeta"_s << u"Agregar mp3"_s;
    auto *lista = s.view->findChild<LazyRows *>(u"multimediaChips"_s);
    QVERIFY(lista);

    // Checks the lines that exist at the moment, wherever the page is scrolled. A failed QVERIFY
    // in here leaves just the lambda, so the test looks at currentTestFailed() after the first
    // call before it goes on.
    auto revisar = [&]() {
        const QList<QWidget *> lineas = lista->builtRows();
        QVERIFY(!lineas.isEmpty());
        QVERIFY2(lista->findChildren<Chip *>().size() < 500, qPrintable(QString::number(lista->findChildren<Chip *>().size())));
        QStringList vistas;
        for (int l = 0; l < lineas.size(); ++l) {
            QWidget *linea = lineas.at(l);
            QCOMPARE(linea->width(), lista->width());
            const QList<Chip *> enLinea = linea->findChildren<Chip *>(Qt::FindDirectChildrenOnly);
            QVERIFY(!enLinea.isEmpty());
            int x = 0;
            for (Chip *c : enLinea) {
                // Chips 60 and 90 wide would start at 0 and 68, and the next one at 166. A chip
                // that asks for more than the whole line is cut to the line's width.
                QCOMPARE(c->geometry(), QRect(x, 0, std::min(c->sizeHint().width(), linea->width()), 32));
                x += c->width() + 8;
                vistas << c->label();
            }
            QVERIFY(enLinea.size() == 1 || enLinea.last()->geometry().right() < linea->width());
            if (l > 0) {
                QCOMPARE(linea->geometry().top(), lineas.at(l - 1)->geometry().bottom() + 1 + 8);
                // The first chip here did not fit after the last one of the line above.
                const Chip *antes = lineas.at(l - 1)->findChildren<Chip *>(Qt::FindDirectChildrenOnly).last();
                QVERIFY(antes->geometry().right() + 1 + 8 + enLinea.first()->width() > linea->width());
            }
        }
        // The lines built may begin anywhere in the flow. The first label seen gives the place,
        // and from there on the labels must follow the full list without a gap or a repeat.
        const qsizetype desde = etiquetas.indexOf(vistas.first());
        QVERIFY(desde >= 0);
        QCOMPARE(vistas, etiquetas.mid(desde, vistas.size()));
    };
    revisar();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(s.view->chips().first()->label(), u"Todo"_s);

    // The last folder, far below: its chip is made, and choosing it selects it.
    Chip *ultima = s.view->chip(etiquetas.at(n));
    QVERIFY(ultima);
    QCOMPARE(ultima->label(), etiquetas.at(n));
    ultima->click();
    QCOMPARE(s.view->carpetaElegida(), std::optional<QString>(etiquetas.at(n)));
    // The chips are asked for again by label after the choice instead of using `ultima`, because
    // the flow changes when "Borrar carpeta" joins it and its lines may be built anew.
    QVERIFY(s.view->chip(etiquetas.at(n))->isSelected());
    QVERIFY(!s.view->chip(u"Todo"_s)->isSelected());
    QVERIFY(s.view->chip(u"Borrar carpeta"_s));

    // Another width: other lines, the focus still on "Todo".
    s.window->activateWindow();
    Chip *todo = s.view->chip(u"Todo"_s);
    todo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(todo->hasFocus());
    s.window->resize(ancho + 173, 720);
    QTRY_COMPARE(lista->width(), s.view->bodyWidget()->width());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *foco = qobject_cast<Chip *>(QApplication::focusWidget());
    QVERIFY(foco);
    QCOMPARE(foco->label(), u"Todo"_s);
    // A folder is still chosen from the step above, so the full list now ends with the chip to
    // delete it.
    etiquetas << u"Borrar carpeta"_s;
    auto *scroll = s.view->findChild<QScrollArea *>();
    scroll->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    revisar();
}

void TestDesktopMultimediaView::longListReachesItsEnd_data()
{
    QTest::addColumn<QString>("orden");
    // Which tracks have a folder (their cards have a second line): the rows out of sight take
    // the height of their kind before they are ever made.
    QTest::newRow("alternating") << u"alternas"_s;
    QTest::newRow("folders, then none") << u"carpetasAntes"_s;
    QTest::newRow("none, then folders") << u"sueltasAntes"_s;
}

// Ten thousand songs, the cards of the two kinds grouped in any order: the list spans its whole
// length from the start, a few dozen rows exist at the top and at the end, they sit 8 apart in
// list order, and scrolled to the end the last song's card is wholly in view, 8 over the list's end.
void TestDesktopMultimediaView::longListReachesItsEnd()
{
    QFETCH(QString, orden);
    const int n = 10000;
    Json index = Json::array();
    Json card = Json::array();
    QStringList filas;
    for (int i = 0; i < n; ++i) {
        // In "alternas" the even tracks have a folder. In "carpetasAntes" the first 60 do and the
        // rest do not; in "sueltasAntes" it is the reverse: for i = 10 the comparison is false ==
        // true, no folder, and for i = 60 it is false == false, a folder. Cards of one height then
        // stand for a long list of the other.
        const bool conCarpeta = orden == u"alternas"_s ? i % 2 == 0 : (orden == u"carpetasAntes"_s) == (i < 60);
        const std::string carpeta = conCarpeta ? "Rock " + std::to_string(i % 7) : std::string();
        const std::string nombre = "Tema " + std::to_string(i);
        index.push_back({{"id", "sd-" + std::to_string(i)}, {"c", carpeta}, {"n", nombre}, {"e", "en_tavik"}, {"m", ""}});
        card.push_back({{"c", carpeta}, {"n", nombre}});
        filas << QString::fromStdString(nombre + "|" + carpeta + "|En Tavik");
    }
    Setup s = open(index, card);
    QVERIFY(s.view);
    s.status(kRobot);
    QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/lista"_s).size(), 1);
    QTRY_COMPARE(s.view->filas().size(), n);
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *scroll = s.view->findChild<QScrollArea *>();
    auto *lista = s.view->findChild<LazyRows *>(u"multimediaPistas"_s);
    QVERIFY(scroll && lista);
    // Taken while nearly all rows exist just as reserved space. Comparing it with the height after
    // scrolling to the end shows whether the space kept for each kind was right.
    const int alto = lista->height();

    auto revisar = [&](bool alFinal) {
        const QList<QWidget *> vivas = s.view->filasVivas();
        QVERIFY(!vivas.isEmpty());
        QVERIFY2(vivas.size() <= 100, qPrintable(QString::number(vivas.size())));
        // The names carry the track's number, so the first row's text has one place in the list,
        // and the rows after it are compared from there.
        const int primera = int(filas.indexOf(textoDeFila(vivas.first())));
        QVERIFY(primera >= 0);
        for (int k = 0; k < vivas.size(); ++k) {
            QCOMPARE(textoDeFila(vivas.at(k)), filas.at(primera + k));
            // The row must have the height its contents ask for, neither stretched nor squeezed
            // into the space that was reserved for it.
            QCOMPARE(vivas.at(k)->height(), vivas.at(k)->sizeHint().height());
            if (k > 0)
                QCOMPARE(vivas.at(k)->geometry().top(), vivas.at(k - 1)->geometry().bottom() + 1 + 8);
        }
        if (alFinal) {
            QCOMPARE(textoDeFila(vivas.last()), filas.last());
            // The list keeps the same 8 pixels below its last card as between two cards.
            QCOMPARE(vivas.last()->geometry().bottom() + 1 + 8, lista->height());
            const QRect enVista(vivas.last()->mapTo(scroll->viewport(), QPoint(0, 0)), vivas.last()->size());
            QVERIFY(scroll->viewport()->rect().contains(enVista));
        } else {
            QCOMPARE(primera, 0);
        }
    };
    revisar(false);
    if (QTest::currentTestFailed())
        return;
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    revisar(true);
    if (QTest::currentTestFailed())
        return;
    // The rows out of sight had the height their cards have once made: nothing moved.
    QCOMPARE(lista->height(), alto);
}

// Tab walks the "Quitar" buttons of the tracks in order, far past the first screen (the page
// scrolls to each and the next rows come into being); an unchanged refresh leaves the focus and
// the scroll where they were; removing the focused track hands the focus to the next one.
void TestDesktopMultimediaView::manyTracksByKeyboard()
{
    const int n = 2000;
    const Biblioteca b = biblioteca(n);
    Setup s = open(b.index, b.card);
    QVERIFY(s.view);
    s.status(kRobot);
    QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/lista"_s).size(), 1);
    QTRY_COMPARE(s.view->filas().size(), n);
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QCoreApplication::processEvents();  // the page lays out the list's new length
    s.window->activateWindow();
    // Starts on the first track's button and not on a chip, so step i of the walk lands on track
    // i.
    QWidget *primero = s.view->fila(0)->findChild<QWidget *>(u"pistaBorrar"_s);
    QVERIFY(primero);
    primero->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(primero->hasFocus());
    const int pasos = 40;
    for (int i = 1; i <= pasos; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *foco = QApplication::focusWidget();
        QVERIFY(foco);
        // The message names the step, the class and the names of the widget reached, which is what
        // one needs to see where the walk went astray.
        QVERIFY2(foco->accessibleName() == u"Quitar "_s + b.filas.at(i).section(u'|', 0, 0),
                 qPrintable(QString::number(i) + u" "_s + QString::fromLatin1(foco->metaObject()->className()) + u" "_s
                            + foco->objectName() + u" "_s + foco->accessibleName()));
    }
    QVERIFY(s.view->filasVivas().size() < 60);
    // Going back one step puts the focus on track 39, where the rest of the test continues. It
    // also shows that the row above is still there to receive it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->accessibleName(), u"Quitar "_s + b.filas.at(pasos - 1).section(u'|', 0, 0));

    // The same list again changes nothing.
    auto *scroll = s.view->findChild<QScrollArea *>();
    const int valor = scroll->verticalScrollBar()->value();
    // Forty tracks down is beyond the first screen, so the page must have scrolled along with the
    // focus. A value of 0 would leave the check on the kept scroll position below without meaning.
    QVERIFY(valor > 0);
    QWidget *foco = QApplication::focusWidget();
    const QList<QWidget *> antes = s.view->filasVivas();
    s.view->service().traerLista();
    QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/lista"_s).size(), 2);
    // The request has been counted but its answer may still be on the way, so it gets 50 ms to
    // reach the view before anything is compared.
    QTest::qWait(50);
    QCOMPARE(QApplication::focusWidget(), foco);
    QCOMPARE(scroll->verticalScrollBar()->value(), valor);
    QCOMPARE(s.view->filasVivas(), antes);

    // A failed track (no request): removed at once; the focus goes to the row now in its place.
    const int fallida = 39;  // every fifth track failed: 4, 9, ..., 39
    QVERIFY(b.filas.at(fallida).endsWith(u"Error: HTTP 413"_s));
    // One step forward and one back: this confirms that track 40 is the neighbour and leaves the
    // focus on the failed track 39, which Space then removes. Afterwards the focus must be on
    // "Quitar" of track 40, now in position 39.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->accessibleName(), u"Quitar "_s + b.filas.at(fallida + 1).section(u'|', 0, 0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE(s.view->filas().size(), n - 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->accessibleName(), u"Quitar "_s + b.filas.at(fallida + 1).section(u'|', 0, 0));
}

void TestDesktopMultimediaView::failedFirstLoad_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Two ways for the load to fail: here the body is valid JSON and the status says error. In the
    // next row the status is fine but the closing brace is missing, so the body cannot be parsed.
    QTest::newRow("service error") << 500 << QByteArray("{}");
    QTest::newRow("unreadable answer") << 200 << QByteArray("{\"pistas\": 7");
}

// When the card's list cannot be read and no track was ever known, the view says so and offers
// "Actualizar" instead of the empty drop area; "Actualizar" asks again and shows what comes. Once
// tracks were shown, a later failure leaves them on screen.
void TestDesktopMultimediaView::failedFirstLoad()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Setup s = open(Json::array());
    QVERIFY(s.view);
    // Replaces the working answer that open() set up. It must be in place before the status,
    // because binding sends the request.
    s.f->service.setAnswer("GET", u"/musica/sd/lista"_s, CannedAnswer::text(body, status));
    s.status(kRobot);
    QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/lista"_s).size(), 1);
    QTRY_VERIFY(s.view->botonActualizar());
    // The empty drop area would claim that there is no music, which is not known after a failed
    // read, so the two panels must not appear together.
    QVERIFY(!s.view->bodyWidget()->findChild<QWidget *>(u"multimediaVacio"_s));
    auto *fallo = s.view->bodyWidget()->findChild<QWidget *>(u"multimediaFallo"_s);
    QVERIFY(fallo);
    QTRY_VERIFY(fallo->isVisibleTo(s.view));
    QStringList textos;
    for (auto *l : fallo->findChildren<StyledLabel *>())
        textos << l->text();
    QCOMPARE(textos, QStringList{u"No se pudo leer la música de la tarjeta."_s});
    QCOMPARE(s.view->botonActualizar()->accessibleName(), u"Actualizar"_s);
    QVERIFY(s.view->botonActualizar()->focusPolicy() & Qt::TabFocus);

    // The good answer has to be there before the click, since the button sends a new request. The
    // track comes from the card alone, as the saved index is empty.
    s.f->service.setJson("GET", u"/musica/sd/lista"_s, {{"pistas", Json::array({{{"c", "Rock"}, {"n", "uno"}}})}});
    s.view->botonActualizar()->click();
    QTRY_COMPARE(s.view->filas(), QStringList{u"uno|Rock|En Tavik"_s});
    QVERIFY(!s.view->botonActualizar());

    // Later failures keep what was shown.
    s.f->service.setAnswer("GET", u"/musica/sd/lista"_s, CannedAnswer::text(body, status));
    s.view->service().traerLista();
    // Third request in all: the failed load, the one from the button and this one.
    QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/lista"_s).size(), 3);
    // The service does report the failure; the view holds back the panel because it has tracks to
    // show.
    QTRY_VERIFY(s.view->service().listaFallida());
    QCOMPARE(s.view->filas(), QStringList{u"uno|Rock|En Tavik"_s});
    QVERIFY(!s.view->botonActualizar());
}

// Renders the view in its main states and saves each as a PNG. The pictures are not compared with
// anything: the test fails if a state cannot be reached or an image cannot be written.
void TestDesktopMultimediaView::gallery()
{
    const QString dir = galleryDir();
    // Runs the pending events first, so that layout changes and queued updates have been applied
    // before the window is drawn into the image.
    auto save = [&](QWidget *w, const QString &name) {
        QCoreApplication::processEvents();
        QVERIFY2(w->grab().toImage().save(QDir(dir).filePath(name + u".png"_s)), qPrintable(name));
    };
    {
        Setup s = open(Json::array());
        QVERIFY(s.view);
        // Taken before the status on purpose: once a robot is bound, the card for the missing one
        // is no longer shown in this Setup.
        save(s.window.get(), u"multimedia_no_robot"_s);
        s.status(kRobot);
        QTRY_COMPARE(s.view->service().device(), kRobot);
        QTRY_COMPARE(s.f->service.requestsTo(u"/musica/sd/lista"_s).size(), 1);
        save(s.window.get(), u"multimedia_empty"_s);
        auto mime = urls({writeFile(m_files.filePath(u"x.mp3"_s))});
        dragEnter(s.view, mime.get());
        save(s.window.get(), u"multimedia_drag_overlay"_s);
        // Ends the drag so that the overlay does not cover the dialog in the next picture.
        QDragLeaveEvent leave;
        QApplication::sendEvent(s.view, &leave);
        s.view->nuevaCarpeta();
        QTest::keyClicks(s.window->findChild<NuevaCarpetaDialog *>()->field(), u"Para correr"_s);
        save(s.window.get(), u"multimedia_new_folder"_s);
    }
    {
        // The card's list could not be read and nothing was ever known.
        Setup s = open(Json::array());
        QVERIFY(s.view);
        s.f->service.setAnswer("GET", u"/musica/sd/lista"_s, CannedAnswer::json({}, 500));
        s.status(kRobot);
        QTRY_VERIFY(s.view->botonActualizar() && s.view->botonActualizar()->isVisible());
        save(s.window.get(), u"multimedia_failed"_s);
    }
    // Together the tracks cover the known states, with a name too long for one line and a long
    // error text beside a short one, to show how the cards cope at both widths.
    const Json index = Json::array({
        pista("sd-1", "Rock", "Bohemian Rhapsody", "en_tavik"),
        pista("j2", "Rock", "Una canción con un nombre larguísimo que no cabe en una sola línea de la fila", "en_cola"),
        pista("j3", "", "Despacito", "procesando"), pista("j4", "Para dormir", "Clair de lune", "listo"),
        pista("local-5", "Jazz", "So What", "subiendo"),
        pista("e6", "", "Grabación de voz", "error", "Formato no soportado por el conversor del servicio"),
        pista("e7", "", "Archivo enorme", "error", "HTTP 413")});
    // The wide and the narrow window each get their own Setup, built from the same index. The 600
    // below merely tells 1100 from 460 to pick the file names.
    for (const QSize size : {QSize(1100, 820), QSize(460, 820)}) {
        Setup s = open(index, Json::array({{{"c", "Rock"}, {"n", "Bohemian Rhapsody"}}}), size);
        QVERIFY(s.view);
        s.status(kRobot);
        QTRY_COMPARE(s.view->filas().size(), 7);
        const bool wide = size.width() > 600;
        save(s.window.get(), wide ? u"multimedia_list_wide"_s : u"multimedia_list_narrow"_s);
        // A dropped folder too big to walk whole.
        Q_EMIT s.view->service().recortado({u"Descargas"_s});
        // Waits until the notice is really showing; it may exist earlier, and the picture would
        // then miss it.
        QTRY_VERIFY(Notice::current(s.view) && Notice::current(s.view)->isShowing());
        save(s.window.get(), wide ? u"multimedia_cut_notice_wide"_s : u"multimedia_cut_notice_narrow"_s);
        // Removed before the next pictures, which are about the chosen folder.
        Notice::current(s.view)->dismiss();
        if (wide) {
            s.view->elegirCarpeta(u"Rock"_s);
            save(s.window.get(), u"multimedia_folder_chosen"_s);
            auto mime = urls({writeFile(m_files.filePath(u"y.mp3"_s))});
            dragEnter(s.view, mime.get());
            save(s.window.get(), u"multimedia_drag_into_folder"_s);
        }
    }
}

// QApplication comes first, because widgets, theme and fonts need it, and being declared first it
// also outlives the test object. qExec() returns 0 when all tests pass, which becomes the exit
// code of the program.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDesktopMultimediaView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_multimedia_view.moc"
