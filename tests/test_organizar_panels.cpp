// The tidy-up panels and the delete-choice panel, offscreen: batching and timing as tables, one
// frame of the flight, the texts, undo and confirm over a real organiser on a temporary HOME,
// deleting through the controller over the fake service; then every state rendered to PNG under
// <build>/gallery/organizer for review.

#include "app_context.h"
#include "platform/sonido.h"
#include "screens/panels/confirmar_orden_panel.h"
#include "screens/panels/organizar_panel.h"
#include "screens/panels/organizar_vista.h"
#include "screens/panels/panel_borrar.h"
#include "services/controller/tavik_controller.h"
#include "services/organizer/pc_organizer.h"
#include "services/panels/panel_controller.h"
#include "theme/tavik_theme.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"
#include "tests/support/test_env.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/notice.h"
#include "widgets/tavik_check_box.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <utime.h>

#include <algorithm>

using namespace tavik;
using namespace Qt::Literals::StringLiterals;
using tavik::testing::CannedAnswer;
using tavik::testing::TestEnv;
namespace ov = tavik::organizar_vista;

// Tests the tidy-up and delete-choice panels from their layout arithmetic up to rendered pictures.
// The functions in organizar_vista are checked first as plain calculations. For the panels, Rig
// joins a real organiser to a PanelController: tidying files makes the organiser open a panel, and
// a panel built on the same context then reads the result. Deleting needs a paired controller
// placed in that context before the panel is used. The sound, the closing delay and the notice
// duration are static settings that outlive a single test, so a test that changes the delay puts
// it back.
Q_DECLARE_METATYPE(QList<tavik::OrgMovimiento>)
Q_DECLARE_METATYPE(QList<QRectF>)

namespace {

// Keeps the panel alert silent while the tests open panels.
class NullSound : public Sonido {
public:
    void avisoPanel() override {}
};

// Builds moves without touching the disk. The counter runs on across categories: {{A, 4}, {B, 6}}
// puts f0 to f3 in A and f4 to f9 in B. Only the source path has the .x extension, so a test can
// tell from which path a name was taken.
QList<OrgMovimiento> moves(const QList<std::pair<QString, int>> &porMonton)
{
    QList<OrgMovimiento> out;
    int i = 0;
    for (const auto &[monton, n] : porMonton)
        for (int k = 0; k < n; ++k, ++i)
            out.append({u"/h/f"_s + QString::number(i) + u".x"_s, u"/h/"_s + monton + u"/f"_s + QString::number(i), monton});
    return out;
}

// Creates the file with its parent folders and dates it one hour back.
void archivoViejo(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // The file has to be closed before utime(): a later flush of buffered bytes would set the
    // modification time to now again.
    f.close();
    const time_t antes = time(nullptr) - 3600;
    struct utimbuf t{antes, antes};
    ::utime(QFile::encodeName(path).constData(), &t);
}

QString galleryDir()
{
    const QByteArray build = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build);
    const QString dir = QDir(base).filePath(u"gallery/organizer"_s);
    QDir().mkpath(dir);
    return dir;
}

// Can be called repeatedly on one widget with different sizes, as the gallery does.
// WA_DontShowOnScreen lets show() run the layout without a window appearing, and processEvents()
// delivers pending layout work before the grab.
void save(QWidget *w, const QSize &size, const QString &name)
{
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->resize(size);
    w->show();
    QApplication::processEvents();
    QVERIFY(w->grab().save(QDir(galleryDir()).filePath(name + u".png"_s), "PNG"));
}

// env comes first so that the temporary home is there before the organiser is built and lasts
// until after it is gone.
struct Rig {
    TestEnv env;
    NullSound sound;
    PanelController panel;
    PcOrganizer organizer;
    AppContext ctx;
    Rig()
    {
        // The controller keeps a static pointer to this Rig's sound, so the destructor has to
        // clear it before the member dies.
        PanelController::setSonido(&sound);
        ctx.panel = &panel;
        ctx.organizer = &organizer;
        // These callbacks are how the organiser opens panels: mostrarOrden after tidying,
        // pedirPermiso when it wants a confirmation first.
        organizer.mostrarOrden = [this]() { panel.mostrarOrden(); };
        organizer.pedirPermiso = [this]() { panel.pedirPermiso(); };
    }
    ~Rig() { PanelController::setSonido(nullptr); }
    QString descargas() const { return env.home() + u"/Downloads"_s; }
    // Tidies Downloads with `n` old files spread over categories.
    void ordenar(int n)
    {
        // Six extensions taken in turn: 12 files give two per category, 3 files give one pdf, one
        // jpg and one zip.
        const QStringList exts{u"pdf"_s, u"jpg"_s, u"zip"_s, u"mp3"_s, u"mp4"_s, u"dmg"_s};
        for (int i = 0; i < n; ++i)
            archivoViejo(descargas() + u"/archivo-"_s + QString::number(i) + u'.' + exts.at(i % exts.size()));
        // With n = 0 the loop creates nothing, so the folder is made here.
        QDir().mkpath(descargas());
        std::optional<PcResultado> r;
        // The result may arrive later through the event loop. The lambda writes to a local by
        // reference, so the wait below has to end before this method returns.
        organizer.ordenar(u"descargas"_s, nullptr, [&r](const PcResultado &res) { r = res; });
        QTRY_VERIFY(r);
        QTRY_COMPARE(panel.tipo(), n > 0 ? PanelTipo::ordenar : PanelTipo::ninguno);
    }
};

