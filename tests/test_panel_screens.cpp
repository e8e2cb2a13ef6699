// The results panel and the permissions screen, offscreen: texts, rows, keys and buttons over a
// fake host channel and a scripted permissions service; then every state rendered to PNG under
// <build>/gallery/panels for review.

#include "app_context.h"
#include "platform/permisos_sistema.h"
#include "platform/sonido.h"
#include "screens/panels/panel_resultados.h"
#include "screens/panels/resultados_vista.h"
#include "screens/permissions/permisos_screen.h"
#include "screens/permissions/permisos_vista.h"
#include "services/panels/panel_controller.h"
#include "services/permissions/permisos_service.h"
#include "tests/support/fake_process_runner.h"
#include "tests/support/fake_workspace_host.h"
#include "tests/support/temp_preferences.h"
#include "tests/support/test_env.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/text_button.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QElapsedTimer>
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace tavik;
using tavik::testing::FakeProcessRunner;
using tavik::testing::FakeWorkspaceHost;
using tavik::testing::ScriptedAnswer;
using tavik::testing::TempPreferences;
using tavik::testing::TestEnv;
namespace rv = tavik::resultados_vista;

namespace {

// Sound sink that stays silent. PanelRig installs it so that showing a panel in these tests makes
// no noise.
class NullSound : public Sonido {
public:
    void avisoPanel() override {}
};

// Builds a hit from its path alone; nothing is looked up on disk, so the paths in these tests need
// not exist. The defaults describe a file inside the workspace, and an outside entry has to pass
// both flags, as in entry(path, false, false).
WsFile entry(const QString &path, bool dir = false, bool inside = true)
{
    WsFile f;
    f.path = path;
    f.isDir = dir;
    f.insideWorkspace = inside;
    return f;
}

// The order matters: tests address these entries by index, with 0 and 1 inside the workspace and 2
// outside. Each call builds an equal list, so tests call it again to get the expected path of a
// row.
QList<WsFile> threeFiles()
{
    return {entry(QStringLiteral("/Users/ana/Tavik/Documentos/Informe trimestral.docx")),
            entry(QStringLiteral("/Users/ana/Tavik/Hojas/informe-ventas.xlsx")),
            entry(QStringLiteral("/Users/ana/Downloads/informe.pdf"), false, false)};
}

// Panel controller, context and fake host for one results test. The context keeps a pointer to the
// panel member, so the rig must outlive the views built on it; tests declare the rig first, which
// makes it the last to be destroyed.
struct PanelRig {
    FakeWorkspaceHost host;
    NullSound sound;
    PanelController panel;
    AppContext ctx;
    PanelRig()
    {
        // The sound is set through the class, not through this panel, so it is shared by every
        // controller. Tests therefore keep one PanelRig alive at a time: the destructor of a
        // second one would clear the pointer for the first.
        PanelController::setSonido(&sound);
        ctx.channels = host.registry();
        ctx.panel = &panel;
        // Both host calls succeed unless a test scripts another answer, as
        // doubleClickOpensAndMarks does for openPath.
        host.answer(QStringLiteral("openPath"), true);
        host.answer(QStringLiteral("reveal"), true);
    }
    // Runs before the members are destroyed, so the shared pointer is cleared while sound still
    // exists and never dangles between tests.
    ~PanelRig() { PanelController::setSonido(nullptr); }
};

// The real permissions service over a scripted process runner, a fake host and temporary
// preferences. Members are built in declaration order and depend on it: sistema takes the runner,
// and service takes prefs, host and sistema, so those have to stay above it.
struct PermisosRig {
    TestEnv env;
    TempPreferences prefs;
    FakeWorkspaceHost host;
    FakeProcessRunner runner;
    PermisosSistemaMac sistema{&runner};
    PermisosService service{&prefs.prefs(), CanalWorkspace(host.registry()), &sistema};
    AppContext ctx;
    PermisosRig() { ctx.permisos = &service; }
};

// An unset variable and an empty one are treated alike and fall back to the temporary directory.
// With TAVIK_TEST_BUILD_DIR=/b the result is /b/gallery/panels. The result of mkpath is not looked
// at here; a folder that could not be made shows up as a failed write in save().
QString galleryDir()
{
    const QByteArray build = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build);
    const QString dir = QDir(base).filePath(QStringLiteral("gallery/panels"));
    QDir().mkpath(dir);
    return dir;
}

