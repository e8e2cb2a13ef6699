// The Files screen offscreen over a real workspace in a private home, the host's side of the
// workspace channel on a fake platform, a fake Mail and the image service against the fake web
// service: listing and trail, the search's wait and stale answers, row menus, renames, the
// editor's refusal of non-UTF-8 text, the mail dialog, new documents, images and import.

#include "app_context.h"
#include "data/doc_templates.h"
#include "engine/host_context.h"
#include "engine/method_channel.h"
#include "host/workspace_channel.h"
#include "screens/files/archivos_columnas.h"
#include "screens/files/archivos_dialogos.h"
#include "screens/files/archivos_migas.h"
#include "screens/files/archivos_view.h"
#include "services/http/tavik_http.h"
#include "services/mail/mail_service.h"
#include "services/workspace/imagen_service.h"
#include "services/workspace/workspace_service.h"
#include "tests/support/fake_host_platform.h"
#include "tests/support/fake_service.h"
#include "tests/support/test_env.h"
#include "theme/page_metrics.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/notice.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <utime.h>
#include <memory>

using namespace tavik;
using tavik::testing::FakeHostPlatform;

namespace {

// Stands in "<missing>" for a file that cannot be opened, so a comparison tells a file that is
// gone from one that is empty, and the failure message shows which it was.
QByteArray leer(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the parent folders as needed, so a single call can build a whole chain of them, and
// replaces what the file held. The QFile closes when it goes out of scope, so the bytes are on
// disk when the call returns. The write goes straight to disk, behind the workspace's back: the
// index has to be refreshed before a test can count on the listing.
void escribir(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sets the modification time of `path`, `segundos` from now.
void fechar(const QString &path, int segundos)
{
    // Negative values of `segundos` lie in the past. Call it after escribir(), as a write sets the
    // time to now again. The times are whole seconds, so files whose order matters need at least a
    // second between them.
    const time_t t = time(nullptr) + segundos;
    struct utimbuf u{t, t};
    QVERIFY(::utime(QFile::encodeName(path).constData(), &u) == 0);
}

// How much the hover tint covers the row at `row` of `lista`: the opacity of a pixel at the row's
// left end, where only the tint is painted.
int tinte(QListView *lista, int row)
{
    // visualRect() is in viewport coordinates, the same as the grabbed picture's, so the row has
    // to be scrolled into view. 0 means no tint at all, and higher values mean a stronger one, up
    // to 255.
    const QRect r = lista->visualRect(lista->model()->index(row, 0));
    return qAlpha(lista->viewport()->grab().toImage().pixel(r.left() + 6, r.center().y()));
}

// A small picture of one colour, encoded in memory. imagen() calls it once for the service's
// answer and once for the bytes it expects on disk, so it must give the same bytes at each call:
// keep anything random or dated out of it.
QByteArray png()
{
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A Mail that answers with what the test has put in its fields and keeps what it was asked to
// write. Its answers come on a later turn of the event loop, so a test can look at the dialog
// while it still waits.
class FakeMail : public MailService {
public:
    using MailService::MailService;
    // Without a value, cuentas() does not answer and the dialog goes on waiting. The default is a
    // successful answer with no accounts, which is a different case from Mail being unavailable.
    std::optional<MailRespuesta<QList<CuentaCorreo>>> cuentasAnswer = MailRespuesta<QList<CuentaCorreo>>::exito({});
    MailRespuesta<Nada> redactarAnswer = MailRespuesta<Nada>::exito(Nada{});
    struct Llamada {
        QStringList para;
        QString asunto, cuerpo, remitente;
        bool enviar;
        QStringList adjuntos;
    };
    // One entry per call to redactar(), in order, added at the moment of the call and so whether
    // or not the answer is a success.
    QList<Llamada> llamadas;

    void cuentas(QObject *context, Fin<QList<CuentaCorreo>> done) override
    {
        if (!cuentasAnswer)
            return;
        // The answer is copied now, so a test that changes cuentasAnswer before the timer fires
        // changes the next answer and not this one.
        const auto a = *cuentasAnswer;
        // The receiver of the timer is the caller's context: if that object is destroyed before
        // the event loop turns, `done` is not called on something that no longer exists. With no
        // context, the fake itself is the receiver.
        QTimer::singleShot(0, context ? context : this, [a, done] { done(a); });
    }
    void redactar(const QStringList &para, const QString &asunto, const QString &cuerpo, const QString &remitente,
                  bool enviar, const QStringList &adjuntos, QObject *context, Fin<Nada> done) override
    {
        llamadas.append({para, asunto, cuerpo, remitente, enviar, adjuntos});
        const auto a = redactarAnswer;
        QTimer::singleShot(0, context ? context : this, [a, done] { done(a); });
    }
    // These three drop their callback, so code that waits for one of them would not hear back. A
    // test that needs such an answer has to give the fake one first.
    void buscarContacto(const QString &, QObject *, Fin<QString>) override {}
    void buscarTelefono(const QString &, QObject *, Fin<TelefonoContacto>) override {}
    void abrirAjustesDeAutomatizacion(QObject *, std::function<void()>) override {}
};

// The whole screen ready to use: host side, workspace, Mail and a shown view of 1100 x 720. The
// constructor comes back once the workspace has started. Tests act through `view`, change the disk
// with escribir() and fechar(), and bring the index up to date with refrescar().
struct Rig {
    Rig()
    {
        // The host's side goes on the registry before the service is built over that same
        // registry, so that the calls of init() below find something to answer them.
        channel.registerOn(&registry);
        WorkspaceService::Settings s;
        s.demoraMs = 20;
        ws = std::make_unique<WorkspaceService>(nullptr, CanalWorkspace(&registry), nullptr, s);
        bool done = false;
        // `done` is captured by reference, so the constructor has to stay here until the callback
        // has run. The wait turns the event loop meanwhile, which lets an answer that arrives
        // later get through.
        ws->init([&] { done = true; });
        QVERIFY2(QTest::qWaitFor([&] { return done; }, 5000), "the workspace did not start");
        // The context is filled before the view is made from it. Mail and workspace are the ones
        // all the tests share; imagen() adds its service later, to this same object.
        ctx.workspace = ws.get();
        ctx.mail = &mail;
        view = std::make_unique<ArchivosView>(ctx);
        // A short wait between typing and searching keeps the tests fast. The 120 ms pause in
        // busquedaEsperaYRespuestaVieja() is four times this value, so raising one means raising
        // the other.
        view->setEsperaMs(30);
        view->resize(1100, 720);
        view->show();
    }
    QString root() const { return ws->root(); }
    // Indexes the workspace again and turns the event loop until that is finished. False after
    // five seconds without an answer, which is why the tests wrap it in QVERIFY.
    bool refrescar()
    {
        bool done = false;
        ws->refrescar([&] { done = true; });
        return QTest::qWaitFor([&] { return done; }, 5000);
    }
    // Looks only among the rows the view shows now, so the folder has to be open first:
    // "latin.txt" in Notas is found after abrirCarpeta() and not from the root. A name that is not
    // listed gives a WsFile with nothing set.
    WsFile fila(const QString &name) const
    {
        for (const WsFile &f : view->filas())
            if (f.name() == name)
                return f;
        return {};
    }
    QStringList nombres() const
    {
        QStringList out;
        for (const WsFile &f : view->filas())
            out.append(f.name());
        return out;
    }
    // The first dialog of type T that is open under the view's window, or null. Closed ones are
    // passed over, as they may still be children of the window for a while. Tests poll it both
    // ways, for a dialog to appear and for it to go; with two of one type open, it gives only the
    // first, as dosCreacionesALaVez() has to allow for.
    template<typename T>
    T *dialogo() const
    {
        for (T *d : view->window()->findChildren<T *>())
            if (d->isOpen())
                return d;
        return nullptr;
    }
    // Empty when no notice is on show, so comparing it with an empty string checks that an action
    // passed in silence.
    QString aviso() const
    {
        Notice *n = Notice::current(view.get());
        return n ? n->text() : QString();
    }

    // The order of the members matters. They are built from top to bottom and destroyed from
    // bottom to top: the view goes first, while the context, Mail and workspace it uses still
    // stand, and the environment with the private home goes last.
    testing::TestEnv env;
    FakeHostPlatform platform;
    engine::ChannelRegistry registry;
    WorkspaceChannel channel{platform};
    std::unique_ptr<WorkspaceService> ws;
    FakeMail mail;
    AppContext ctx;
    std::unique_ptr<ArchivosView> view;
};

// The names of the menu's buttons in the order findChildren() gives them, so a comparison checks
// both which entries there are and how they follow one another. Children that are not buttons are
// left out.
QStringList etiquetasMenu(QWidget *menu)
{
    QStringList out;
    for (QAbstractButton *b : menu->findChildren<QAbstractButton *>())
        out.append(b->accessibleName());
    return out;
}

// Pictures go under the build folder when the variable names one and under the system's temporary
// folder otherwise, so the test can also be run by hand.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(QStringLiteral("gallery/files"));
    QDir().mkpath(dir);
    return dir;
}

// Pending events run first, so that layouts and repaints asked for just before are in the picture.
// Nothing is compared with an earlier picture: they are there to be looked at.
void save(QWidget *w, const QString &name)
{
    QApplication::processEvents();
    w->grab().save(galleryDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace

// Tests that need the screen build a Rig of their own, with its own workspace, so none depends on
// files another has left. A slot whose name ends in _data gives the rows for the slot of the same
// name, which then runs once per row.
class TestArchivosView : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. Notices stay for a minute, longer than the tests
    // wait for one, so an empty aviso() means that none was shown and not that one has already
    // gone.
    void init() { Notice::setDefaultDurationMs(60000); }
    void listadoYMigas();
    void encabezadoCabeEnElAncho_data();
    void encabezadoCabeEnElAncho();
    void migasCedenPrimeroLasDelMedio_data();
    void migasCedenPrimeroLasDelMedio();
    void columnasSegunElAncho_data();
    void columnasSegunElAncho();
    void refrescoConservaScrollYFila_data();
    void refrescoConservaScrollYFila();
    void busquedaEsperaYRespuestaVieja();
    void filasSeResuelvenAlListar();
    void indiceNuevoSoloTocaLoQueCambia();
    void listadoSigueElCambio_data();
    void listadoSigueElCambio();
    void brilloSigueAlArchivo();
    void alcance();
    void menusPorTipo_data();
    void menusPorTipo();
    void renombrar_data();
    void renombrar();
    void noUtf8NoSeAbre();
    void editorGuarda();
    void editorGuardaConCrlf();
    void editorDevuelveLosMismosBytes_data();
    void editorDevuelveLosMismosBytes();
    void correo_data();
    void correo();
    void correoEnvioYBorrador();
    void correoFalloGuardaLoEscrito();
    void plantillas_data();
    void plantillas();
    void dosCreacionesALaVez();
    void imagen();
    void traer();
    void gallery();
};

// Goes down two folders and back up, checking at each stop that title, crumbs, back label and rows
// agree, and ends in a folder with nothing in it. Léeme.md and Ideas are not written here: the new
// workspace brings them.
void TestArchivosView::listadoYMigas()
{
    Rig r;
    escribir(r.root() + QStringLiteral("/Notas/Sub/hondo.md"), "x");
    escribir(r.root() + QStringLiteral("/Notas/acta.md"), "hola");
    QVERIFY(r.refrescar());
    QVERIFY(r.nombres().contains(QStringLiteral("Notas")));
    QVERIFY(r.nombres().contains(QStringLiteral("Léeme.md")));
    QCOMPARE(r.view->titulo(), QStringLiteral("Archivos"));
    // At the root there is no folder to go back to, so the back label is empty; the summary is
    // empty because it speaks only of searches.
    QCOMPARE(r.view->textoVolver(), QString());
    QCOMPARE(r.view->resumen(), QString());

    r.view->abrirFila(r.fila(QStringLiteral("Notas")));
    QCOMPARE(r.view->titulo(), QStringLiteral("Notas"));
    // A crumb holds its label, the folder it opens and whether it is the current one. The root's
    // has an empty path, the same value that abrirCarpeta() takes for the root.
    QCOMPARE(r.view->migas(), (QList<Miga>{{QStringLiteral("Tavik"), QString(), false},
                                          {QStringLiteral("Notas"), r.root() + QStringLiteral("/Notas"), true}}));
    QCOMPARE(r.view->textoVolver(), QStringLiteral("Volver a Tavik"));
    QVERIFY(r.nombres().contains(QStringLiteral("acta.md")));

    r.view->abrirFila(r.fila(QStringLiteral("Sub")));
    QCOMPARE(r.view->textoVolver(), QStringLiteral("Volver a Notas"));
    QCOMPARE(r.view->migas().size(), 3);
    QCOMPARE(r.nombres(), QStringList{QStringLiteral("hondo.md")});
    // Each call goes up a single folder: from Sub to Notas, then from Notas to the root.
    r.view->subir();
    QCOMPARE(r.view->titulo(), QStringLiteral("Notas"));
    r.view->subir();
    QCOMPARE(r.view->titulo(), QStringLiteral("Archivos"));

    r.view->abrirFila(r.fila(QStringLiteral("Ideas")));
    QVERIFY(r.view->vacioVisible());
    // The second text ends with the path of the workspace's root, not with that of the empty
    // folder on show.
    QCOMPARE(r.view->textosVacio(),
             (QStringList{QStringLiteral("Todavía no hay nada acá"),
                          QStringLiteral("Crea algo con \"Nuevo\" o traé archivos de otras carpetas.\n") + r.root()}));
}

void TestArchivosView::encabezadoCabeEnElAncho_data()
{
    QTest::addColumn<int>("ancho");
    QTest::addColumn<QString>("carpeta");  // under the root; "" = the root
    // Whether the two pills are expected without their labels.
    QTest::addColumn<bool>("compacto");
    const QString hondo = QStringLiteral("Documentos/Proyectos del equipo/Presupuestos anuales");
    // The section beside the sidebar in a 1200-wide window, and in a 720-wide one.
    QTest::newRow("1200 window, root") << 899 << QString() << false;
    QTest::newRow("1200 window, three folders down") << 899 << hondo << false;
    QTest::newRow("720 window, root") << 419 << QString() << true;
    QTest::newRow("720 window, three folders down") << 419 << hondo << true;
    QTest::newRow("too narrow for the labels, root") << 520 << QString() << true;
}

// The header row (title and trail, the two Finder pills) never asks for more than the screen
// has: where the pills' labels leave the title no room they show their icons only (the label
// becomes the tooltip), and the trail gives way crumb by crumb; nothing leaves the row or
// overlaps.
void TestArchivosView::encabezadoCabeEnElAncho()
{
    QFETCH(int, ancho);
    QFETCH(QString, carpeta);
    QFETCH(bool, compacto);
    Rig r;
    const QString hondo = r.root() + QStringLiteral("/Documentos/Proyectos del equipo/Presupuestos anuales");
    // One file three folders down is enough to create the whole chain. Its path has to match the
    // one in the data rows, which name the same folders relative to the root.
    escribir(hondo + QStringLiteral("/Borrador.md"), "x");
    QVERIFY(r.refrescar());
    r.view->abrirCarpeta(carpeta.isEmpty() ? QString() : r.root() + QLatin1Char('/') + carpeta);
    r.view->resize(ancho, 700);
    QApplication::processEvents();
    // Qt does not let a laid-out window get smaller than its layout's minimum, so a header that
    // asked for too much would show up here, with the number, before the width check below waits
    // in vain.
    QVERIFY2(r.view->minimumSizeHint().width() <= ancho, qPrintable(QString::number(r.view->minimumSizeHint().width())));
    QTRY_COMPARE(r.view->width(), ancho);
    QApplication::processEvents();

    // The widgets sit in different parents, and their own positions cannot be compared. This gives
    // each one's rectangle in the view's coordinates.
    auto caja = [&](const QWidget *w) { return QRect(w->mapTo(r.view.get(), QPoint(0, 0)), w->size()); };
    QAbstractButton *finder = nullptr, *anclar = nullptr;
    QList<MigaBoton *> migas;
    // The pills are looked up by accessible name, as that stays the same when they drop their
    // label. Hidden buttons are skipped so that only what the owner sees is measured.
    for (QAbstractButton *b : r.view->findChildren<QAbstractButton *>()) {
        if (!b->isVisible())
            continue;
        if (b->accessibleName() == QStringLiteral("Abrir en Finder"))
            finder = b;
        else if (b->accessibleName() == QStringLiteral("Anclar en la barra lateral"))
            anclar = b;
        else if (auto *m = dynamic_cast<MigaBoton *>(b))
            migas.append(m);
    }
    QVERIFY(finder && anclar);
    // Four crumbs are the root's and one for each of the three folders.
    QCOMPARE(migas.size(), carpeta.isEmpty() ? 1 : 4);
    // findChildren() does not promise the order on screen, and the checks below go from left to
    // right.
    std::sort(migas.begin(), migas.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    const int derecha = ancho - kPageMargin;
    for (QAbstractButton *b : {finder, anclar}) {
        if (compacto) {
            QCOMPARE(b->size(), QSize(38, 38));
            QCOMPARE(b->toolTip(), b->accessibleName());
        } else {
            // More than 114 pixels, so clearly not the 38-pixel square of the compact form. Being
            // as wide as its own size hint shows that the label is not squeezed, and so there is
            // no tooltip to stand in for it.
            QVERIFY(b->width() > 3 * 38);
            QCOMPARE(b->width(), b->sizeHint().width());
            QCOMPARE(b->toolTip(), QString());
        }
    }
    QVERIFY(caja(anclar).right() <= derecha);
    // QRect::right() is the last pixel inside the rectangle, so a strict comparison with the next
    // one's left is enough to say that they do not overlap.
    QVERIFY(caja(finder).right() < caja(anclar).left());
    // The title and every crumb stand left of the pills, the crumbs one after another.
    const StyledLabel *titulo = nullptr;
    for (const StyledLabel *l : r.view->findChildren<StyledLabel *>())
        if (l->isVisible() && l->text() == r.view->titulo())
            titulo = l;
    QVERIFY(titulo);
    QVERIFY(caja(titulo).left() >= kPageMargin);
    QVERIFY(caja(titulo).right() < caja(finder).left());
    // One pixel before the margin, because the comparison in the loop is strict: the first crumb
    // may start exactly at the margin.
    int antes = kPageMargin - 1;
    for (MigaBoton *m : std::as_const(migas)) {
        const QRect c = caja(m);
        QVERIFY2(c.left() > antes && c.right() < caja(finder).left(), qPrintable(m->text()));
        antes = c.right();
        // A crumb drawn short tells its whole label in its tooltip.
        QCOMPARE(m->toolTip(), m->textoVisible() == m->text() ? QString() : m->text());
    }
    // The root's crumb and the current one are the last to give way: whole at the usual width.
    if (ancho >= 899) {
        QCOMPARE(migas.first()->textoVisible(), migas.first()->text());
        QCOMPARE(migas.last()->textoVisible(), migas.last()->text());
    }
}

void TestArchivosView::migasCedenPrimeroLasDelMedio_data()
{
    // How much less room than the trail asks: -1 its least, -2 what the middle crumbs can give
    // and 10 more.
    QTest::addColumn<int>("falta");
    QTest::addColumn<QList<bool>>("enteras");  // per crumb: its whole label shown
    // The four values follow the crumbs from the root's to the current one. Read downwards, the
    // rows show the order of giving way: nobody, the middle two, those and the current one, and at
    // last the root's as well.
    QTest::newRow("room for all") << 0 << QList<bool>{true, true, true, true};
    QTest::newRow("short by 40") << 40 << QList<bool>{true, false, false, true};
    QTest::newRow("short by more than the middle gives") << -2 << QList<bool>{true, false, false, false};
    QTest::newRow("the least room") << -1 << QList<bool>{false, false, false, false};
}

// Short of room, the crumbs between the root's and the current one give way first, then the
// current one, then the root's; the trail always fits the room it has (down to its least) and
// no crumb goes under its first letter and an ellipsis.
void TestArchivosView::migasCedenPrimeroLasDelMedio()
{
    QFETCH(int, falta);
    QFETCH(QList<bool>, enteras);
    QWidget host;
    auto *layout = new MigasLayout(&host);
    QList<MigaBoton *> migas;
    const QStringList etiquetas{QStringLiteral("Tavik"), QStringLiteral("Documentos"), QStringLiteral("Proyectos del equipo"),
                                QStringLiteral("Presupuestos anuales")};
    for (int i = 0; i < etiquetas.size(); ++i) {
        if (i > 0) {
            auto *chevron = new QWidget(&host);
            chevron->setFixedSize(14, 14);
            layout->addWidget(chevron);
        }
        migas.append(new MigaBoton(etiquetas[i], i == etiquetas.size() - 1, &host));
        layout->addWidget(migas.last());
    }
    // In a Qt layout the item of a hidden widget counts as empty. The host is not shown in this
    // test, so its children are shown by hand before the layout is asked for its sizes.
    for (QWidget *w : host.findChildren<QWidget *>())
        w->show();
    const int pide = layout->sizeHint().width();
    const int minimo = layout->minimumSize().width();
    // Without a difference between the two there would be nothing to give, and the rows that are
    // short of room would prove nothing.
    QVERIFY(minimo < pide);
    // What a crumb can give is its full width less its least one. If the middle two could give 60
    // and 110, the trail would be 180 short: 170 from them, and the last 10 have to come from the
    // current crumb.
    if (falta == -2)
        falta = 10 + migas[1]->sizeHint().width() - migas[1]->minimumSizeHint().width() + migas[2]->sizeHint().width()
                - migas[2]->minimumSizeHint().width();
    // By now a negative value can only be -1, the least width. Other values are taken off the full
    // width but held at the least, so no row asks the layout for less than it says it needs.
    const int ancho = falta < 0 ? minimo : std::max(minimo, pide - falta);
    layout->setGeometry(QRect(0, 0, ancho, 22));
    int antes = -1;
    // The children come in the order they were made, which is that of the trail. Those that are
    // not in the layout, such as a part of a crumb, are skipped.
    for (QWidget *w : host.findChildren<QWidget *>()) {
        if (layout->indexOf(w) < 0)
            continue;
        QVERIFY(w->x() > antes);
        QVERIFY(w->width() >= w->minimumSizeHint().width());
        antes = w->geometry().right();
    }
    // The right edge is the last pixel used, so in a width of 200 it may be 199 at most.
    QVERIFY2(antes < ancho, qPrintable(QStringLiteral("%1 in %2").arg(antes).arg(ancho)));
    for (int i = 0; i < migas.size(); ++i) {
        QVERIFY(migas[i]->textoVisible().size() >= 2);
        QCOMPARE(migas[i]->textoVisible() == migas[i]->text(), enteras[i]);
        if (!enteras[i])
            QVERIFY2(migas[i]->textoVisible().endsWith(QChar(0x2026)), qPrintable(migas[i]->textoVisible()));
    }
}

void TestArchivosView::columnasSegunElAncho_data()
{
    QTest::addColumn<int>("ancho");  // a row of the list
    QTest::addColumn<bool>("tipo");
    QTest::addColumn<bool>("tamano");
    // A row is 88 pixels narrower than its screen: 1100 gives 1012 and 640 gives 552. The two
    // windows are the sections of 899 and 419 pixels from encabezadoCabeEnElAncho_data(), which
    // give 811 and 331.
    QTest::newRow("1100 screen") << 1012 << true << true;
    QTest::newRow("1200 window") << 811 << true << true;
    QTest::newRow("640 screen") << 552 << true << true;
    // The step in between, where the type column has already gone and the size column still fits.
    QTest::newRow("480") << 480 << false << true;
    QTest::newRow("720 window") << 331 << false << false;
}

// The columns share the row 6 : 3 : 3 : 2 while the date column still shows a date whole; on a
// narrower row "Tipo" goes first, then "Tamaño", rather than crush the dates. The columns shown
// stand side by side up to the menu's.
void TestArchivosView::columnasSegunElAncho()
{
    QFETCH(int, ancho);
    QFETCH(bool, tipo);
    QFETCH(bool, tamano);
    // The row starts at 100 and not at 0, so that a menu column placed without regard to the row's
    // own top would fail the check below.
    const QRect fila(0, 100, ancho, kFilaAlto);
    const Columnas c = columnas(fila);
    // A column that is left out comes back as an empty rectangle.
    QCOMPARE(!c.tipo.isEmpty(), tipo);
    QCOMPARE(!c.tamano.isEmpty(), tamano);
    QList<QRect> mostradas{c.nombre};
    for (const QRect &col : {c.tipo, c.modificado, c.tamano})
        if (!col.isEmpty())
            mostradas.append(col);
    QCOMPARE(mostradas.first().left(), kPadX);
    // No gap and no overlap: since right() is the last pixel inside, the next column has to start
    // one further on. Columns that were left out are not in the list, so the ones that stay have
    // to close ranks.
    for (int i = 1; i < mostradas.size(); ++i)
        QCOMPARE(mostradas[i].left(), mostradas[i - 1].right() + 1);
    QCOMPARE(mostradas.last().right() + 1, c.menu.left());
    QCOMPARE(c.menu, QRect(ancho - kPadX - kMenuCol, 100, kMenuCol, kFilaAlto));
    for (const QRect &col : std::as_const(mostradas))
        QCOMPARE(col.height(), kFilaAlto);
    // With 700 pixels to share, the 14 parts are 50 each: 300, 150, 150 and 100. The size column
    // is checked with "at least" because whole pixels do not always divide evenly and it may get
    // what is left over.
    if (tipo && tamano) {
        QCOMPARE(c.nombre.width(), 2 * c.tipo.width());
        QCOMPARE(c.tipo.width(), c.modificado.width());
        QVERIFY(c.tamano.width() >= c.tipo.width() * 2 / 3);
    }
    // The dates and the heading show whole.
    const QFontMetrics fm(textStyle(TextRole::BodySmall).withSize(12.5).font());
    // textoFila() gives the text as it is drawn in that width, so getting the same text back means
    // that it was not cut short.
    for (const QString &fecha : {QStringLiteral("Hoy, 09:05"), QStringLiteral("Hace 3 días"), QStringLiteral("30 may 2024")})
        QCOMPARE(textoFila(fm, fecha, c.modificado.width()), fecha);
    QVERIFY(QFontMetrics(textStyle(TextRole::LabelSmall).font()).horizontalAdvance(QStringLiteral("Modificado"))
            <= c.modificado.width());
}

void TestArchivosView::refrescoConservaScrollYFila_data()
{
    QTest::addColumn<QString>("cambio");
    QTest::newRow("nothing changed") << QString();
    QTest::newRow("a file added") << QStringLiteral("agregar");
    QTest::newRow("a file removed") << QStringLiteral("quitar");
    QTest::newRow("the current file changed") << QStringLiteral("cambiar");
}

// A refresh of the workspace index keeps the list where the owner left it: the scroll position
// and the current row.
void TestArchivosView::refrescoConservaScrollYFila()
{
    QFETCH(QString, cambio);
    Rig r;
    // The number is padded to two digits, nota00 to nota39, enough files for the list to need a
    // scroll bar.
    for (int i = 0; i < 40; ++i)
        escribir(r.root() + QStringLiteral("/nota%1.md").arg(i, 2, 10, QLatin1Char('0')), "x");
    QVERIFY(r.refrescar());
    QListView *lista = r.view->lista();
    QTRY_VERIFY(lista->verticalScrollBar()->maximum() > 0);
    const int fila = int(r.view->filas().indexOf(r.fila(QStringLiteral("nota30.md"))));
    // Newest first: the row's place depends on the file system's time stamps, not on the name.
    QVERIFY2(fila >= 0, qPrintable(r.nombres().join(u',')));
    // The current row is set first because making a row current can scroll the list to show it;
    // the position under test is set after that.
    lista->setCurrentIndex(lista->model()->index(fila, 0));
    lista->verticalScrollBar()->setValue(lista->verticalScrollBar()->maximum() / 2);
    const int scroll = lista->verticalScrollBar()->value();
    QVERIFY(scroll > 0);

    // Rewriting nota30 makes it the newest file, so its row moves. The current row then has to
    // follow the file and not stay at the old number.
    if (cambio == QStringLiteral("agregar"))
        escribir(r.root() + QStringLiteral("/nota05b.md"), "x");
    else if (cambio == QStringLiteral("quitar"))
        QVERIFY(QFile::remove(r.root() + QStringLiteral("/nota39.md")));
    else if (cambio == QStringLiteral("cambiar"))
        escribir(r.root() + QStringLiteral("/nota30.md"), "más largo que antes");
    QVERIFY(r.refrescar());
    QCoreApplication::processEvents();

    QCOMPARE(r.nombres().contains(QStringLiteral("nota05b.md")), cambio == QStringLiteral("agregar"));
    QCOMPARE(r.nombres().contains(QStringLiteral("nota39.md")), cambio != QStringLiteral("quitar"));
    QVERIFY(lista->currentIndex().isValid());
    QCOMPARE(lista->currentIndex().data().toString(), QStringLiteral("nota30.md"));
    QCOMPARE(lista->verticalScrollBar()->value(), scroll);
}

void TestArchivosView::busquedaEsperaYRespuestaVieja()
{
    Rig r;
    // A search as the view asked for it, with the callback kept so that the test decides when each
    // answer arrives, and in which order.
    struct Pedido {
        QString texto;
        WsScope scope;
        std::function<void(const QList<WsFile> &)> done;
    };
    QList<Pedido> pedidos;
    // Takes the place of the real search. It only notes the request, so the view waits until the
    // test calls `done`.
    r.view->setBuscador([&](const QString &t, WsScope s, QObject *, std::function<void(const QList<WsFile> &)> d) {
        pedidos.append({t, s, std::move(d)});
    });
    QLineEdit *campo = r.view->campoBusqueda();
    // Typed and erased within the wait: no search at all.
    QTest::keyClicks(campo, QStringLiteral("ab"));
    // The view counts as searching from the first key, before any request has left.
    QVERIFY(r.view->buscando());
    QTest::keyClick(campo, Qt::Key_Backspace);
    QTest::keyClick(campo, Qt::Key_Backspace);
    QVERIFY(!r.view->buscando());
    // Long enough for the wait to have run out if erasing the text had not cancelled it.
    QTest::qWait(120);
    QCOMPARE(pedidos.size(), 0);
    QVERIFY(!r.view->resultados());

    // Two searches; the first answer arrives last and is dropped.
    QTest::keyClicks(campo, QStringLiteral("le"));
    QTRY_COMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos[0].texto, QStringLiteral("le"));
    QTest::keyClicks(campo, QStringLiteral("e"));
    // The field was edited again: an answer for "le" arriving before the next search leaves is
    // already old, and the list stays as it was, still searching.
    WsFile viejo;
    // A result that would be easy to notice if it got into the list, as the search for "le" is no
    // longer the one the field asks for.
    viejo.path = r.root() + QStringLiteral("/Notas");
    viejo.isDir = true;
    viejo.insideWorkspace = true;
    pedidos[0].done({viejo});
    QVERIFY(!r.view->resultados());
    QVERIFY(r.view->buscando());
    QTRY_COMPARE(pedidos.size(), 2);
    WsFile hit;
    hit.path = r.root() + QStringLiteral("/Léeme.md");
    hit.insideWorkspace = true;
    pedidos[1].done({hit});
    QCOMPARE(r.view->filas(), QList<WsFile>{hit});
    QCOMPARE(r.view->resumen(), QStringLiteral("1 resultado en el workspace"));
    // The older answer is empty and comes after the newer one: if it were taken, it would wipe the
    // hit from the list.
    pedidos[0].done({});
    QCOMPARE(r.view->filas(), QList<WsFile>{hit});
    QVERIFY(!r.view->buscando());

    // Erasing while an answer is on its way: back to the folder, the answer is dropped.
    QTest::keyClicks(campo, QStringLiteral("x"));
    QTRY_COMPARE(pedidos.size(), 3);
    // The field is emptied with keys, as the owner would do it, while the third request is still
    // open.
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Delete);
    pedidos[2].done({});
    QVERIFY(!r.view->resultados());

    // No hits, typed with leading spaces: the spaces stay inside the quotes.
    QTest::keyClicks(campo, QStringLiteral("  zz"));
    QTRY_COMPARE(pedidos.size(), 4);
    pedidos[3].done({});
    QCOMPARE(r.view->resumen(), QStringLiteral("Sin resultados para \"  zz\""));
    QVERIFY(r.view->vacioVisible());
    QCOMPARE(r.view->textosVacio().first(), QStringLiteral("Nada con ese nombre"));
}

// Whether a row lies inside the workspace is settled once per listing: painting (a hover fade
// repaints at every frame) does not ask the file system again, so a repaint after the entry
// changed on disk draws the row as it was listed, and the next listing shows the change.
void TestArchivosView::filasSeResuelvenAlListar()
{
    Rig r;
    const QString carpeta = r.root() + QStringLiteral("/Carpeta");
    escribir(carpeta + QStringLiteral("/nota.md"), "x");
    // This hit says of itself that it is inside. The test shows that dentro() does not stop at
    // that mark and looks at where the path really leads.
    WsFile hit;
    hit.path = carpeta + QStringLiteral("/nota.md");
    hit.insideWorkspace = true;
    r.view->setBuscador([&](const QString &, WsScope, QObject *, std::function<void(const QList<WsFile> &)> d) {
        // Answers at once and always with the same hit, so two listings can differ only in what
        // the disk says about the path.
        d({hit});
    });
    QTest::keyClicks(r.view->campoBusqueda(), QStringLiteral("no"));
    QTRY_COMPARE(r.view->filas(), QList<WsFile>{hit});
    QVERIFY(r.view->dentro(hit));
    QVERIFY(QTest::qWaitForWindowExposed(r.view.get()));
    QWidget *vp = r.view->lista()->viewport();
    // The row as first painted, to compare with the repaints after the disk has changed.
    const QImage listada = vp->grab().toImage();

    // Its folder becomes a link to a folder outside the workspace: asked now, it is outside.
    QTemporaryDir fuera;
    // The folder outside holds a file of the same name, so the listed path still exists through
    // the link. Only the place it leads to has changed.
    escribir(fuera.filePath(QStringLiteral("nota.md")), "x");
    QVERIFY(QDir(carpeta).removeRecursively());
    QVERIFY(QFile::link(fuera.path(), carpeta));
    QVERIFY(!r.view->dentro(hit));
    QCOMPARE(vp->grab().toImage(), listada);

    // A new listing looks again.
    QTest::keyClicks(r.view->campoBusqueda(), QStringLiteral("t"));
    // The letter starts another search and so another listing of the same hit. The row is now
    // drawn as one outside, and the picture differs.
    QTRY_VERIFY(vp->grab().toImage() != listada);
}

// One file more in a large folder: the list gets that one row (no reset, no other row touched),
// and whether rows lie inside comes from the index, not from resolving every row's path.
void TestArchivosView::indiceNuevoSoloTocaLoQueCambia()
{
    Rig r;
    const QString carpeta = r.root() + QStringLiteral("/Notas");
    for (int i = 0; i < 300; ++i) {
        escribir(carpeta + QStringLiteral("/nota%1.md").arg(i, 3, 10, QLatin1Char('0')), "x");
        // One second between each file and the next, all of them at least an hour old, so the
        // order is fixed and the file written later can only go to the top.
        fechar(carpeta + QStringLiteral("/nota%1.md").arg(i, 3, 10, QLatin1Char('0')), -3600 - i);
    }
    QVERIFY(r.refrescar());
    r.view->abrirCarpeta(carpeta);
    QCOMPARE(r.view->filas().size(), 300);
    QAbstractItemModel *modelo = r.view->lista()->model();
    for (int i = 0; i < 300; ++i)
        QVERIFY(r.view->dentro(r.view->filas().at(i)));

    // The spies start after the folder is on show, so they count only what the refresh does to the
    // list.
    QSignalSpy insertadas(modelo, &QAbstractItemModel::rowsInserted);
    QSignalSpy quitadas(modelo, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reinicios(modelo, &QAbstractItemModel::modelReset);
    QSignalSpy reordenes(modelo, &QAbstractItemModel::layoutChanged);
    QSignalSpy cambiadas(modelo, &QAbstractItemModel::dataChanged);
    // The counter belongs to the class and has been running since before, so only the difference
    // counts.
    const quint64 antes = WorkspaceService::rutasResueltas();
    escribir(carpeta + QStringLiteral("/nueva.md"), "y");
    QVERIFY(r.refrescar());
    QCoreApplication::processEvents();
    const quint64 resueltas = WorkspaceService::rutasResueltas() - antes;

    QCOMPARE(r.view->filas().size(), 301);
    QCOMPARE(r.view->filas().first().name(), QStringLiteral("nueva.md"));
    // The arguments of rowsInserted() are the parent, the first row and the last. Both being 0
    // means that just one row came in, at the top.
    QCOMPARE(insertadas.size(), 1);
    QCOMPARE(insertadas.first().at(1).toInt(), 0);
    QCOMPARE(insertadas.first().at(2).toInt(), 0);
    QCOMPARE(quitadas.size(), 0);
    QCOMPARE(reinicios.size(), 0);
    QCOMPARE(reordenes.size(), 0);
    QCOMPARE(cambiadas.size(), 0);
    // The root once per listing (the watch may add a listing or two), never a row's path.
    QVERIFY2(resueltas < 10, qPrintable(QString::number(resueltas)));
}

void TestArchivosView::listadoSigueElCambio_data()
{
    QTest::addColumn<QString>("cambio");
    // Whether the list is expected to send any signal about its rows.
    QTest::addColumn<bool>("tocaLaLista");
    QTest::newRow("a file added above") << QStringLiteral("agregar") << true;
    QTest::newRow("a file above removed") << QStringLiteral("quitar") << true;
    QTest::newRow("a file above renamed") << QStringLiteral("renombrar") << true;
    QTest::newRow("a file below modified moves to the top") << QStringLiteral("modificarAbajo") << true;
    QTest::newRow("a file above made older moves to the bottom") << QStringLiteral("envejecer") << true;
    QTest::newRow("the current file modified moves to the top") << QStringLiteral("modificarActual") << true;
    QTest::newRow("several changes at once") << QStringLiteral("varios") << true;
    QTest::newRow("another folder changed") << QStringLiteral("otraCarpeta") << false;
}

// A folder shown in the list follows a change of the workspace row by row: the rows that stay are
// never reset or laid out again as a whole, the current row stays on its file, the scroll stays
// where it was, and a change elsewhere does not touch the list at all.
void TestArchivosView::listadoSigueElCambio()
{
    QFETCH(QString, cambio);
    QFETCH(bool, tocaLaLista);
    Rig r;
    const QString carpeta = r.root() + QStringLiteral("/Notas");
    const auto ruta = [&](int i) { return carpeta + QStringLiteral("/f%1.md").arg(i, 2, 10, QLatin1Char('0')); };
    for (int i = 0; i < 40; ++i) {
        escribir(ruta(i), "x");
        // A minute between files puts f00 at row 0 and f20 at row 20, and leaves room to slip
        // another file in between two of them.
        fechar(ruta(i), -3600 - 60 * i);  // f00 newest
    }
    QVERIFY(r.refrescar());
    r.view->abrirCarpeta(carpeta);
    QCOMPARE(r.view->filas(), r.ws->contenidoDe(carpeta));
    QListView *lista = r.view->lista();
    QTRY_VERIFY(lista->verticalScrollBar()->maximum() > 0);
    const QString actual = QStringLiteral("f20.md");
    lista->setCurrentIndex(lista->model()->index(20, 0));
    QCOMPARE(lista->currentIndex().data().toString(), actual);
    lista->verticalScrollBar()->setValue(lista->verticalScrollBar()->maximum() / 2);
    const int scroll = lista->verticalScrollBar()->value();
    QVERIFY(scroll > 0);

    QAbstractItemModel *modelo = lista->model();
    QSignalSpy reinicios(modelo, &QAbstractItemModel::modelReset);
    QSignalSpy reordenes(modelo, &QAbstractItemModel::layoutChanged);
    QSignalSpy insertadas(modelo, &QAbstractItemModel::rowsInserted);
    QSignalSpy quitadas(modelo, &QAbstractItemModel::rowsRemoved);
    QSignalSpy movidas(modelo, &QAbstractItemModel::rowsMoved);
    QSignalSpy cambiadas(modelo, &QAbstractItemModel::dataChanged);
    if (cambio == QStringLiteral("agregar")) {
        escribir(carpeta + QStringLiteral("/nueva.md"), "y");
    } else if (cambio == QStringLiteral("quitar")) {
        QVERIFY(QFile::remove(ruta(3)));
    } else if (cambio == QStringLiteral("renombrar")) {
        QVERIFY(QFile::rename(ruta(4), carpeta + QStringLiteral("/otro nombre.md")));
    } else if (cambio == QStringLiteral("modificarAbajo")) {
        escribir(ruta(33), "más largo");
    } else if (cambio == QStringLiteral("envejecer")) {
        // A week back is older than all the others, as f39, the oldest, is 5940 seconds old.
        fechar(ruta(5), -7 * 24 * 3600);
    } else if (cambio == QStringLiteral("modificarActual")) {
        escribir(ruta(20), "más largo");
    } else if (cambio == QStringLiteral("varios")) {
        escribir(carpeta + QStringLiteral("/nueva.md"), "y");
        QVERIFY(QFile::remove(ruta(2)));
        QVERIFY(QFile::remove(ruta(39)));
        escribir(ruta(30), "más largo");
        // After the write, which had set the time to now. f10 is 4200 seconds old and f11 4260, so
        // 4230 falls between them; in the same way "vieja.md", at 5130, falls between f25 at 5100
        // and f26 at 5160.
        fechar(ruta(30), -3600 - 60 * 10 - 30);  // between f10 and f11
        fechar(ruta(7), -7 * 24 * 3600);
        escribir(carpeta + QStringLiteral("/vieja.md"), "z");
        fechar(carpeta + QStringLiteral("/vieja.md"), -3600 - 60 * 25 - 30);  // between f25 and f26
    } else {
        // The index does change, but in a folder that is not on show.
        escribir(r.root() + QStringLiteral("/Ideas/idea.md"), "y");
    }
    QVERIFY(r.refrescar());
    QCoreApplication::processEvents();

    // The rows have to equal what the service lists for the folder, and the model, which is what
    // the list paints from, has to agree with them row by row.
    QCOMPARE(r.view->filas(), r.ws->contenidoDe(carpeta));
    for (int i = 0; i < modelo->rowCount(); ++i)
        QCOMPARE(modelo->index(i, 0).data().toString(), r.view->filas().at(i).name());
    QVERIFY(lista->currentIndex().isValid());
    QCOMPARE(lista->currentIndex().data().toString(), actual);
    QCOMPARE(lista->verticalScrollBar()->value(), scroll);
    QCOMPARE(reinicios.size(), 0);
    QCOMPARE(reordenes.size(), 0);
    // The signals are added up because the test does not say how a change is to be told: a rename
    // may come as a removal and an insertion, or in some other way. It only matters whether the
    // list was touched.
    const qsizetype senales = insertadas.size() + quitadas.size() + movidas.size() + cambiadas.size();
    QCOMPARE(senales > 0, tocaLaLista);
}

// The hover tint belongs to the file under the pointer: rows inserted above it carry it along
// with its file instead of handing it to whatever file now sits at its old place.
void TestArchivosView::brilloSigueAlArchivo()
{
    Rig r;
    const QString carpeta = r.root() + QStringLiteral("/Notas");
    for (int i = 0; i < 6; ++i) {
        escribir(carpeta + QStringLiteral("/f%1.md").arg(i), "x");
        fechar(carpeta + QStringLiteral("/f%1.md").arg(i), -3600 - 60 * i);
    }
    QVERIFY(r.refrescar());
    r.view->abrirCarpeta(carpeta);
    QCOMPARE(r.nombres(), (QStringList{QStringLiteral("f0.md"), QStringLiteral("f1.md"), QStringLiteral("f2.md"),
                                       QStringLiteral("f3.md"), QStringLiteral("f4.md"), QStringLiteral("f5.md")}));
    QVERIFY(QTest::qWaitForWindowExposed(r.view.get()));
    QListView *lista = r.view->lista();
    QCOMPARE(tinte(lista, 3), 0);

    const QPoint sobre = lista->visualRect(lista->model()->index(3, 0)).center();
    // The event is made by hand and sent to the viewport, so the test does not need a real pointer
    // on an offscreen display. With no button pressed, it is a plain hover.
    QMouseEvent mover(QEvent::MouseMove, sobre, lista->viewport()->mapToGlobal(sobre), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(lista->viewport(), &mover);
    QTRY_VERIFY(tinte(lista, 3) > 0);
    QTest::qWait(250);  // let the fade in run on
    // The reference for later. The check after the refresh asks for at least this much, as the
    // fade may still have had a little way to go.
    const int lleno = tinte(lista, 3);

    // Two newer files: "f3.md" moves down to row 5, and its tint goes with it.
    escribir(carpeta + QStringLiteral("/nuevo1.md"), "y");
    escribir(carpeta + QStringLiteral("/nuevo2.md"), "y");
    QVERIFY(r.refrescar());
    QCoreApplication::processEvents();
    QCOMPARE(r.nombres().indexOf(QStringLiteral("f3.md")), 5);
    QVERIFY2(tinte(lista, 5) >= lleno, qPrintable(QStringLiteral("%1 < %2").arg(tinte(lista, 5)).arg(lleno)));
    // The other rows of the eight, among them row 3, where the file was when the pointer came over
    // it.
    for (int row : {0, 1, 2, 3, 4, 6, 7})
        QCOMPARE(tinte(lista, row), 0);

    // The pointer leaves: the tint fades out of that file's row.
    QEvent fuera(QEvent::Leave);
    QCoreApplication::sendEvent(lista, &fuera);
    // The tint fades over a number of frames, so the check waits for it to reach zero.
    QTRY_COMPARE(tinte(lista, 5), 0);
}

void TestArchivosView::alcance()
{
    Rig r;
    int llamadas = 0;
    WsScope ultima = WsScope::workspace;
    r.view->setBuscador([&](const QString &, WsScope s, QObject *, std::function<void(const QList<WsFile> &)> d) {
        ++llamadas;
        ultima = s;
        d({});
    });
    r.view->setAlcance(WsScope::maquina);
    // Changing the scope with nothing in the field does not start a search.
    QCOMPARE(llamadas, 0);
    QCOMPARE(r.view->campoBusqueda()->placeholderText(), QStringLiteral("Buscar en mis carpetas"));
    QCOMPARE(r.view->tooltipAlcance(),
             QStringLiteral("Buscando en tus carpetas. Lo que esté fuera del workspace, Tavik lo abre pero no lo toca."));
    QTest::keyClicks(r.view->campoBusqueda(), QStringLiteral("plan"));
    QTRY_COMPARE(llamadas, 1);
    r.view->setAlcance(WsScope::workspace);
    QCOMPARE(llamadas, 2);  // at once, no wait
    QCOMPARE(ultima, WsScope::workspace);
    QCOMPARE(r.view->tooltipAlcance(), QStringLiteral("Buscando solo en ~/Tavik"));
    QCOMPARE(r.view->resumen(), QStringLiteral("Sin resultados para \"plan\""));
}

void TestArchivosView::menusPorTipo_data()
{
    // Relative to the root; ".." leads out of it.
    QTest::addColumn<QString>("rel");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("carpeta dentro") << QStringLiteral("Notas") << true << true
                                    << QStringList{QStringLiteral("Abrir en Finder"), QStringLiteral("Mostrar en Finder"), QStringLiteral("Copiar ruta"), QStringLiteral("Renombrar"),
                                                   QStringLiteral("Mandar a la Papelera")};
    QTest::newRow("archivo dentro") << QStringLiteral("Léeme.md") << false << true
                                    << QStringList{QStringLiteral("Abrir"), QStringLiteral("Mostrar en Finder"), QStringLiteral("Copiar ruta"), QStringLiteral("Enviar por correo"),
                                                   QStringLiteral("Renombrar"), QStringLiteral("Mandar a la Papelera")};
    QTest::newRow("archivo fuera") << QStringLiteral("../fuera.md") << false << false
                                   << QStringList{QStringLiteral("Abrir"), QStringLiteral("Mostrar en Finder"), QStringLiteral("Copiar ruta"), QStringLiteral("Enviar por correo")};
    // The mark says inside but the path is not, and the path wins: renaming and sending to the
    // trash are not offered.
    QTest::newRow("marcado dentro pero fuera del root") << QStringLiteral("../otro.md") << false << true
                                   << QStringList{QStringLiteral("Abrir"), QStringLiteral("Mostrar en Finder"), QStringLiteral("Copiar ruta"), QStringLiteral("Enviar por correo")};
}

void TestArchivosView::menusPorTipo()
{
    QFETCH(QString, rel);
    QFETCH(bool, isDir);
    QFETCH(bool, inside);
    QFETCH(QStringList, labels);
    Rig r;
    WsFile f;
    // Resolves the "..", so "../fuera.md" becomes a file beside the root. The outside files are
    // not created: the menu is built from the path alone.
    f.path = QDir::cleanPath(r.root() + QLatin1Char('/') + rel);
    f.isDir = isDir;
    f.insideWorkspace = inside;
    QWidget *menu = r.view->abrirMenu(f, QPoint(10, 10));
    QCOMPARE(etiquetasMenu(menu), labels);
    menu->close();
}

void TestArchivosView::renombrar_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names");   // the folder afterwards
    QTest::addColumn<bool>("error");
    // The spaces at the ends go, and the slash and the colon become dashes: " Acta 3/4: fin.txt "
    // turns into "Acta 3-4- fin.txt".
    QTest::newRow("barra y dos puntos") << QStringLiteral(" Acta 3/4: fin.txt ")
                                        << QStringList{QStringLiteral("Acta 3-4- fin.txt"), QStringLiteral("b.txt")} << false;
    // A blank name leaves the file as it is, without a notice.
    QTest::newRow("en blanco") << QStringLiteral("   ") << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << false;
    QTest::newRow("sobre otro") << QStringLiteral("b.txt") << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << true;
    QTest::newRow("el mismo") << QStringLiteral("a.txt") << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << false;
    // The name is taken as typed: the extension that was removed is not put back.
    QTest::newRow("sin extensión") << QStringLiteral("a") << QStringList{QStringLiteral("a"), QStringLiteral("b.txt")} << false;
}

void TestArchivosView::renombrar()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    QFETCH(bool, error);
    Rig r;
    const QString dir = r.root() + QStringLiteral("/Notas");
    escribir(dir + QStringLiteral("/a.txt"), "AAA");
    escribir(dir + QStringLiteral("/b.txt"), "BBB");
    QVERIFY(r.refrescar());
    r.view->abrirCarpeta(dir);
    r.view->accion(AccionArchivo::renombrar, r.fila(QStringLiteral("a.txt")));
    auto *d = r.dialogo<PedirTextoDialog>();
    QVERIFY(d);
    QCOMPARE(d->text(), QStringLiteral("a.txt"));
    d->setText(typed);
    d->acceptButton()->click();
    // A refused rename leaves the same names as before, so the comparison below would pass before
    // anything had happened. Waiting for the notice makes sure the attempt is over.
    if (error)
        QTRY_VERIFY(!r.aviso().isEmpty());
    QTRY_COMPARE(QDir(dir).entryList(QDir::Files, QDir::Name), names);
    // In the rows where the names should not change, the check above passes at its first look.
    // This pause gives a rename that should not happen the time to show itself.
    QTest::qWait(50);
    QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name), names);
    if (error) {
        QCOMPARE(Notice::current(r.view.get())->kind(), NoticeKind::Error);
        // The contents tell whether one file was written over the other, which the names alone
        // would not show.
        QCOMPARE(leer(dir + QStringLiteral("/a.txt")), QByteArray("AAA"));
        QCOMPARE(leer(dir + QStringLiteral("/b.txt")), QByteArray("BBB"));
    } else {
        QCOMPARE(r.aviso(), QString());
    }
}

void TestArchivosView::noUtf8NoSeAbre()
{
    Rig r;
    const QString path = r.root() + QStringLiteral("/Notas/latin.txt");
    // In Latin-1 the accented letters are single bytes, E9 and F1, which are not valid UTF-8 where
    // they stand. The literal is split because a hex escape takes in all the hex digits that
    // follow, and the "a" after F1 is one.
    const QByteArray latin1("caf\xe9 ma\xf1" "ana\n");
    escribir(path, latin1);
    QVERIFY(r.refrescar());
    r.view->abrirCarpeta(r.root() + QStringLiteral("/Notas"));
    r.view->abrirFila(r.fila(QStringLiteral("latin.txt")));
    QTRY_COMPARE(r.aviso(), QStringLiteral("No se pudo leer: latin.txt: no es texto UTF-8."));
    QCOMPARE(Notice::current(r.view.get())->kind(), NoticeKind::Error);
    QVERIFY(!r.dialogo<EditorDialog>());
    // Refusing to open the file has to leave its bytes as they were.
    QCOMPARE(leer(path), latin1);
}

void TestArchivosView::editorGuarda()
{
    Rig r;
    const QString path = r.root() + QStringLiteral("/Notas/n.md");
    escribir(path, "uno ñ\n");
    QVERIFY(r.refrescar());
    r.view->editar(path);
    QTRY_VERIFY(r.dialogo<EditorDialog>());
    auto *e = r.dialogo<EditorDialog>();
    QCOMPARE(e->editor()->toPlainText(), QStringLiteral("uno ñ\n"));
    QCOMPARE(e->editor()->font().family(), textStyle(TextRole::Mono).font().family());
    // Closing without a change says nothing: no notice of having saved.
    e->closeButton()->click();
    QTest::qWait(30);
    QCOMPARE(r.aviso(), QString());
    r.view->editar(path);
    QTRY_VERIFY(r.dialogo<EditorDialog>());
    // Each time the file is opened there is a new dialog, so the earlier pointer must not be used
    // again.
    e = r.dialogo<EditorDialog>();
    e->editor()->setPlainText(QStringLiteral("dos ñ\n"));
    e->saveButton()->click();
    QTRY_COMPARE(r.aviso(), QStringLiteral("Guardado."));
    QCOMPARE(leer(path), QByteArray("dos \xc3\xb1\n"));
}

void TestArchivosView::editorGuardaConCrlf()
{
    // A CRLF file saved without a change is written back byte for byte; an edited one keeps CRLF.
    Rig r;
    const QString path = r.root() + QStringLiteral("/Notas/windows.txt");
    const QByteArray crlf("uno \xc3\xb1\r\ndos\r\n");
    escribir(path, crlf);
    QVERIFY(r.refrescar());
    r.view->editar(path);
    QTRY_VERIFY(r.dialogo<EditorDialog>());
    auto *e = r.dialogo<EditorDialog>();
    // The editor holds plain line feeds only, so the file's own line ends have to come back when
    // it is saved.
    QCOMPARE(e->editor()->toPlainText(), QStringLiteral("uno ñ\ndos\n"));
    e->saveButton()->click();
    QTRY_COMPARE(r.aviso(), QStringLiteral("Guardado."));
    QCOMPARE(leer(path), crlf);
    r.view->editar(path);
    QTRY_VERIFY(r.dialogo<EditorDialog>());
    e = r.dialogo<EditorDialog>();
    // The text ends in a line break, so its last line is empty, and appending adds a new one after
    // it: "dos", an empty line, "tres". That is why the file gains a line end of its own and then
    // the word.
    e->editor()->appendPlainText(QStringLiteral("tres"));
    e->saveButton()->click();
    QTRY_COMPARE(leer(path), crlf + "\r\ntres");
}

void TestArchivosView::editorDevuelveLosMismosBytes_data()
{
    // The file's bytes and a word in it to change ("" = "Guardar" with no edit). What is saved is
    // the file with that word changed, and every other byte as it was.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("palabra");
    // What these files hold is easily lost in a text editor: toPlainText() gives a no-break space
    // back as a plain one and both separators as line feeds, so saving that text as it comes would
    // change bytes nobody touched. Each file has the word "cuenta" exactly once.
    const QList<QPair<const char *, QByteArray>> archivos{
        {"no-break spaces", "Total:\xc2\xa0" "1\xc2\xa0" "250\xc2\xa0\xe2\x82\xac\ncuenta final\n"},
        {"a lone CR", "uno\rdos\ntres cuenta\ncuatro\n"},
        {"CRLF in a mostly-LF file", "a\nb\r\ncuenta\nd\n"},
        {"line and paragraph separators", "uno\xe2\x80\xa8" "dos\ncuenta\xe2\x80\xa9tres\n"},
        {"byte-order mark", "\xef\xbb\xbfhola\r\ncuenta\r\n"},
        {"CR CR LF in a CRLF file", "uno\r\r\ncuenta\r\ntres\r\n"},
        {"no end at the end", "\xef\xbb\xbf" "a\xc2\xa0" "b\r\ncuenta"},
    };
    for (const auto &[nombre, bytes] : archivos) {
        QTest::addRow("%s, untouched", nombre) << bytes << QByteArray();
        QTest::addRow("%s, one word edited", nombre) << bytes << QByteArray("cuenta");
    }
}

void TestArchivosView::editorDevuelveLosMismosBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, palabra);
    Rig r;
    const QString path = r.root() + QStringLiteral("/Notas/nota.txt");
    escribir(path, bytes);
    QVERIFY(r.refrescar());
    r.view->editar(path);
    QTRY_VERIFY(r.dialogo<EditorDialog>());
    auto *e = r.dialogo<EditorDialog>();
    QByteArray esperado = bytes;
    if (!palabra.isEmpty()) {
        // Typed over the word, as the owner would.
        QTextCursor c = e->editor()->document()->find(QString::fromUtf8(palabra));
        QVERIFY(!c.isNull());
        e->editor()->setTextCursor(c);
        QTest::keyClicks(e->editor(), QStringLiteral("saldo"));
        // replace() changes all the matches while only one was typed over, so the expected bytes
        // are right only if the word occurs once.
        QCOMPARE(bytes.count(palabra), 1);
        esperado.replace(palabra, "saldo");
    }
    e->saveButton()->click();
    QTRY_COMPARE(r.aviso(), QStringLiteral("Guardado."));
    QCOMPARE(leer(path), esperado);
}