// The accessible row `i` of a delete-choice panel's list.
QAccessibleInterface *celda(PanelBorrar &p, int i)
{
    // Child i of the list is row i. The result is null when the list offers no accessible
    // interface.
    QAccessibleInterface *lista = QAccessible::queryAccessibleInterface(p.lista());
    return lista ? lista->child(i) : nullptr;
}

// One row per icon case: "fin", "correo" and an empty kind. The second label is too long for one
// line on purpose.
QList<OpcionBorrar> tres()
{
    return {{u"f1"_s, u"fin"_s, u"Luz de diciembre"_s, u"vence el viernes"_s},
            {u"c2"_s, u"correo"_s, u"Promoción de la tienda con un asunto muy largo que no cabe en una línea"_s, u"ayer"_s},
            {u"e3"_s, QString(), u"Dentista"_s, u"mañana a las 9:00"_s}};
}

}  // namespace

class TestOrganizarPanels : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void batches_data();
    void batches();
    void frames();
    void boxRows_data();
    void boxRows();
    void nameLines();
    void tidiedBoxesKeepNames_data();
    void tidiedBoxesKeepNames();
    void texts();
    void tidiedPanelUndo();
    void undoNothing();
    void confirmPanel();
    void confirmNothingStored();
    void borrarTexts();
    void borrarBoxesByKeyboard();
    void borrarThroughAccessibility();
    void borrarDeletes();
    void borrarFailureKeepsTicks();
    void borrarLastClosesUnlessNewList();
    void gallery();
};

void TestOrganizarPanels::initTestCase()
{
    applyTavikTheme(*qApp);  // the gallery shows the panels as the app does (scroll bars, fonts)
    // A minute is longer than any wait in these tests, so a notice does not expire halfway through
    // one.
    Notice::setDefaultDurationMs(60000);
}

// The figures follow from a cap of 34 batches. Moves per batch are the total divided by 34,
// rounded up, and batches do not mix categories. The duration is batches times step plus 460 ms
// for the last flight.
void TestOrganizarPanels::batches_data()
{
    QTest::addColumn<QList<OrgMovimiento>>("lista");
    QTest::addColumn<int>("tandas");
    QTest::addColumn<int>("primera");  // cantidad of the first batch
    QTest::addColumn<int>("paso");
    QTest::addColumn<int>("duracion");
    // Zero batches still last as long as one: 90 + 460 = 550.
    QTest::newRow("none") << QList<OrgMovimiento>() << 0 << 0 << 90 << 550;
    QTest::newRow("one") << moves({{u"Video"_s, 1}}) << 1 << 1 << 90 << 550;
    QTest::newRow("ten") << moves({{u"A"_s, 4}, {u"B"_s, 6}}) << 10 << 1 << 90 << 1360;
    QTest::newRow("34") << moves({{u"A"_s, 34}}) << 34 << 1 << 56 << 2364;
    // One move past the cap: 35 / 34 rounds up to 2, giving 17 pairs and a single, 18 batches.
    // With fewer batches the step is back at 90, so 18 * 90 + 460 = 2080.
    QTest::newRow("35") << moves({{u"A"_s, 35}}) << 18 << 2 << 90 << 2080;
    QTest::newRow("100 in one") << moves({{u"A"_s, 100}}) << 34 << 3 << 56 << 2364;
    // 2000 / 34 rounds up to 59. Each category of 1000 then needs 17 batches, the last one
    // smaller, which makes 34 in all.
    QTest::newRow("2000") << moves({{u"A"_s, 1000}, {u"B"_s, 1000}}) << 34 << 59 << 56 << 2364;
}

void TestOrganizarPanels::batches()
{
    QFETCH(QList<OrgMovimiento>, lista);
    QFETCH(int, tandas);
    QFETCH(int, primera);
    QFETCH(int, paso);
    QFETCH(int, duracion);
    const QList<ov::Tanda> t = ov::agrupar(lista);
    QCOMPARE(t.size(), tandas);
    if (tandas > 0) {
        QCOMPARE(t.first().cantidad, primera);
        // The name keeps its .x, so it comes from the source path of the first move, not from the
        // destination.
        QCOMPARE(t.first().nombre, u"f0.x"_s);
    }
    int suma = 0;
    // No move may be lost or counted twice by the grouping.
    for (const ov::Tanda &x : t)
        suma += x.cantidad;
    QCOMPARE(suma, int(lista.size()));
    QCOMPARE(ov::paso(int(t.size())), paso);
    QCOMPARE(ov::duracion(int(t.size()), ov::paso(int(t.size()))), duracion);
}