// What assistive technology reads of a control: whether it can be used.
bool disponible(QWidget *w)
{
    // A widget without an accessible interface counts as unavailable.
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(w);
    return a11y && !a11y->state().disabled;
}

// What assistive technology reads of row `i` of the results list.
QAccessibleInterface *celda(PanelResultados &p, int i)
{
    // The child index is used as the row number. The result is null when the list has no
    // accessible interface, so tests that walk over rows check it before reading.
    QAccessibleInterface *lista = QAccessible::queryAccessibleInterface(p.lista());
    return lista ? lista->child(i) : nullptr;
}

// `n` hits with accented names in a few folders, some outside the workspace, some folders.
QList<WsFile> muchos(int n)
{
    static const QStringList carpetas{QStringLiteral("/Users/ana/Tavik/Documentos"), QStringLiteral("/Users/ana/Tavik/Fotografías"),
                                      QStringLiteral("/Users/ana/Descargas")};
    QList<WsFile> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Folders rotate every three entries, so indexes 2, 5, 8 and so on land in Descargas, the
        // one folder outside the workspace.
        const QString carpeta = carpetas.at(i % carpetas.size());
        // Indexes 3, 10, 17 and so on become folders. A list of three therefore holds files only,
        // while the longer ones mix both and still get a title that counts "archivos".
        const bool dir = i % 7 == 3;
        // Index 1 gives "/Users/ana/Tavik/Fotografías/informe año 1.pdf"; index 3 is a folder, so
        // it gets no extension: "/Users/ana/Tavik/Documentos/informe año 3". The inside flag
        // follows from the end of the folder name.
        out << entry(carpeta + QStringLiteral("/informe año ") + QString::number(i) + (dir ? QString() : QStringLiteral(".pdf")),
                     dir, !carpeta.endsWith(QStringLiteral("Descargas")));
    }
    return out;
}

// Renders a widget to a PNG without a visible window. The attribute has to be set before show(),
// and the events are processed so that layout at the new size is settled before the grab. It can
// be called again on the same widget with another size. QVERIFY returns from this helper only: the
// test is marked as failed, but its caller carries on.
void save(QWidget *w, const QSize &size, const QString &name)
{
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->resize(size);
    w->show();
    QApplication::processEvents();
    QVERIFY(w->grab().save(QDir(galleryDir()).filePath(name + QStringLiteral(".png")), "PNG"));
}

}  // namespace

// Qt Test runs the private slots in the order declared here. initTestCase goes first and once, and
// a slot ending in _data is not a test but supplies the rows for the test of the same name. Each
// test builds its own rig, so none relies on what another one left behind.
class TestPanelScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void titles_data();
    void titles();
    void kindsAndFolders();
    void threeFilesShown();
    void doubleClickOpensAndMarks();
    void revealDoesNotMark();
    void keysAndClose();
    void emptyList();
    void actionlessButtonsUnavailable();
    void newListKeepsState();
    void manyHits_data();
    void manyHits();
    void rowsThroughAccessibility();
    void permisosFirstStart();
    void permisosAskAll();
    void permisosButtons();
    void gallery();
};

// The application object already exists at this point and no widget does yet, so every view is
// built with the theme in place.
void TestPanelScreens::initTestCase()
{
    applyTavikTheme(*qApp);
}

// The title says "carpetas" only when no entry is a file: one file among folders turns the whole
// count into "archivos". That is also why an empty list reads "0 carpetas". A single entry uses
// "una" or "un" in place of the number.
void TestPanelScreens::titles_data()
{
    QTest::addColumn<QList<WsFile>>("entries");
    QTest::addColumn<QString>("title");
    const auto dir = [](const char *p) { return entry(QString::fromLatin1(p), true); };
    const auto file = [](const char *p) { return entry(QString::fromLatin1(p)); };
    QTest::newRow("three files") << threeFiles() << QStringLiteral("Encontré 3 archivos");
    QTest::newRow("two folders") << QList<WsFile>{dir("/a"), dir("/b")} << QStringLiteral("Encontré 2 carpetas");
    QTest::newRow("a folder and a file") << QList<WsFile>{dir("/a"), file("/b")} << QStringLiteral("Encontré 2 archivos");
    QTest::newRow("one folder") << QList<WsFile>{dir("/a")} << QStringLiteral("Encontré una carpeta");
    QTest::newRow("one file") << QList<WsFile>{file("/a")} << QStringLiteral("Encontré un archivo");
    QTest::newRow("empty counts as folders") << QList<WsFile>{} << QStringLiteral("Encontré 0 carpetas");
}