void TestArchivosView::correo_data()
{
    // How many accounts Mail answers with. In the last row it answers that it is not available,
    // and the number only says that nothing can be sent.
    QTest::addColumn<int>("cuentas");
    QTest::addColumn<bool>("noDisponible");
    QTest::addColumn<QString>("error");
    QTest::newRow("ninguna") << 0 << false << QStringLiteral("Mail no tiene cuentas configuradas.");
    QTest::newRow("una") << 1 << false << QString();
    QTest::newRow("dos") << 2 << false << QString();
    QTest::newRow("no disponible") << 0 << true << QStringLiteral("Solo disponible en macOS.");
}

void TestArchivosView::correo()
{
    QFETCH(int, cuentas);
    QFETCH(bool, noDisponible);
    QFETCH(QString, error);
    Rig r;
    QList<CuentaCorreo> lista;
    for (int i = 0; i < cuentas; ++i)
        lista.append({QStringLiteral("Cuenta %1").arg(i), QStringLiteral("c%1@x.com").arg(i)});
    r.mail.cuentasAnswer = noDisponible ? MailRespuesta<QList<CuentaCorreo>>::noDisp(MailNoDisponible(MailService::kSoloMacOS))
                                        : MailRespuesta<QList<CuentaCorreo>>::exito(lista);
    WsFile f = r.fila(QStringLiteral("Léeme.md"));
    r.view->accion(AccionArchivo::correo, f);
    auto *d = r.dialogo<CorreoDialog>();
    QVERIFY(d);
    // Read before the event loop has turned, so Mail has not answered yet: the bar is on show and
    // sending is not possible.
    QVERIFY(d->loadingBar()->isVisible());
    QVERIFY(!d->sendButton()->isEnabled());
    // It gets a value when Mail is unavailable as well, so this waits for the answer whatever it
    // is.
    QTRY_VERIFY(d->cuentas().has_value());
    QVERIFY(!d->loadingBar()->isVisible());
    QCOMPARE(d->asunto()->text(), QStringLiteral("Léeme.md"));
    QCOMPARE(d->cuerpo()->toPlainText(), QStringLiteral("Te comparto Léeme.md.\n"));
    QCOMPARE(d->errorLabel()->isVisible(), !error.isEmpty());
    QCOMPARE(d->errorLabel()->text(), error);
    QCOMPARE(d->sendButton()->isEnabled(), cuentas > 0);
    QCOMPARE(d->draftButton()->isEnabled(), cuentas > 0);
    // A single account is shown as a plain line, two as a box to choose from with the first
    // already chosen, and with none neither of them appears.
    QCOMPARE(d->desde()->isVisible(), cuentas == 1);
    if (cuentas == 1)
        QCOMPARE(d->desde()->text(), QStringLiteral("Desde c0@x.com"));
    QCOMPARE(d->cuentasBox()->isVisible(), cuentas == 2);
    if (cuentas == 2) {
        QCOMPARE(d->cuentasBox()->currentText(), QStringLiteral("Cuenta 0 · c0@x.com"));
        QCOMPARE(d->elegida()->direccion, QStringLiteral("c0@x.com"));
    }
    d->cancelButton()->click();
    QVERIFY(!d->isOpen());
    QCOMPARE(r.mail.llamadas.size(), 0);
}