void TestOrganizarPanels::frames()
{
    // Interleaved categories: batches ordered by the position of their first move.
    QList<OrgMovimiento> m = moves({{u"B"_s, 40}, {u"A"_s, 30}});
    const auto t = ov::agrupar(m);
    QCOMPARE(t.at(0).monton, u"B"_s);
    QCOMPARE(t.last().monton, u"A"_s);
    // Boxes are sorted by name, whereas batches keep the order in which their categories first
    // appear.
    const QStringList montones = ov::montonesOrdenados({{u"Video"_s, 1}, {u"Audio"_s, 2}, {u"Imágenes"_s, 3}});
    QCOMPARE(montones, (QStringList{u"Audio"_s, u"Imágenes"_s, u"Video"_s}));

    const QList<ov::Tanda> dos{{u"Audio"_s, u"a.mp3"_s, 1}, {u"Video"_s, u"b.mp4"_s, 2}};
    const QStringList cajas{u"Audio"_s, u"Video"_s};
    // Before anything leaves: two empty boxes along the bottom, no chip.
    ov::Cuadro c = ov::cuadro(dos, cajas, 0, 90, 400, 300);
    QCOMPARE(c.cajas.size(), 2);
    // Two boxes share the width of 400, 200 each, and stand 74 high on the bottom edge: 300 - 74 =
    // 226.
    QCOMPARE(c.cajas.at(1).rect, QRectF(200, 226, 200, 74));
    QVERIFY(c.chips.isEmpty());
    // The first chip starts centred at the top.
    c = ov::cuadro(dos, cajas, 1, 90, 400, 300);
    QCOMPARE(c.chips.size(), 1);
    // Centred in 400, a left edge at 134 means a chip 132 wide. The half pixel allows for the
    // movement already made in the first millisecond.
    QVERIFY(qAbs(c.chips.first().rect.left() - 134) < 0.5);
    QVERIFY(qAbs(c.chips.first().rect.top() - 6) < 0.5);
    // The first has landed, the second flies and fades.
    c = ov::cuadro(dos, cajas, 90 + 460 * 0.9, 90, 400, 300);
    QCOMPARE(c.cajas.at(0).llegados, 1);
    QCOMPARE(c.chips.size(), 1);
    QVERIFY(c.chips.first().opacidad < 0.5 && c.chips.first().escala < 1);
    // At the end every count equals the summary and nothing flies.
    c = ov::cuadro(dos, cajas, ov::duracion(2, 90), 90, 400, 300);
    QCOMPARE(c.cajas.at(0).llegados, 1);
    // Arrivals count files, not chips: the second batch carries two.
    QCOMPARE(c.cajas.at(1).llegados, 2);
    QVERIFY(c.chips.isEmpty());
    QVERIFY(ov::cuadro(dos, {}, 100, 90, 400, 300).cajas.isEmpty());
    QCOMPARE(ov::easeIn(0), 0.0);
    QCOMPARE(ov::easeIn(1), 1.0);
    // Halfway in time the curve has covered less than 0.35 of the way, so the flight starts
    // slowly.
    QVERIFY(ov::easeIn(0.5) < 0.35);
}

void TestOrganizarPanels::boxRows_data()
{
    // Boxes of a 600-wide flight area, 290 high, each needing `minimo`: one row while they fit,
    // else as few rows as fit, the boxes spread evenly and the short row on top, centred.
    QTest::addColumn<int>("cajas");
    QTest::addColumn<qreal>("minimo");
    QTest::addColumn<QList<QRectF>>("rects");
    // Row tops for the 290-high area: 216 for the bottom row and, with a gap of 8, 134 for the one
    // above.
    const qreal abajo = 290 - 74;
    const qreal encima = abajo - 8 - 74;
    QTest::newRow("no minimum: one row") << 6 << qreal(0)
                                         << QList<QRectF>{{0, abajo, 100, 74}, {100, abajo, 100, 74},
                                                          {200, abajo, 100, 74}, {300, abajo, 100, 74},
                                                          {400, abajo, 100, 74}, {500, abajo, 100, 74}};
    // 3 * 200 = 600 fills the width exactly, which still counts as fitting.
    QTest::newRow("exactly fits: one row") << 3 << qreal(200)
                                           << QList<QRectF>{{0, abajo, 200, 74}, {200, abajo, 200, 74},
                                                            {400, abajo, 200, 74}};
    // 6 * 110 = 660 exceeds 600, so the boxes split into two rows of three, each 600 / 3 = 200
    // wide.
    QTest::newRow("six need 110: two rows of three")
        << 6 << qreal(110)
        << QList<QRectF>{{0, encima, 200, 74}, {200, encima, 200, 74}, {400, encima, 200, 74},
                         {0, abajo, 200, 74},  {200, abajo, 200, 74},  {400, abajo, 200, 74}};
    // 7 * 110 = 770 needs two rows. The fuller row of four sets the width at 150 for all boxes;
    // the three on top take 450 and start at (600 - 450) / 2 = 75.
    QTest::newRow("seven need 110: three over four")
        << 7 << qreal(110)
        << QList<QRectF>{{75, encima, 150, 74}, {225, encima, 150, 74}, {375, encima, 150, 74},
                         {0, abajo, 150, 74},   {150, abajo, 150, 74},   {300, abajo, 150, 74},
                         {450, abajo, 150, 74}};
    // A minimum beyond the area is cut to it: the boxes get 600, not 700.
    QTest::newRow("wider than the area: one per row")
        << 2 << qreal(700) << QList<QRectF>{{0, encima, 600, 74}, {0, abajo, 600, 74}};
}

void TestOrganizarPanels::boxRows()
{
    QFETCH(int, cajas);
    QFETCH(qreal, minimo);
    QFETCH(QList<QRectF>, rects);
    QStringList montones;
    QList<ov::Tanda> tandas;
    // One batch per box, so batch k flies to box k and the same index serves both below.
    for (int i = 0; i < cajas; ++i) {
        montones << u"M"_s + QString::number(i);
        tandas << ov::Tanda{montones.last(), u"f"_s, 1};
    }
    const int paso = ov::paso(cajas);
    ov::Cuadro c = ov::cuadro(tandas, montones, 0, paso, 600, 290, minimo);
    QList<QRectF> vistos;
    for (const ov::Caja &caja : c.cajas)
        vistos << caja.rect;
    QCOMPARE(vistos, rects);
    // Each chip lands just above its own box, centred over it.
    for (int k = 0; k < cajas; ++k) {
        // Just short of landing, because a chip that has landed is no longer in the frame. Later
        // chips may be in the air at the same time, hence the search by batch index.
        c = ov::cuadro(tandas, montones, paso * k + ov::kVueloMs * 0.999, paso, 600, 290, minimo);
        const auto chip = std::find_if(c.chips.cbegin(), c.chips.cend(), [k](const ov::Chip &ch) { return ch.tanda == k; });
        QVERIFY(chip != c.chips.cend());
        // At 99.9 percent of the flight the chip is not quite at its goal, so the checks leave a
        // few pixels.
        QVERIFY(qAbs(chip->rect.center().x() - rects.at(k).center().x()) < 2);
        QVERIFY(qAbs(chip->rect.bottom() - rects.at(k).top()) < 7);
    }
}