// Runs once per row of titles_data; the names given to QFETCH must match the column names there.
void TestPanelScreens::titles()
{
    QFETCH(QList<WsFile>, entries);
    QFETCH(QString, title);
    QCOMPARE(rv::titulo(entries), title);
}

void TestPanelScreens::kindsAndFolders()
{
    // The cases fix the rules as well as the extensions: the folder flag wins over the extension
    // (a folder named fotos.jpg is a carpeta), case is ignored (a.DOCX), and a name with no
    // extension or with only a leading dot, such as .bashrc, falls to otro.
    const QList<QPair<WsFile, rv::Tipo>> cases{
        {entry(QStringLiteral("/x/fotos.jpg"), true), rv::Tipo::carpeta},
        {entry(QStringLiteral("/x/a.DOCX")), rv::Tipo::documento},
        {entry(QStringLiteral("/x/a.numbers")), rv::Tipo::hoja},
        {entry(QStringLiteral("/x/a.key")), rv::Tipo::presentacion},
        {entry(QStringLiteral("/x/a.pdf")), rv::Tipo::pdf},
        {entry(QStringLiteral("/x/a.heic")), rv::Tipo::imagen},
        {entry(QStringLiteral("/x/a.flac")), rv::Tipo::audio},
        {entry(QStringLiteral("/x/a.m4v")), rv::Tipo::video},
        {entry(QStringLiteral("/x/a.markdown")), rv::Tipo::nota},
        {entry(QStringLiteral("/x/a.sh")), rv::Tipo::codigo},
        {entry(QStringLiteral("/x/.bashrc")), rv::Tipo::otro},
        {entry(QStringLiteral("/x/Makefile")), rv::Tipo::otro},
    };
    for (const auto &[f, kind] : cases) {
        QCOMPARE(rv::tipoDe(f), kind);
        // Each kind must map to an icon the icon set really has; on failure the message is the
        // missing icon's name.
        QVERIFY2(hasIcon(rv::icono(kind)), qPrintable(rv::icono(kind)));
    }
    QCOMPARE(rv::carpetaDe(QStringLiteral("/Users/ana/a.txt")), QStringLiteral("/Users/ana"));
    // A trailing slash does not count as a level, so the parent of "/Users/ana/Fotos/" is
    // "/Users/ana" and not the folder itself.
    QCOMPARE(rv::carpetaDe(QStringLiteral("/Users/ana/Fotos/")), QStringLiteral("/Users/ana"));
    // For an entry at the root the parent stays "/" and does not become an empty string.
    QCOMPARE(rv::carpetaDe(QStringLiteral("/a.txt")), QStringLiteral("/"));
    QCOMPARE(rv::subtitulo(QStringLiteral("informe ventas")), QStringLiteral("\u201Cinforme ventas\u201D"));
}

void TestPanelScreens::threeFilesShown()
{
    PanelRig rig;
    PanelResultados view(rig.ctx, threeFiles(), QStringLiteral("informe"));
    QCOMPARE(view.tituloMostrado(), QStringLiteral("Encontré 3 archivos"));
    QCOMPARE(view.subtituloMostrado(), QStringLiteral("“informe”"));
    QCOMPARE(view.filas(), 3);
    // The first row starts out selected, which is why both buttons are usable before any input.
    QVERIFY(view.filaSeleccionada(0));
    QVERIFY(!view.filaSeleccionada(1));
    // The gold button is asked through isActive(), which needs the cast to its own type; the
    // folder button is asked through the plain isEnabled().
    QVERIFY(static_cast<GoldButton *>(view.botonAbrir())->isActive());
    QVERIFY(view.botonAbrirCarpeta()->isEnabled());
    // Only the entry outside the workspace carries the pill.
    QVERIFY(!view.filaConPill(0));
    QVERIFY(!view.filaConPill(1));
    QVERIFY(view.filaConPill(2));
    QCOMPARE(celda(view, 1)->text(QAccessible::Name), QStringLiteral("informe-ventas.xlsx"));
    QCOMPARE(view.botonCerrar()->accessibleName(), QStringLiteral("Cerrar"));
    QCOMPARE(view.botonAbrir()->accessibleName(), QStringLiteral("Abrir"));
    QCOMPARE(view.botonAbrirCarpeta()->accessibleName(), QStringLiteral("Abrir carpeta"));
}