void TestArchivosView::correoEnvioYBorrador()
{
    // Sending and keeping a draft take the same path and differ in the flag and in the notice, so
    // both get the same checks, each with a Rig and a call list of its own.
    for (const bool enviar : {true, false}) {
        Rig r;
        r.mail.cuentasAnswer = MailRespuesta<QList<CuentaCorreo>>::exito(
            {{QStringLiteral("Casa"), QStringLiteral("yo@casa.com")}, {QStringLiteral("Obra"), QStringLiteral("yo@obra.com")}});
        WsFile f = r.fila(QStringLiteral("Léeme.md"));
        r.view->accion(AccionArchivo::correo, f);
        auto *d = r.dialogo<CorreoDialog>();
        QTRY_VERIFY(d->cuentas().has_value());
        d->cuentasBox()->setCurrentIndex(1);
        // Qt sends activated() when the user picks an entry and not when the index is set from
        // code, so the test sends it itself.
        emit d->cuentasBox()->activated(1);
        // Both separators, stray spaces and empty pieces at once; two addresses have to come out.
        d->para()->setText(QStringLiteral(" a@x.com ; ,b@y.com,"));
        (enviar ? static_cast<QAbstractButton *>(d->sendButton()) : d->draftButton())->click();
        QTRY_COMPARE(r.mail.llamadas.size(), 1);
        const auto &l = r.mail.llamadas.first();
        QCOMPARE(l.para, (QStringList{QStringLiteral("a@x.com"), QStringLiteral("b@y.com")}));
        QCOMPARE(l.remitente, QStringLiteral("yo@obra.com"));
        QCOMPARE(l.enviar, enviar);
        QCOMPARE(l.adjuntos, QStringList{f.path});
        QCOMPARE(l.asunto, QStringLiteral("Léeme.md"));
        QTRY_VERIFY(!r.dialogo<CorreoDialog>());
        QCOMPARE(r.aviso(), enviar ? QStringLiteral("Enviado desde yo@obra.com.") : QStringLiteral("Borrador abierto en Mail."));
        QCOMPARE(Notice::current(r.view.get())->requestedWidth(), 460);
    }
}