// Widths are measured with the chips' own font instead of being written as pixels, so the cases
// hold whatever font the machine supplies.
void TestOrganizarPanels::nameLines()
{
    const QFont f = organizar_detalle::Vuelo::fuenteNombre();
    const QFontMetricsF fm(f);
    QCOMPARE(ov::lineasNombre(u"Instaladores"_s, f, fm.horizontalAdvance(u"Instaladores"_s) + 1),
             QStringList{u"Instaladores"_s});
    // There is room for "Hojas de" but not for the whole name, so the break falls at the space.
    QCOMPARE(ov::lineasNombre(u"Hojas de cálculo"_s, f, fm.horizontalAdvance(u"Hojas de"_s) + 2),
             (QStringList{u"Hojas de"_s, u"cálculo"_s}));
    const QStringList largo = ov::lineasNombre(u"Fotos del viaje a la costa del Pacífico"_s, f, 80);
    // Two lines are the limit; what does not fit is cut on the second one.
    QCOMPARE(largo.size(), 2);
    QVERIFY(largo.at(1).endsWith(u'…'));
    for (const QString &l : largo)
        QVERIFY2(fm.horizontalAdvance(l) < 80.5, qPrintable(l));
    // One word wider than the room is cut on its one line.
    const QStringList palabra = ov::lineasNombre(u"Comprimidos"_s, f, 30);
    QCOMPARE(palabra.size(), 1);
    QVERIFY(palabra.first().endsWith(u'…'));
    // The minimum has to hold at least the longest single word plus both margins on each side,
    // since a word is not broken across lines.
    const qreal minimo = ov::anchoMinimoCaja({u"Audio"_s, u"Hojas de cálculo"_s, u"Instaladores"_s}, f);
    QVERIFY(minimo >= fm.horizontalAdvance(u"Instaladores"_s) + 2 * (ov::kCajaMargen + ov::kNombreMargen));
}

// Each size leaves the flight area a different shape, and the same name and overlap rules must
// hold in all three.
void TestOrganizarPanels::tidiedBoxesKeepNames_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("tidied panel 600x460") << QSize(600, 460);
    QTest::newRow("floating panel 560x430") << QSize(560, 430);
    QTest::newRow("wide 760x520") << QSize(760, 520);
}

void TestOrganizarPanels::tidiedBoxesKeepNames()
{
    // Six categories ("Comprimidos", "Instaladores"...): every name shows whole, the boxes stay
    // inside the flight area without overlapping, and they rise into the room above the buttons
    // rather than squeezing into one row.
    QFETCH(QSize, size);
    Rig rig;
    rig.ordenar(12);
    OrganizarPanel p(rig.ctx);
    p.setAttribute(Qt::WA_DontShowOnScreen);
    p.resize(size);
    p.show();
    QApplication::processEvents();
    // Jumps to the end of the animation instead of waiting for it, so the arrival counts are
    // final.
    p.saltarA(p.duracionMs());
    const ov::Cuadro c = p.cuadroActual();
    QCOMPARE(c.cajas.size(), 6);
    const QFontMetricsF fm(textStyle(TextRole::LabelSmall).font());
    auto *vuelo = p.findChild<organizar_detalle::Vuelo *>();
    QVERIFY(vuelo);
    int llegados = 0;
    for (int i = 0; i < c.cajas.size(); ++i) {
        const ov::Caja &caja = c.cajas.at(i);
        llegados += caja.llegados;
        // The name loses 4 + 6 on each side: a box 200 wide leaves it 180. Names are measured on
        // one line, which is stricter than allowing a break.
        const qreal sitio = caja.rect.width() - 2 * (4 + 6);
        QVERIFY2(fm.horizontalAdvance(caja.monton) <= sitio,
                 qPrintable(caja.monton + u" in "_s + QString::number(sitio)));
        QVERIFY(caja.rect.left() >= -0.5 && caja.rect.right() <= vuelo->width() + 0.5);
        QVERIFY(caja.rect.top() >= 0 && caja.rect.bottom() <= vuelo->height() + 0.5);
        // The other box is shrunk by half a pixel on each side, so neighbours that share an edge
        // do not count as overlapping through rounding.
        for (int k = 0; k < i; ++k)
            QVERIFY(!caja.rect.intersects(c.cajas.at(k).rect.adjusted(0.5, 0.5, -0.5, -0.5)));
    }
    // Two files for each of the six categories: none is missing from the boxes.
    QCOMPARE(llegados, 12);
}