void TestPanelScreens::doubleClickOpensAndMarks()
{
    PanelRig rig;
    rig.panel.mostrarResultados(threeFiles(), QStringLiteral("informe"));
    // Built from the panel's own list and query, so that the panel's state can be checked after
    // the open.
    PanelResultados view(rig.ctx, rig.panel.resultados(), rig.panel.consulta());
    // The view is sized and shown first because the clicks below are aimed at row rectangles,
    // which depend on the layout.
    view.resize(560, 430);
    view.show();
    // Created before the click, so the signal cannot be missed whenever the answer comes.
    QSignalSpy done(&view, &PanelResultados::ejecutado);
    QTest::mouseDClick(view.lista()->viewport(), Qt::LeftButton, {}, view.rectDeFila(1).center());
    QCOMPARE(view.seleccion(), 1);
    QVERIFY(!view.filaMarcada(1));  // only once the host answered
    QVERIFY(done.wait(2000));
    // The whole double click, with its separate presses and releases, must reach the host as a
    // single openPath.
    QCOMPARE(rig.host.calls().size(), 1);
    QCOMPARE(rig.host.calls().first().method, QStringLiteral("openPath"));
    QCOMPARE(rig.host.calls().first().arguments,
             (QVariantMap{{QStringLiteral("path"), threeFiles().at(1).path}}));
    QVERIFY(view.filaMarcada(1));
    QVERIFY(!view.filaMarcada(0));
    QCOMPARE(rig.panel.tipo(), PanelTipo::resultados);  // the panel stays

    // A failing open marks the row all the same.
    rig.host.answer(QStringLiteral("openPath"), false);
    // A single click selects the row and opens nothing; the button does the opening.
    QTest::mouseClick(view.lista()->viewport(), Qt::LeftButton, {}, view.rectDeFila(0).center());
    QCOMPARE(view.seleccion(), 0);
    view.botonAbrir()->click();
    QVERIFY(done.wait(2000));
    QVERIFY(view.filaMarcada(0));
    // Rows 1 and 0, in that order of opening. The refused open counts as well.
    QCOMPARE(view.abiertos().size(), 2);
}

// Revealing ends in the same ejecutado signal as opening, so the test can wait on it, but it
// leaves the list of opened entries untouched. The view is never shown: selecting and clicking the
// button work without that.
void TestPanelScreens::revealDoesNotMark()
{
    PanelRig rig;
    PanelResultados view(rig.ctx, threeFiles(), QStringLiteral("informe"));
    QSignalSpy done(&view, &PanelResultados::ejecutado);
    view.seleccionar(2);
    view.botonAbrirCarpeta()->click();
    QVERIFY(done.wait(2000));
    QCOMPARE(rig.host.calls().first().method, QStringLiteral("reveal"));
    QCOMPARE(rig.host.calls().first().arguments, (QVariantMap{{QStringLiteral("path"), threeFiles().at(2).path}}));
    QVERIFY(view.abiertos().isEmpty());
    QVERIFY(!view.filaMarcada(2));
}

void TestPanelScreens::keysAndClose()
{
    PanelRig rig;
    rig.panel.mostrarResultados(threeFiles(), QStringLiteral("informe"));
    PanelResultados view(rig.ctx, rig.panel.resultados(), rig.panel.consulta());
    QSignalSpy done(&view, &PanelResultados::ejecutado);
    // The keys go to the view itself, not to its list. The selection moves 0, 1, 2 and stays at 2;
    // Up then leads back to row 1, which Return opens.
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Down);  // stays on the last row
    QCOMPARE(view.seleccion(), 2);
    QTest::keyClick(&view, Qt::Key_Up);
    QTest::keyClick(&view, Qt::Key_Return);
    QVERIFY(done.wait(2000));
    // The second argument of ejecutado is the path that was acted on.
    QCOMPARE(done.first().at(1).toString(), threeFiles().at(1).path);
    view.botonCerrar()->click();
    // Closing empties the panel's state only; the view object lives on until the end of the test,
    // next to the new one built below.
    QCOMPARE(rig.panel.tipo(), PanelTipo::ninguno);
    // Opening again starts afresh: a new view, first row, nothing marked.
    rig.panel.mostrarResultados(threeFiles(), QStringLiteral("informe"));
    PanelResultados again(rig.ctx, rig.panel.resultados(), rig.panel.consulta());
    QCOMPARE(again.seleccion(), 0);
    QVERIFY(again.abiertos().isEmpty());
}