void TestArchivosView::correoFalloGuardaLoEscrito()
{
    Rig r;
    r.mail.cuentasAnswer = MailRespuesta<QList<CuentaCorreo>>::exito({{QStringLiteral("Casa"), QStringLiteral("yo@casa.com")}});
    // The failure is set before the dialog opens; the list of accounts still succeeds, so the
    // message can be written and only sending it fails.
    r.mail.redactarAnswer = MailRespuesta<Nada>::noDisp(MailNoDisponible(QStringLiteral("Mail no está abierto.")));
    r.view->accion(AccionArchivo::correo, r.fila(QStringLiteral("Léeme.md")));
    auto *d = r.dialogo<CorreoDialog>();
    QTRY_VERIFY(d->sendButton()->isEnabled());
    d->para()->setText(QStringLiteral("a@x.com"));
    d->asunto()->setText(QStringLiteral("Asunto mío"));
    d->cuerpo()->setPlainText(QStringLiteral("Cuerpo mío"));
    d->sendButton()->click();
    // Checked right after the click, while the answer is still on its way: the dialog cannot be
    // cancelled halfway through.
    QVERIFY(!d->cancelButton()->isEnabled());
    QTRY_COMPARE(d->errorLabel()->text(), QStringLiteral("Mail no está abierto."));
    QVERIFY(d->isOpen());
    QVERIFY(d->sendButton()->isEnabled());
    QVERIFY(d->cancelButton()->isEnabled());
    QCOMPARE(d->para()->text(), QStringLiteral("a@x.com"));
    QCOMPARE(d->asunto()->text(), QStringLiteral("Asunto mío"));
    QCOMPARE(d->cuerpo()->toPlainText(), QStringLiteral("Cuerpo mío"));
    // The reason is shown in the dialog, which stays open, and not in a notice as well.
    QCOMPARE(r.aviso(), QString());
}