void TestOrganizarPanels::texts()
{
    QCOMPARE(ov::chipTexto({u"A"_s, u"foto.jpg"_s, 1}), u"foto.jpg"_s);
    // The suffix counts the other files in the batch, so three files read "+2".
    QCOMPARE(ov::chipTexto({u"A"_s, u"foto.jpg"_s, 3}), u"foto.jpg  +2"_s);
    QCOMPARE(ov::titulo(1), u"Ordené 1 archivos"_s);
    // Three wordings are pinned here: singular for one file, plural for more, and a failure text
    // for zero.
    QCOMPARE(ov::avisoDeshacer(1, u"/h/Downloads"_s), u"Devolví 1 archivo a /h/Downloads."_s);
    QCOMPARE(ov::avisoDeshacer(5, u"/h/Downloads"_s), u"Devolví 5 archivos a /h/Downloads."_s);
    QCOMPARE(ov::avisoDeshacer(0, u"/h/Downloads"_s), u"No pude devolver nada."_s);
    // The slash at the end must not produce an empty name.
    QCOMPARE(ov::nombreDe(u"/h/Mis cosas/"_s), u"Mis cosas"_s);
    QCOMPARE(ov::padreDe(u"/h/Mis cosas"_s), u"/h"_s);
}

void TestOrganizarPanels::tidiedPanelUndo()
{
    Rig rig;
    rig.ordenar(3);
    OrganizarPanel p(rig.ctx);
    QCOMPARE(p.tituloMostrado(), u"Ordené 3 archivos"_s);
    QCOMPARE(p.carpetaMostrada(), u"Downloads"_s);
    QCOMPARE(p.tandas().size(), 3);
    QCOMPARE(p.paso(), 90);
    // Three batches at 90 ms plus the flight of 460 ms make 730.
    QCOMPARE(p.duracionMs(), 3 * 90 + 460);
    QVERIFY(p.botonDeshacer()->isEnabled());
    QVERIFY(p.botonDeshacer()->accessibleName() == u"Deshacer"_s);
    // The spy is attached before the click, so the signal cannot slip by even if it were emitted
    // at once.
    QSignalSpy aviso(&p, &OrganizarPanel::avisado);
    p.botonDeshacer()->click();
    QTRY_COMPARE(aviso.size(), 1);
    QCOMPARE(aviso.first().first().toString(), u"Devolví 3 archivos a "_s + rig.descargas() + u'.');
    QCOMPARE(rig.panel.tipo(), PanelTipo::ninguno);
    // The rebuild after the undo shows "Deshacer" disabled, the batches stay.
    QVERIFY(!p.botonDeshacer()->isEnabled());
    QCOMPARE(p.tituloMostrado(), u"Ordené 0 archivos"_s);
    QCOMPARE(p.tandas().size(), 3);
    // The pdf had been moved into its category folder; finding it in Downloads again shows that
    // files moved back, not just texts.
    QVERIFY(QFile::exists(rig.descargas() + u"/archivo-0.pdf"_s));
}

void TestOrganizarPanels::undoNothing()
{
    Rig rig;
    rig.ordenar(1);
    OrganizarPanel p(rig.ctx);
    // The moved file went away meanwhile.
    QVERIFY(QFile::remove(rig.descargas() + u"/Documentos/archivo-0.pdf"_s));
    QSignalSpy aviso(&p, &OrganizarPanel::avisado);
    p.deshacer();
    QTRY_COMPARE(aviso.size(), 1);
    QCOMPARE(aviso.first().first().toString(), u"No pude devolver nada."_s);
    QCOMPARE(rig.panel.tipo(), PanelTipo::ninguno);
}

void TestOrganizarPanels::confirmPanel()
{
    Rig rig;
    const QString d = rig.env.home() + u"/Documents/Fotos viaje"_s;
    // Two files inside a named folder. Asking for "fotos" finds "Fotos viaje", and the organiser
    // asks before it touches anything.
    archivoViejo(d + u"/a.jpg"_s);
    archivoViejo(d + u"/b.jpg"_s);
    std::optional<PcResultado> r;
    rig.organizer.ordenar(u"fotos"_s, nullptr, [&r](const PcResultado &res) { r = res; });
    QTRY_COMPARE(rig.panel.tipo(), PanelTipo::confirmar);
    ConfirmarOrdenPanel p(rig.ctx);
    QCOMPARE(p.nombreMostrado(), u"Fotos viaje"_s);
    QCOMPARE(p.rutaMostrada(), rig.env.home() + u"/Documents"_s);
    // The confirmation is open but not accepted, so the file still has to be in its old place.
    QVERIFY(QFile::exists(d + u"/a.jpg"_s));
    // Pressed twice: the first runs, the second finds the organiser busy and closes.
    QSignalSpy ordenado(&p, &ConfirmarOrdenPanel::ordenado);
    p.botonOrdenar()->click();
    p.botonOrdenar()->click();
    QTRY_COMPARE(ordenado.size(), 2);
    // One run reports 2 files and the other 0. Adding them keeps the check independent of which
    // signal comes first.
    QCOMPARE(ordenado.at(0).first().toInt() + ordenado.at(1).first().toInt(), 2);
    // The final state is the tidied panel: the close caused by the second press must not win over
    // the result of the first.
    QTRY_COMPARE(rig.panel.tipo(), PanelTipo::ordenar);
    QVERIFY(QFile::exists(d + u"/Imágenes/a.jpg"_s));

    // "Ahora no" closes and moves nothing.
    archivoViejo(d + u"/c.jpg"_s);
    // Opened directly on the controller, without a new request to the organiser, because only the
    // refusal is under test.
    rig.panel.pedirPermiso();
    ConfirmarOrdenPanel q(rig.ctx);
    q.botonAhoraNo()->click();
    QCOMPARE(rig.panel.tipo(), PanelTipo::ninguno);
    QTest::qWait(20);  // observation window for an absence
    QVERIFY(QFile::exists(d + u"/c.jpg"_s));
}