void TestPanelScreens::emptyList()
{
    PanelRig rig;
    PanelResultados view(rig.ctx, {}, QStringLiteral("nada"));
    QCOMPARE(view.tituloMostrado(), QStringLiteral("Encontré 0 carpetas"));
    QCOMPARE(view.filas(), 0);
    QVERIFY(!static_cast<GoldButton *>(view.botonAbrir())->isActive());
    QVERIFY(!view.botonAbrirCarpeta()->isEnabled());
    // Calls the actions directly, past the disabled buttons: with no row to act on, they must do
    // nothing by themselves.
    view.abrir();
    view.abrirCarpeta();
    QTest::keyClick(&view, Qt::Key_Return);
    // Lets any queued call run first; without this the check for no calls could pass merely
    // because it came too early.
    QCoreApplication::processEvents();
    QVERIFY(rig.host.calls().isEmpty());
}

// A gold button with nothing to do is unavailable to assistive technology too, not only grey:
// "Abrir" over an empty list, "Dar permisos" without a permissions service.
void TestPanelScreens::actionlessButtonsUnavailable()
{
    PanelRig rig;
    PanelResultados vacio(rig.ctx, {}, QStringLiteral("nada"));
    QVERIFY(!disponible(vacio.botonAbrir()));
    PanelResultados lleno(rig.ctx, threeFiles(), QStringLiteral("informe"));
    QVERIFY(disponible(lleno.botonAbrir()));

    // A context with nothing set in it, so the screen has to be built without a permissions
    // service.
    AppContext sinServicio;
    PermisosScreen sinPermisos(sinServicio);
    QVERIFY(!sinPermisos.botonDarPermisos()->hasAction());
    QVERIFY(!disponible(sinPermisos.botonDarPermisos()));
    PermisosRig permisos;
    PermisosScreen conPermisos(permisos.ctx);
    QVERIFY(disponible(conPermisos.botonDarPermisos()));
}

void TestPanelScreens::newListKeepsState()
{
    PanelRig rig;
    rig.panel.mostrarResultados(threeFiles(), QStringLiteral("informe"));
    PanelResultados view(rig.ctx, rig.panel.resultados(), rig.panel.consulta());
    QSignalSpy done(&view, &PanelResultados::ejecutado);
    view.seleccionar(1);
    view.abrir();
    QVERIFY(done.wait(2000));
    // A second search ends in the panel while it shows: same index, marks carried over.
    rig.panel.mostrarResultados(threeFiles().mid(0, 2) + QList<WsFile>{entry(QStringLiteral("/z/otro.txt"))},
                                QStringLiteral("otro"));
    QCOMPARE(view.subtituloMostrado(), QStringLiteral("“otro”"));
    QCOMPARE(view.seleccion(), 1);
    QVERIFY(view.filaMarcada(1));
    // Moves to the last of three rows, so that index 2 does not exist in the one-entry list that
    // follows.
    view.seleccionar(2);
    // A shorter list: the selection falls outside and returns to the first row.
    rig.panel.mostrarResultados({entry(QStringLiteral("/z/solo.txt"))}, QStringLiteral("solo"));
    QCOMPARE(view.seleccion(), 0);
    QCOMPARE(view.tituloMostrado(), QStringLiteral("Encontré un archivo"));
    // Forgets the earlier calls, so first() below is the open of the new entry and not the one
    // made at the start.
    rig.host.clear();
    view.abrir();
    QVERIFY(done.wait(2000));
    QCOMPARE(rig.host.calls().first().arguments.value(QStringLiteral("path")).toString(), QStringLiteral("/z/solo.txt"));
}

// The test body reads rows 0, 1 and 2 and expects a plural title, so n must be at least 3.
void TestPanelScreens::manyHits_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("three") << 3;
    QTest::newRow("a thousand") << 1000;
    QTest::newRow("ten thousand") << 10000;
}