void TestArchivosView::plantillas_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("sub");
    for (const PlantillaDoc &p : kPlantillas()) {
        // Templates that need the image model ask for more than a name; imagen() covers them.
        if (p.requiereModeloImagen)
            continue;
        QTest::newRow(qPrintable(p.id + QStringLiteral(" raíz"))) << p.id << false;
        QTest::newRow(qPrintable(p.id + QStringLiteral(" subcarpeta"))) << p.id << true;
    }
}

void TestArchivosView::plantillas()
{
    QFETCH(QString, id);
    QFETCH(bool, sub);
    Rig r;
    const PlantillaDoc *p = plantillaPorId(id);
    QVERIFY(p);
    const QString subDir = r.root() + QStringLiteral("/Recibidos/Proyecto");
    if (sub) {
        QVERIFY(QDir().mkpath(subDir));
        QVERIFY(r.refrescar());
        r.view->abrirCarpeta(subDir);
    }
    r.view->crear(*p);
    auto *d = r.dialogo<PedirTextoDialog>();
    QVERIFY(d);
    QCOMPARE(d->text(), p->titulo);
    d->setText(QStringLiteral("Acta 3/4: borrador"));
    d->acceptButton()->click();
    // From the root, the new document goes to the folder its template names. From any other
    // folder, it goes to the one that is open.
    const QString folder = sub ? subDir : r.root() + QLatin1Char('/') + p->carpeta;
    // The typed name is cleaned the same way as in a rename, and the template's extension is added
    // to it.
    const QString path = folder + QStringLiteral("/Acta 3-4- borrador.") + p->extension;
    QTRY_VERIFY(QFile::exists(path));
    // A new text file may be empty; the other kinds have to come with some content.
    QVERIFY(!leer(path).isEmpty() || p->extension == QLatin1String("txt"));
    // Kinds that are edited in the app open in its editor. The rest are handed to the platform to
    // open, and a notice says what was created.
    if (p->edicion == EdicionDoc::enLaApp) {
        QTRY_VERIFY(r.dialogo<EditorDialog>());
        r.dialogo<EditorDialog>()->closeButton()->click();
    } else {
        QTRY_COMPARE(r.aviso(), QStringLiteral("Creado: Acta 3-4- borrador.") + p->extension);
        QVERIFY(r.platform.callNames().contains(QStringLiteral("openPath")));
    }
    // Creating from the root leaves the view there, although the file went into another folder.
    if (!sub)
        QCOMPARE(r.view->carpeta(), QString());
}