void TestOrganizarPanels::confirmNothingStored()
{
    Rig rig;
    // The panel is shown although the organiser was never asked about a folder. Accepting then
    // reports 0 and closes instead of hanging.
    rig.panel.pedirPermiso();
    ConfirmarOrdenPanel p(rig.ctx);
    QSignalSpy ordenado(&p, &ConfirmarOrdenPanel::ordenado);
    p.ordenar();
    QTRY_COMPARE(ordenado.size(), 1);
    QCOMPARE(ordenado.first().first().toInt(), 0);
    QCOMPARE(rig.panel.tipo(), PanelTipo::ninguno);
}

void TestOrganizarPanels::borrarTexts()
{
    Rig rig;
    PanelBorrar p(rig.ctx, QString(), tres());
    QCOMPARE(p.tituloMostrado(), u"¿Cuál borro?"_s);
    QCOMPARE(p.iconoDeFila(0), u"payments"_s);
    QCOMPARE(p.iconoDeFila(1), u"mark_email_unread"_s);
    // A row with an empty kind falls back to the calendar icon.
    QCOMPARE(p.iconoDeFila(2), u"event"_s);
    auto *borrar = qobject_cast<GoldButton *>(p.botonBorrar());
    // With nothing ticked the button carries no action and its label shows no count.
    QVERIFY(borrar && !borrar->hasAction());
    QCOMPARE(borrar->label(), u"Borrar"_s);
    QCOMPARE(p.botonTodos()->text(), u"Borrar todos (3)"_s);
    QVERIFY(p.botonTodos()->isEnabled());
    // A tap on a row toggles it.
    p.resize(560, 460);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QCOMPARE(p.filas(), 3);
    // The click lands 300 pixels in from the row's left edge, so the whole row reacts, not just
    // its start.
    QTest::mouseClick(p.lista()->viewport(), Qt::LeftButton, {}, p.rectDeFila(0).topLeft() + QPoint(300, 10));
    p.alternar(u"e3"_s);
    QCOMPARE(p.elegidos(), (QStringList{u"f1"_s, u"e3"_s}));
    QVERIFY(p.filaMarcada(0) && p.filaMarcada(2));
    QCOMPARE(borrar->label(), u"Borrar 2"_s);
    QVERIFY(borrar->hasAction());
    PanelBorrar q(rig.ctx, u"¿Borro estos gastos?"_s, {});
    QCOMPARE(q.tituloMostrado(), u"¿Borro estos gastos?"_s);
    // With an empty list there is nothing to delete, so the button for all rows is disabled.
    QVERIFY(!q.botonTodos()->isEnabled());
}