// However many hits the search answers, the panel makes the same widgets (the rows are painted),
// shows them in the order given with their names and folders, and reaches the last by keyboard.
void TestPanelScreens::manyHits()
{
    QFETCH(int, n);
    PanelRig rig;
    const QList<WsFile> hits = muchos(n);
    QElapsedTimer reloj;
    // Measures from building the view until it is exposed and its events are processed; making the
    // list of hits is left out.
    reloj.start();
    PanelResultados view(rig.ctx, hits, QStringLiteral("informe"));
    view.resize(560, 430);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    qInfo().noquote() << n << "hits shown in" << reloj.elapsed() << "ms";  // a figure, never a check

    // The yardstick: a view with a single hit at the same size. An equal number of child widgets
    // shows that the number does not grow with the hits.
    PanelResultados uno(rig.ctx, muchos(1), QStringLiteral("informe"));
    uno.resize(560, 430);
    uno.show();
    QVERIFY(QTest::qWaitForWindowExposed(&uno));
    QCOMPARE(view.findChildren<QWidget *>().size(), uno.findChildren<QWidget *>().size());

    QCOMPARE(view.filas(), n);
    QCOMPARE(view.tituloMostrado(), QStringLiteral("Encontré ") + QString::number(n) + QStringLiteral(" archivos"));
    // The first three rows cover the three folders, one of them outside the workspace. With n = 3
    // the last index is 2 again, which merely repeats a check.
    for (int i : {0, 1, 2, n - 1}) {
        QAccessibleInterface *c = celda(view, i);
        QVERIFY(c);
        QCOMPARE(c->text(QAccessible::Name), hits.at(i).name());
        QCOMPARE(c->text(QAccessible::Description), rv::carpetaDe(hits.at(i).path));
        QCOMPARE(view.filaConPill(i), !hits.at(i).insideWorkspace);
    }
    // The first rows are drawn one under the other, from the top, in the order given.
    QCOMPARE(view.rectDeFila(0).top(), 0);
    // QRect::bottom() is the last pixel row inside the rectangle, so bottom() + 1 is where an
    // adjoining row starts: no gap and no overlap.
    QCOMPARE(view.rectDeFila(1).top(), view.rectDeFila(0).bottom() + 1);
    QCOMPARE(view.lista()->indexAt(view.rectDeFila(2).center()).row(), 2);

    // Down to the last row: it scrolls into sight and opens.
    QSignalSpy done(&view, &PanelResultados::ejecutado);
    // Starts one row short of the end: the first Down reaches n - 1 and the second has to stay
    // there. For n = 3 that is 1, 2, 2.
    view.seleccionar(n - 2);
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.seleccion(), n - 1);
    // The row must lie entirely within the visible area; a row cut off at the edge would fail.
    QVERIFY(view.lista()->viewport()->rect().contains(view.rectDeFila(n - 1)));
    QTest::keyClick(&view, Qt::Key_Return);
    QVERIFY(done.wait(2000));
    QCOMPARE(done.first().at(1).toString(), hits.last().path);
    QVERIFY(view.filaMarcada(n - 1));
}

// What a screen reader meets: each row a list item named after the entry and described by its
// folder, "Abierto" once opened; the selected row is the one selected for it too, and selecting
// a row through it moves the panel's selection, so "Abrir" opens that row.
void TestPanelScreens::rowsThroughAccessibility()
{
    PanelRig rig;
    PanelResultados view(rig.ctx, threeFiles(), QStringLiteral("informe"));
    view.resize(560, 430);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QAccessibleInterface *lista = QAccessible::queryAccessibleInterface(view.lista());
    QVERIFY(lista);
    QCOMPARE(lista->text(QAccessible::Name), QStringLiteral("Resultados"));
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *c = celda(view, i);
        QVERIFY(c);
        QCOMPARE(c->role(), QAccessible::ListItem);
        QCOMPARE(c->text(QAccessible::Name), threeFiles().at(i).name());
        // Exactly one row is reported as selected at the start, the first.
        QCOMPARE(c->state().selected, i == 0);
    }
    QSignalSpy done(&view, &PanelResultados::ejecutado);
    QTest::keyClick(&view, Qt::Key_Down);
    QVERIFY(celda(view, 1)->state().selected);
    QVERIFY(!celda(view, 0)->state().selected);

    QAccessibleInterface *tercera = celda(view, 2);
    QVERIFY(tercera->actionInterface());
    // Toggling an unselected row selects it, and the earlier selection on row 1 has to go, both in
    // the view and in what the screen reader is told.
    tercera->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(view.seleccion(), 2);
    QVERIFY(view.filaSeleccionada(2) && !view.filaSeleccionada(1));
    QVERIFY(celda(view, 2)->state().selected && !celda(view, 1)->state().selected);
    // Unselecting it leaves the panel's selection where it was.
    tercera->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(view.seleccion(), 2);
    QVERIFY(celda(view, 2)->state().selected);

    view.botonAbrir()->click();
    QVERIFY(done.wait(2000));
    QCOMPARE(done.first().at(1).toString(), threeFiles().at(2).path);
    // Opening adds to the description and does not replace it: the folder comes first, then ".
    // Abierto". The name stays as it was.
    QCOMPARE(celda(view, 2)->text(QAccessible::Description), QStringLiteral("/Users/ana/Downloads. Abierto"));
}