void TestArchivosView::dosCreacionesALaVez()
{
    Rig r;
    const PlantillaDoc *p = plantillaPorId(QStringLiteral("docx"));
    r.view->crear(*p);
    auto *d1 = r.dialogo<PedirTextoDialog>();
    r.view->crear(*p);
    PedirTextoDialog *d2 = nullptr;
    // dialogo() gives only the first open dialog, so the second one has to be searched for by
    // hand.
    for (auto *d : r.view->window()->findChildren<PedirTextoDialog *>())
        if (d != d1 && d->isOpen())
            d2 = d;
    QVERIFY(d1 && d2);
    // Both are accepted with the same name and without waiting in between, so the second creation
    // cannot count on the first being finished. Two files have to be left, and neither may take
    // the other's place.
    d1->acceptButton()->click();
    d2->acceptButton()->click();
    const QString dir = r.root() + QLatin1Char('/') + p->carpeta;
    QTRY_COMPARE(QDir(dir).entryList(QDir::Files).size(), 2);
    // The numbered name comes first in the list because a space sorts before a dot.
    QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name),
             (QStringList{p->titulo + QStringLiteral(" 2.docx"), p->titulo + QStringLiteral(".docx")}));
}

void TestArchivosView::imagen()
{
    testing::FakeService service;
    QVERIFY(service.start());
    TavikHttp http(ServiceConfig{service.baseUrl(), QString()});
    const PlantillaDoc *p = nullptr;
    for (const PlantillaDoc &pl : kPlantillas())
        if (pl.requiereModeloImagen)
            p = &pl;
    QVERIFY(p);
    {
        Rig r;
        testing::CannedAnswer no;
        no.status = 503;
        no.contentType = "application/json";
        no.body = "{}";
        service.setAnswer("GET", QStringLiteral("/ai/image/health"), no);
        ImageGenService imagen(http);
        // Set after the Rig has built its view, so this test counts on the view looking at this
        // same context when it creates something.
        r.ctx.imagen = &imagen;
        r.view->crear(*p);
        // The service says it is not ready, so the owner is told before being asked for anything.
        QTRY_COMPARE(r.aviso(), ImageGenService::mensajeSinModelo());
        QVERIFY(!r.dialogo<PedirTextoDialog>());
    }
    {
        Rig r;
        // Drops the refusal of the first half, as the same fake service goes on here.
        service.clearAnswers();
        testing::CannedAnswer ok;
        ok.status = 200;
        ok.contentType = "application/json";
        ok.body = "{\"ok\":true}";
        service.setAnswer("GET", QStringLiteral("/ai/image/health"), ok);
        testing::CannedAnswer img;
        img.status = 200;
        img.contentType = "image/png";
        img.body = png();
        service.setAnswer("POST", QStringLiteral("/ai/image"), img);
        ImageGenService imagen(http);
        r.ctx.imagen = &imagen;
        r.view->crear(*p);
        QTRY_VERIFY(r.dialogo<PedirTextoDialog>());
        auto *d = r.dialogo<PedirTextoDialog>();
        QCOMPARE(d->text(), QString());
        d->setText(QStringLiteral("un gato"));
        d->acceptButton()->click();
        QTRY_VERIFY(r.dialogo<PedirTextoDialog>());
        // The same type of dialog comes up twice, first for what to draw and then for the file's
        // name, so the pointer has to be fetched again. The first starts empty, and the second
        // proposes a name.
        d = r.dialogo<PedirTextoDialog>();
        QCOMPARE(d->text(), QStringLiteral("Imagen"));
        d->acceptButton()->click();
        const QString path = r.root() + QStringLiteral("/Imágenes/Imagen.png");
        QTRY_COMPARE(r.aviso(), QStringLiteral("Creado: Imagen.png"));
        // The picture is stored just as the service sent it, without being encoded again.
        QCOMPARE(leer(path), png());
    }
}