// The rows are one keyboard stop after the close button: the arrows move between rows, Space
// ticks the current one like a tap; each row is named after its label for assistive technology.
void TestOrganizarPanels::borrarBoxesByKeyboard()
{
    Rig rig;
    PanelBorrar p(rig.ctx, QString(), tres());
    p.resize(560, 460);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *c = celda(p, i);
        QVERIFY(c);
        QCOMPARE(c->text(QAccessible::Name), tres()[i].label);
        QCOMPARE(c->text(QAccessible::Description), tres()[i].cuando);
        QVERIFY(c->state().checkable && !c->state().checked);
    }
    // Where Tab goes from a widget: the next one in the chain that takes the keyboard.
    auto tab = [](QWidget *w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(w->window()) || !w->isEnabled());
        return w;
    };
    QCOMPARE(tab(p.botonCerrar()), static_cast<QWidget *>(p.lista()));
    QCOMPARE(tab(p.lista()), p.botonTodos());  // "Borrar" takes no keyboard until a row is ticked
    p.botonCerrar()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(p.lista()));
    // Entering the list by Tab makes the first row current, so Down goes to the second, "c2".
    QCOMPARE(p.lista()->currentIndex().row(), 0);
    QTest::keyClick(p.lista(), Qt::Key_Down);
    QVERIFY(p.elegidos().isEmpty());  // moving ticks nothing
    QTest::keyClick(p.lista(), Qt::Key_Space);
    QCOMPARE(p.elegidos(), QStringList{u"c2"_s});
    QVERIFY(p.filaMarcada(1) && celda(p, 1)->state().checked);
    QCOMPARE(qobject_cast<GoldButton *>(p.botonBorrar())->label(), u"Borrar 1"_s);
    // A second Space undoes the first, and the tick and the accessible state have to change
    // together.
    QTest::keyClick(p.lista(), Qt::Key_Space);
    QVERIFY(p.elegidos().isEmpty());
    QVERIFY(!p.filaMarcada(1) && !celda(p, 1)->state().checked);
    // Select-all is not a way to tick every row.
    QTest::keyClick(p.lista(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(p.elegidos().isEmpty());
}

// What a screen reader sees and does: "Borrar" is unavailable until a row is ticked, and a row
// ticked through its accessibility action is chosen exactly as a tap would choose it.
void TestOrganizarPanels::borrarThroughAccessibility()
{
    Rig rig;
    PanelBorrar p(rig.ctx, QString(), tres());
    p.resize(560, 460);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    // Reads the state from the accessible interface, not from isEnabled(), because that is what a
    // screen reader is told.
    const auto disponible = [](QWidget *w) { return !QAccessible::queryAccessibleInterface(w)->state().disabled; };
    QVERIFY(!disponible(p.botonBorrar()));
    QVERIFY(disponible(p.botonTodos()));

    QAccessibleInterface *fila = celda(p, 1);
    QVERIFY(fila && fila->actionInterface());
    QCOMPARE(fila->text(QAccessible::Name), tres()[1].label);
    QVERIFY(fila->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    fila->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(p.elegidos(), QStringList{u"c2"_s});
    QVERIFY(p.filaMarcada(1));
    // The same interface pointer is asked again after the action, so its state has to be read live
    // and not remembered.
    QVERIFY(fila->state().checked);
    QCOMPARE(qobject_cast<GoldButton *>(p.botonBorrar())->label(), u"Borrar 1"_s);
    QVERIFY(disponible(p.botonBorrar()));
    fila->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(p.elegidos().isEmpty());
    QVERIFY(!fila->state().checked);
    QVERIFY(!disponible(p.botonBorrar()));
}

void TestOrganizarPanels::borrarDeletes()
{
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    // The canned reply has to be in place before the panel sends its request.
    f->service.setJson("POST", u"/borrar/elegido"_s, {{"ok", true}});
    Rig rig;
    rig.ctx.controller = &f->ctl();
    rig.panel.mostrarBorrar(QString(), tres());
    PanelBorrar p(rig.ctx, QString(), tres());
    // Ticked against the list order on purpose: the request must carry the ids as they were
    // ticked, c2 before f1.
    p.alternar(u"c2"_s);
    p.alternar(u"f1"_s);
    QSignalSpy borrado(&p, &PanelBorrar::borrado);
    p.borrarElegidos();
    // The answer cannot have been handled yet, as no events have run. While the request is under
    // way neither button may start another.
    QVERIFY(p.borrando());
    QVERIFY(!p.botonTodos()->isEnabled());
    QVERIFY(!qobject_cast<GoldButton *>(p.botonBorrar())->hasAction());
    QTRY_COMPARE(borrado.size(), 1);
    QCOMPARE(f->requests("POST", u"/borrar/elegido"_s).first().body,
             QByteArray(R"({"device":"tavik-0a1b2c","ids":["c2","f1"]})"));
    QVERIFY(p.filaBorrada(0) && p.filaBorrada(1) && !p.filaBorrada(2));
    QVERIFY(p.filaMarcada(0));
    // A deleted row's box stays ticked and can no longer be changed, by any way in.
    QVERIFY(celda(p, 0)->state().checked && !celda(p, 0)->state().checkable);
    QCOMPARE(celda(p, 0)->text(QAccessible::Description), u"vence el viernes. Borrado"_s);
    QVERIFY(celda(p, 2)->state().checkable);
    // The toggle is sent through accessibility although the row is no longer checkable. It must
    // change neither the tick nor the selection.
    celda(p, 0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(p.filaMarcada(0) && p.elegidos().isEmpty());
    // Only rows still to be deleted are counted: 3 - 2 = 1.
    QCOMPARE(p.botonTodos()->text(), u"Borrar todos (1)"_s);
    QVERIFY(p.elegidos().isEmpty());
    // Deleted rows ignore taps.
    p.alternar(u"c2"_s);
    QVERIFY(p.elegidos().isEmpty());
    QTest::qWait(50);  // observation window for an absence
    // One row is left, so the panel has to stay open.
    QCOMPARE(rig.panel.tipo(), PanelTipo::borrar);
}

void TestOrganizarPanels::borrarFailureKeepsTicks()
{
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    f->service.setJson("POST", u"/borrar/elegido"_s, {{"ok", false}});
    Rig rig;
    rig.ctx.controller = &f->ctl();
    // With a close delay of 10 ms, the wait of 40 ms further down would reveal a close wrongly
    // scheduled after a failure.
    PanelBorrar::setCierreMs(10);
    rig.panel.mostrarBorrar(QString(), tres());
    PanelBorrar p(rig.ctx, QString(), tres());
    p.alternar(u"e3"_s);
    QSignalSpy borrado(&p, &PanelBorrar::borrado);
    p.borrarTodos();
    QTRY_COMPARE(borrado.size(), 1);
    QCOMPARE(p.errorMostrado(), u"No pude borrarlo."_s);
    // borrarTodos() covered all three rows, but a failure leaves the selection as it was: only the
    // row the user had ticked.
    QCOMPARE(p.elegidos(), QStringList{u"e3"_s});
    QVERIFY(p.botonTodos()->isEnabled());
    QTest::qWait(40);  // observation window for an absence
    QCOMPARE(rig.panel.tipo(), PanelTipo::borrar);
    // A later success clears the red line.
    f->service.setJson("POST", u"/borrar/elegido"_s, {{"ok", true}});
    // The tick survived the failure, so the same choice can be sent again without ticking
    // anything.
    p.borrarElegidos();
    QTRY_COMPARE(borrado.size(), 2);
    QCOMPARE(p.errorMostrado(), QString());
    // The delay is static; left at 10 ms it would also apply to the tests that follow.
    PanelBorrar::setCierreMs(-1);
}

void TestOrganizarPanels::borrarLastClosesUnlessNewList()
{
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    f->service.setJson("POST", u"/borrar/elegido"_s, {{"ok", true}});
    Rig rig;
    rig.ctx.controller = &f->ctl();
    // 60 ms leaves time to see the empty count with the panel still open, and then to see it
    // close.
    PanelBorrar::setCierreMs(60);
    {
        rig.panel.mostrarBorrar(QString(), tres());
        PanelBorrar p(rig.ctx, QString(), tres());
        p.borrarTodos();
        // Every row is deleted, so the count drops to 0 first and the close follows only after the
        // delay.
        QTRY_COMPARE(p.botonTodos()->text(), u"Borrar todos (0)"_s);
        QCOMPARE(rig.panel.tipo(), PanelTipo::borrar);
        QTRY_COMPARE(rig.panel.tipo(), PanelTipo::ninguno);
    }
    {
        rig.panel.mostrarBorrar(QString(), tres().mid(0, 1));
        PanelBorrar p(rig.ctx, QString(), tres().mid(0, 1));
        p.alternar(u"f1"_s);
        QSignalSpy borrado(&p, &PanelBorrar::borrado);
        p.borrarElegidos();
        QTRY_COMPARE(borrado.size(), 1);
        // A new list arrives before the close: it stays, with no ticks, and the old id's mark
        // carries only where it is still listed.
        rig.panel.mostrarBorrar(u"Otra"_s, tres());
        QCOMPARE(p.tituloMostrado(), u"Otra"_s);
        QVERIFY(p.filaBorrada(0) && !p.filaBorrada(1));
        QVERIFY(p.elegidos().isEmpty());
        // 150 ms is well past the delay of 60 ms, so a close that had not been cancelled would
        // have shown by now.
        QTest::qWait(150);  // observation window for an absence
        QCOMPARE(rig.panel.tipo(), PanelTipo::borrar);
    }
    PanelBorrar::setCierreMs(-1);
}

void TestOrganizarPanels::gallery()
{
    Rig rig;
    rig.ordenar(12);
    {
        OrganizarPanel p(rig.ctx);
        // Twelve batches last 12 * 90 + 460 = 1540 ms. At 45 percent, about 693 ms, three chips
        // have landed and five are in the air.
        p.saltarA(p.duracionMs() * 0.45);
        save(&p, QSize(600, 460), u"ordenar-vuelo"_s);
        p.saltarA(p.duracionMs());
        save(&p, QSize(600, 460), u"ordenar-final"_s);
        save(&p, QSize(560, 430), u"ordenar-final-560"_s);
        save(&p, QSize(760, 520), u"ordenar-ancho"_s);
    }
    {
        const QString d = rig.env.home() + u"/Documents/Proyectos de la casa con un nombre largo"_s;
        archivoViejo(d + u"/a.txt"_s);
        std::optional<PcResultado> r;
        rig.organizer.ordenar(u"proyectos"_s, nullptr, [&r](const PcResultado &res) { r = res; });
        // Waits until the organiser has answered, so that the folder awaiting confirmation is
        // known when the panels are built.
        QTRY_VERIFY(r);
        ConfirmarOrdenPanel p(rig.ctx);
        save(&p, QSize(520, 330), u"confirmar"_s);
        // Despite its name this panel shows the same pending folder as p, only narrower, to see
        // how the long name copes with 440 pixels.
        ConfirmarOrdenPanel vacio(rig.ctx);
        save(&vacio, QSize(440, 330), u"confirmar-estrecho"_s);
    }
    {
        PanelBorrar p(rig.ctx, QString(), tres());
        p.alternar(u"c2"_s);
        save(&p, QSize(560, 460), u"borrar-elegido"_s);
    }
    {
        auto f = tavik::testing::pairedController();
        QVERIFY(f);
        f->service.setJson("POST", u"/borrar/elegido"_s, {{"ok", true}});
        // A second Rig takes the controller, so the first one's context stays without it for the
        // shots that follow.
        Rig r2;
        r2.ctx.controller = &f->ctl();
        PanelBorrar p(r2.ctx, u"¿Qué gasto borro?"_s, tres());
        p.alternar(u"f1"_s);
        QSignalSpy borrado(&p, &PanelBorrar::borrado);
        p.borrarElegidos();
        QTRY_COMPARE(borrado.size(), 1);
        save(&p, QSize(560, 460), u"borrar-borrado"_s);
        // The reply changes to a failure after one success, so the last picture shows a deleted
        // row and the error line together.
        f->service.setJson("POST", u"/borrar/elegido"_s, {{"ok", false}});
        p.alternar(u"e3"_s);
        p.borrarElegidos();
        QTRY_COMPARE(borrado.size(), 2);
        save(&p, QSize(560, 460), u"borrar-error"_s);
    }
    {
        QList<OpcionBorrar> muchas;
        for (int i = 0; i < 12; ++i)
            muchas.append({QString::number(i), u"fin"_s, u"Gasto "_s + QString::number(i), u"hace "_s + QString::number(i) + u" días"_s});
        PanelBorrar p(rig.ctx, QString(), muchas);
        save(&p, QSize(560, 460), u"borrar-muchas"_s);
    }
    {
        // From the keyboard (an active window): the current row's box shows the focus ring.
        PanelBorrar p(rig.ctx, QString(), tres());
        p.resize(560, 460);
        p.show();
        // Keyboard focus needs an active window, so this shot is shown and grabbed directly
        // instead of going through save(), which keeps the window off the screen.
        QVERIFY(QTest::qWaitForWindowActive(&p));
        p.botonCerrar()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Space ticks the first row and Down moves on, so the picture shows a ticked row and,
        // apart from it, the focused one.
        QTest::keyClick(p.lista(), Qt::Key_Space);
        QTest::keyClick(p.lista(), Qt::Key_Down);
        QVERIFY(p.grab().save(QDir(galleryDir()).filePath(u"borrar-teclado.png"_s), "PNG"));
    }
    qInfo().noquote() << "gallery written to" << galleryDir();
}

// The panels are widgets and initTestCase() themes qApp, so a full QApplication is needed here.
QTEST_MAIN(TestOrganizarPanels)
#include "test_organizar_panels.moc"