void TestPanelScreens::permisosFirstStart()
{
    PermisosRig rig;
    rig.service.init();
    PermisosScreen screen(rig.ctx);
    // The service may still be checking when the screen is built, so the test polls until it is
    // done; the rows are read only after that.
    QTRY_VERIFY(!rig.service.revisando());
    QCOMPARE(screen.filas(), 4);
    const QStringList titles{QStringLiteral("Tus carpetas"), QStringLiteral("Controlar la música"),
                             QStringLiteral("Controlar el sistema"), QStringLiteral("Música")};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(screen.tituloFila(i), titles.at(i));
        QCOMPARE(screen.iconoFila(i), QStringLiteral("radio_button_unchecked"));
        // The value is alpha, red, green, blue: white at 0x73 = 115 of 255, about 45 % opaque.
        QCOMPARE(screen.colorFila(i), QColor::fromRgba(0x73FFFFFF));
        QCOMPARE(screen.textoFila(i), rig.service.items().at(i).descripcion);
    }
    QCOMPARE(screen.botonDarPermisos()->label(), QStringLiteral("Dar permisos"));
    QVERIFY(screen.botonDarPermisos()->isActive());
    QVERIFY(screen.botonAjustes()->isEnabled());
    QVERIFY(screen.botonContinuar()->isEnabled());
}

void TestPanelScreens::permisosAskAll()
{
    PermisosRig rig;
    // Puts a Documents folder in the test home before anything is asked; row 0 is expected to end
    // up granted further down.
    QVERIFY(QDir(rig.env.home()).mkpath(QStringLiteral("Documents")));
    rig.host.answer(QStringLiteral("accesibilidad"), false);
    // The automation prompt waits until the test answers it.
    rig.runner.enqueue(ScriptedAnswer::never());
    PermisosScreen screen(rig.ctx);
    screen.botonDarPermisos()->click();
    // Checked right after the click with no waiting: the service has to be busy at once, which
    // keeps the other two buttons locked from the start.
    QVERIFY(rig.service.ocupado());
    QCOMPARE(screen.botonDarPermisos()->label(), QStringLiteral("Esperando tu respuesta…"));
    QVERIFY(screen.botonDarPermisos()->busy());
    QVERIFY(screen.botonDarPermisos()->spinnerVisible());
    QVERIFY(!screen.botonAjustes()->isEnabled());
    QVERIFY(!screen.botonContinuar()->isEnabled());
    // Rows change as their own asks end: folders granted, accessibility still pending.
    QTRY_COMPARE(screen.iconoFila(0), QStringLiteral("check_circle"));
    QCOMPARE(screen.colorFila(0), QColor::fromRgba(0xFF3DB87A));
    // One request at the runner means the automation prompt is out; only then does an unchanged
    // row 1 show that it is waiting for its answer.
    QTRY_COMPARE(rig.runner.requests().size(), 1);
    QCOMPARE(screen.iconoFila(1), QStringLiteral("radio_button_unchecked"));
    QVERIFY(rig.service.ocupado());
}