void TestArchivosView::traer()
{
    Rig r;
    // An empty list stands for closing the file chooser without picking anything.
    r.platform.pickAnswer = QStringList();
    r.view->traer();
    QTRY_COMPARE(r.aviso(), QStringLiteral("No trajiste nada."));
    const QString a = r.env.root() + QStringLiteral("/uno/foto.jpg");
    const QString b = r.env.root() + QStringLiteral("/dos/foto.jpg");
    escribir(a, "A");
    escribir(b, "B");
    // Two files with the same name from different folders. The first picked keeps its name, the
    // second gets a number, and the contents checked below show which is which.
    r.platform.pickAnswer = QStringList{a, b};
    r.view->traer();
    QTRY_COMPARE(r.aviso(), QStringLiteral("2 archivos en Recibidos."));
    const QString dir = r.root() + QStringLiteral("/Recibidos");
    QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("foto 2.jpg"), QStringLiteral("foto.jpg")}));
    QCOMPARE(leer(dir + QStringLiteral("/foto.jpg")), QByteArray("A"));
    QCOMPARE(leer(dir + QStringLiteral("/foto 2.jpg")), QByteArray("B"));
}

// Takes pictures of the screen, its menus, dialogs and notices, one state after another on a
// single Rig. Each dialog is dismissed before the next step, so it is not in the following picture
// and dialogo() does not find it again.
void TestArchivosView::gallery()
{
    Rig r;
    // 1310720 bytes are 1.25 MiB and the next file has 2 KiB, so the size column shows two
    // different units.
    escribir(r.root() + QStringLiteral("/Documentos/Informe trimestral de ventas del equipo.docx"), QByteArray(1310720, 'x'));
    escribir(r.root() + QStringLiteral("/Documentos/Presupuesto.xlsx"), QByteArray(2048, 'x'));
    escribir(r.root() + QStringLiteral("/Notas/acta.md"), "hola");
    escribir(r.root() + QStringLiteral("/Imágenes/foto.png"), png());
    QVERIFY(r.refrescar());
    save(r.view.get(), QStringLiteral("root_wide"));
    r.view->resize(640, 720);
    save(r.view.get(), QStringLiteral("root_narrow"));
    // The section beside the sidebar in a 1200 x 800 window, and in a 720 x 450 one (a small
    // screen at scale 2), at the root and three folders down.
    const QString hondo = r.root() + QStringLiteral("/Documentos/Proyectos del equipo/Presupuestos anuales");
    escribir(hondo + QStringLiteral("/Borrador.md"), "x");
    QVERIFY(r.refrescar());
    for (const QSize size : {QSize(899, 800), QSize(419, 450)}) {
        const QString tag = QStringLiteral("window_%1").arg(size.width());
        r.view->resize(size);
        r.view->abrirCarpeta(QString());
        save(r.view.get(), tag + QStringLiteral("_root"));
        r.view->abrirCarpeta(hondo);
        save(r.view.get(), tag + QStringLiteral("_deep"));
    }
    r.view->resize(1100, 720);
    r.view->abrirCarpeta(r.root() + QStringLiteral("/Documentos"));
    save(r.view.get(), QStringLiteral("subfolder"));
    r.view->abrirCarpeta(r.root() + QStringLiteral("/Ideas"));
    save(r.view.get(), QStringLiteral("empty_folder"));
    r.view->abrirCarpeta(QString());
    QList<WsFile> fuera;
    WsFile f1;
    f1.path = QStringLiteral("/Users/usuario/Documents/Proyectos/informe.pdf");
    f1.size = 52000;
    f1.modified = QDateTime::currentDateTime().addDays(-3);
    fuera.append(f1);
    fuera.append(r.fila(QStringLiteral("Léeme.md")));
    // The list is captured by reference: emptying `fuera` further down is what makes the next
    // search find nothing.
    r.view->setBuscador([&](const QString &, WsScope, QObject *, std::function<void(const QList<WsFile> &)> d) { d(fuera); });
    r.view->setAlcance(WsScope::maquina);
    QTest::keyClicks(r.view->campoBusqueda(), QStringLiteral("inf"));
    // Taken right after typing, so that it shows the screen while it still waits to search.
    save(r.view.get(), QStringLiteral("searching"));
    QTRY_VERIFY(r.view->resultados().has_value());
    save(r.view.get(), QStringLiteral("search_results"));
    fuera.clear();
    QTest::keyClicks(r.view->campoBusqueda(), QStringLiteral("zz"));
    QTRY_VERIFY(r.view->resultados() && r.view->resultados()->isEmpty());
    save(r.view.get(), QStringLiteral("search_empty"));
    r.view->campoBusqueda()->clear();
    // Clearing the field from code does not send textEdited(), which Qt keeps for changes by the
    // user. It is sent by hand so that the view goes back to the folder.
    emit r.view->campoBusqueda()->textEdited(QString());

    QWidget *menu = r.view->abrirMenu(r.fila(QStringLiteral("Léeme.md")), r.view->mapToGlobal(QPoint(700, 300)));
    save(menu, QStringLiteral("menu_file"));
    menu->close();
    menu = r.view->abrirMenuNuevo(r.view->mapToGlobal(QPoint(30, 100)));
    save(menu, QStringLiteral("menu_nuevo"));
    menu->close();

    r.view->accion(AccionArchivo::renombrar, r.fila(QStringLiteral("Léeme.md")));
    save(r.view.get(), QStringLiteral("dialog_rename"));
    r.dialogo<PedirTextoDialog>()->dismiss();
    r.view->accion(AccionArchivo::borrar, r.fila(QStringLiteral("Léeme.md")));
    save(r.view.get(), QStringLiteral("dialog_trash"));
    r.dialogo<ConfirmarPapeleraDialog>()->dismiss();
    r.view->editar(r.root() + QStringLiteral("/Léeme.md"));
    QTRY_VERIFY(r.dialogo<EditorDialog>());
    save(r.view.get(), QStringLiteral("dialog_editor"));
    r.dialogo<EditorDialog>()->dismiss();
    r.mail.cuentasAnswer = MailRespuesta<QList<CuentaCorreo>>::exito(
        {{QStringLiteral("Casa"), QStringLiteral("yo@casa.com")}, {QStringLiteral("Obra"), QStringLiteral("yo@obra.com")}});
    r.view->accion(AccionArchivo::correo, r.fila(QStringLiteral("Léeme.md")));
    QTRY_VERIFY(r.dialogo<CorreoDialog>()->cuentas().has_value());
    save(r.view.get(), QStringLiteral("dialog_mail"));
    r.dialogo<CorreoDialog>()->dismiss();
    // Changed between two openings of the dialog: this time it shows what the owner sees where
    // Mail is not available.
    r.mail.cuentasAnswer = MailRespuesta<QList<CuentaCorreo>>::noDisp(MailNoDisponible(MailService::kSoloMacOS));
    r.view->accion(AccionArchivo::correo, r.fila(QStringLiteral("Léeme.md")));
    QTRY_VERIFY(r.dialogo<CorreoDialog>()->cuentas().has_value());
    save(r.view.get(), QStringLiteral("dialog_mail_linux"));
    r.dialogo<CorreoDialog>()->dismiss();
    r.view->crear(*plantillaPorId(QStringLiteral("docx")));
    save(r.view.get(), QStringLiteral("dialog_new"));
    r.dialogo<PedirTextoDialog>()->dismiss();
    r.view->aviso(QStringLiteral("Ruta copiada."));
    save(r.view.get(), QStringLiteral("notice"));
    r.view->aviso(QStringLiteral("Ya existe un archivo con ese nombre."), true);
    save(r.view.get(), QStringLiteral("notice_error"));
}

// A main of its own, because the time zone and the theme have to be in place before the first
// test. The theme goes on once the application exists and before any widget does, as the widths
// checked above depend on its fonts.
int main(int argc, char **argv)
{
    // A fixed zone makes dates read the same on any machine. tzset() has the C library take it up,
    // and both come before anything asks for a local time.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QApplication app(argc, argv);
    applyTavikTheme(app);
    TestArchivosView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_archivos_view.moc"