void TestPanelScreens::permisosButtons()
{
    PermisosRig rig;
    // Automation refused, no player reached: asking all ends with an amber row.
    rig.runner.enqueue(ScriptedAnswer::exit(1));
    PermisosScreen screen(rig.ctx);
    // The callback writes to this local by reference, so the test waits for it before going on.
    bool done = false;
    rig.service.pedirTodos([&done]() { done = true; });
    QTRY_VERIFY(done);
    // Row 2 is "Controlar el sistema". This test scripts no host answer for it, and it still has
    // to end as refused, with a text that points to the system settings.
    QCOMPARE(screen.iconoFila(2), QStringLiteral("error"));
    QCOMPARE(screen.colorFila(2), QColor::fromRgba(0xFFF5A623));
    QCOMPARE(screen.textoFila(2), QStringLiteral("Sin permiso. Se activa en Ajustes del sistema."));
    QCOMPARE(screen.botonDarPermisos()->label(), QStringLiteral("Dar permisos"));
    QVERIFY(screen.botonAjustes()->isEnabled());

    // A second rig with an empty runner, so that the only request seen is the one the settings
    // button makes. The count of one also requires that the check made by init() starts no
    // process.
    PermisosRig fresh;
    fresh.service.init();
    QTRY_VERIFY(!fresh.service.revisando());
    PermisosScreen second(fresh.ctx);
    second.botonAjustes()->click();
    QTRY_COMPARE(fresh.runner.requests().size(), 1);
    QCOMPARE(fresh.runner.requests().first().arguments.first(),
             QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"));
    QVERIFY(fresh.service.mostrar());  // the screen stays
    second.botonContinuar()->click();
    QVERIFY(!fresh.service.mostrar());
    // Continuing stores the number 2, which goes with the screen no longer being due. Comparing
    // optionals makes a value that was never written fail too.
    QCOMPARE(fresh.prefs->integer(QStringLiteral("permisosVersion")), std::optional<qint64>(2));
}

// Writes pictures for people to look at; nothing compares them. It fails only if a wait runs out
// or a file cannot be written. Each scene has its own block, so its view and rig are gone, and the
// shared sound pointer cleared, before the next one starts.
void TestPanelScreens::gallery()
{
    {
        PanelRig rig;
        QList<WsFile> many = threeFiles();
        // Adds the cases that are hard on the layout: a very long name, a folder among files and a
        // second entry outside the workspace.
        many << entry(QStringLiteral("/Users/ana/Tavik/Imágenes/portada del informe anual con un nombre muy largo.png"))
             << entry(QStringLiteral("/Users/ana/Tavik/Informes"), true)
             << entry(QStringLiteral("/Users/ana/Music/informe.mp3"), false, false)
             << entry(QStringLiteral("/Users/ana/Tavik/Notas/informe.md"));
        PanelResultados view(rig.ctx, many, QStringLiteral("informe"));
        QSignalSpy done(&view, &PanelResultados::ejecutado);
        // Row 1 is opened and then row 2 selected, so the picture shows the opened mark and the
        // selection on different rows.
        view.seleccionar(1);
        view.abrir();
        QVERIFY(done.wait(2000));
        view.seleccionar(2);
        save(&view, QSize(560, 430), QStringLiteral("resultados_varios"));
    }
    {
        PanelRig rig;
        PanelResultados view(rig.ctx, {entry(QStringLiteral("/Users/ana/Tavik/Facturas"), true)},
                             QStringLiteral("facturas"));
        save(&view, QSize(560, 430), QStringLiteral("resultados_una_carpeta"));
    }
    {
        PanelRig rig;
        PanelResultados view(rig.ctx, {}, QStringLiteral("nada"));
        save(&view, QSize(560, 430), QStringLiteral("resultados_vacio"));
    }
    {
        PermisosRig rig;
        PermisosScreen screen(rig.ctx);
        // The same screen is drawn twice, wide and then narrow, so the second picture also shows
        // how it adapts to a resize.
        save(&screen, QSize(1000, 720), QStringLiteral("permisos_inicio_ancho"));
        save(&screen, QSize(420, 560), QStringLiteral("permisos_inicio_estrecho"));
    }
    {
        PermisosRig rig;
        QVERIFY(QDir(rig.env.home()).mkpath(QStringLiteral("Desktop")));
        rig.runner.enqueue(ScriptedAnswer::never());
        PermisosScreen screen(rig.ctx);
        rig.service.pedirTodos();
        // Waits until the automation prompt is out, so the picture is taken in the middle of the
        // asking; the prompt that never ends holds it there.
        QTRY_COMPARE(rig.runner.requests().size(), 1);
        save(&screen, QSize(1000, 720), QStringLiteral("permisos_esperando"));
    }
    {
        PermisosRig rig;
        // Accessibility is granted and automation refused, so the finished picture holds both
        // outcomes.
        rig.host.answer(QStringLiteral("accesibilidad"), true);
        rig.runner.enqueue(ScriptedAnswer::exit(1));
        PermisosScreen screen(rig.ctx);
        bool done = false;
        rig.service.pedirTodos([&done]() { done = true; });
        QTRY_VERIFY(done);
        save(&screen, QSize(1000, 720), QStringLiteral("permisos_resultado"));
    }
    qInfo().noquote() << "gallery written to" << galleryDir();
}

// Provides main() with a QApplication, which the widgets need. The test class is declared in this
// .cpp file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestPanelScreens)
#include "test_panel_screens.moc"
