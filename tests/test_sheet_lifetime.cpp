// Sheets and dialogs live in the window but go with the screen that opened them: the store's
// phone-notifications sheet (which follows every status push) left open while the section
// changes, or while the link drops and the window shows the connecting screen, is gone with the
// store, and the next status reads nothing of it (the sanitizers watch); the other screens'
// sheets and dialogs close the same way; and the sheet's or dialog's answer, when the screen goes
// first, comes once, dismissed, after the screen is entirely gone.

#include "models/nota.h"
#include "screens/ideas/ideas_screen.h"
#include "screens/root/root_screens.h"
#include "screens/root/root_view.h"
#include "screens/shell/desktop_shell.h"
#include "screens/store/integraciones_view.h"
#include "screens/store/notificaciones_sheet.h"
#include "screens/store/store_sheets.h"
#include "services/controller/tavik_controller.h"
#include "services/panels/panel_controller.h"
#include "services/permissions/permisos_service.h"
#include "tests/support/screen_fixture.h"
#include "theme/tavik_theme.h"
#include "utils/desktop_nav.h"
#include "widgets/bottom_sheet.h"
#include "widgets/in_window_dialog.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tavik;
using namespace tavik::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kId = u"tavik-0a1b2c"_s;

DeviceStatus conectado(bool ancs)
{
    DeviceStatus s;
    s.conn = ConnState::connected;
    s.deviceId = kId;
    s.ancsReady = ancs;
    return s;
}

// Runs what was deleted later (the shell and the root view drop their old screens that way).
void borrarPendientes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the store's phone-notifications sheet from the store view inside `root`.
BottomSheet *abrirNotificaciones(QWidget *root)
{
    auto *store = root->findChild<IntegracionesView *>();
    if (!store)
        return nullptr;
    for (const IntegracionDef &d : store->entradas())
        if (d.id == u"notificaciones_celular"_s)
            return store->abrirModal(d);
    return nullptr;
}

// A status push that the controller has taken in.
bool empujar(ScreenFixture &s, const DeviceStatus &st)
{
    QSignalSpy changed(s.f.controller.get(), &TavikController::changed);
    s.f.device.emitStatus(st);
    return changed.count() > 0 || changed.wait(5000);
}

}  // namespace

class TestSheetLifetime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }
    void init() { DesktopNav::instancia().reiniciar(); }
    void storeSheetAcrossASectionChange();
    void storeSheetWhenTheLinkDrops();
    void screensCloseWhatTheyOpened_data();
    void screensCloseWhatTheyOpened();
    void answerAfterTheScreenIsGone();
    void focusNeverLeftOnAGoneScreen_data();
    void focusNeverLeftOnAGoneScreen();
};

void TestSheetLifetime::storeSheetAcrossASectionChange()
{
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    shell.resize(1200, 800);
    shell.show();
    DesktopNav::instancia().abrir(u"tavik store"_s);
    QPointer<BottomSheet> sheet = abrirNotificaciones(&shell);
    QVERIFY(sheet);
    QPointer<QWidget> body = sheet->findChild<NotificacionesModalContent *>();
    QVERIFY(body);
    QVERIFY(empujar(s, conectado(true)));  // the sheet follows the status while the store is there

    DesktopNav::instancia().abrir(u"ajustes"_s);
    borrarPendientes();
    QVERIFY(!shell.findChild<IntegracionesView *>());
    // The next statuses reach nothing of the store (a sheet left behind would read the freed view).
    QVERIFY(empujar(s, conectado(false)));
    QVERIFY(empujar(s, conectado(true)));
    // Gone with the store: nothing left over the settings.
    QVERIFY(!body);
    QVERIFY(!BottomSheet::current(&shell));
    QTRY_VERIFY(!sheet);
}

void TestSheetLifetime::storeSheetWhenTheLinkDrops()
{
    ScreenFixture s;
    s.f.prefs->setString(u"robotDeviceId"_s, kId);
    s.f.secrets.setValue(Vinculo::kSecretKey, u"{\"%1\":\"tok\"}"_s.arg(kId));
    s.f.prefs->setInteger(u"permisosVersion"_s, 2);
    PanelController panel;
    PermisosService permisos(&s.f.prefs.prefs());
    permisos.init();
    bool cargado = false;
    s.f.vinculo->cargar(nullptr, [&cargado] { cargado = true; });
    QVERIFY(QTest::qWaitFor([&] { return cargado; }, 5000));
    QVERIFY(s.start());
    s.ctx.panel = &panel;
    s.ctx.permisos = &permisos;
    RootView root(s.ctx, RootScreens::app());
    root.setFadeMs(0);
    root.resize(1200, 800);
    root.show();
    QVERIFY(empujar(s, conectado(false)));
    QTRY_COMPARE(root.choice().kind, RootKind::shell);
    DesktopNav::instancia().abrir(u"tavik store"_s);
    QTRY_VERIFY(root.findChild<IntegracionesView *>());
    QPointer<BottomSheet> sheet = abrirNotificaciones(&root);
    QVERIFY(sheet);
    QPointer<QWidget> body = sheet->findChild<NotificacionesModalContent *>();

    // The link drops: the window shows the connecting screen and the shell goes.
    DeviceStatus caido = conectado(false);
    caido.conn = ConnState::connecting;
    QVERIFY(empujar(s, caido));
    QTRY_COMPARE(root.choice().kind, RootKind::connecting);
    borrarPendientes();
    QVERIFY(!root.findChild<IntegracionesView *>());
    QVERIFY(empujar(s, conectado(true)));
    QVERIFY(!body);
    QTRY_VERIFY(!sheet);
}

// Every screen's sheet or dialog goes with its screen when the section changes.
void TestSheetLifetime::screensCloseWhatTheyOpened_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("opens");
    QTest::newRow("store sheet") << u"tavik store"_s << u"notificaciones"_s;
    QTest::newRow("ideas: new idea sheet") << u"ideas"_s << u"nueva idea"_s;
    QTest::newRow("ideas: delete dialog") << u"ideas"_s << u"borrar idea"_s;
}

void TestSheetLifetime::screensCloseWhatTheyOpened()
{
    QFETCH(QString, section);
    QFETCH(QString, opens);
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    shell.resize(1200, 800);
    shell.show();
    DesktopNav::instancia().abrir(section);
    QPointer<QWidget> abierto;
    if (opens == u"notificaciones"_s) {
        abierto = abrirNotificaciones(&shell);
    } else {
        auto *ideas = shell.findChild<IdeasScreen *>();
        QVERIFY(ideas);
        if (opens == u"nueva idea"_s)
            ideas->agregar();
        else
            ideas->borrar(Nota{.id = u"n1"_s, .texto = u"Comprar pan"_s, .tema = {}});
        const auto sheets = shell.findChildren<BottomSheet *>();
        const auto dialogs = shell.findChildren<InWindowDialog *>();
        abierto = !sheets.isEmpty() ? static_cast<QWidget *>(sheets.last())
                                    : dialogs.isEmpty() ? nullptr : dialogs.last();
    }
    QVERIFY(abierto);
    QVERIFY(abierto->isVisible());
    DesktopNav::instancia().abrir(u"ajustes"_s);
    borrarPendientes();
    QVERIFY(!abierto || !abierto->isVisible());
    QTRY_VERIFY(!abierto);
}

// The answer of a sheet or dialog whose screen went first: once, dismissed, when the screen is
// gone; a listener that belonged to the screen hears nothing.
void TestSheetLifetime::answerAfterTheScreenIsGone()
{
    QWidget window;
    window.resize(600, 500);
    window.show();
    auto *screen = new QWidget(&window);
    auto *content = new QWidget;
    QPointer<QWidget> contenido(content);
    QPointer<BottomSheet> sheet = BottomSheet::open(screen, content);
    auto *dialog = new InWindowDialog(screen, u"Borrar"_s);
    dialog->start(nullptr);
    QPointer<InWindowDialog> dialogo(dialog);
    QList<QVariant> answers;
    int delScreen = 0;
    for (QObject *o : {static_cast<QObject *>(sheet.data()), static_cast<QObject *>(dialog)}) {
        if (auto *b = qobject_cast<BottomSheet *>(o)) {
            connect(b, &BottomSheet::closed, &window, [&answers](const QVariant &r) { answers << r; });
            connect(b, &BottomSheet::closed, screen, [&delScreen] { ++delScreen; });
        } else {
            connect(dialog, &InWindowDialog::closed, &window, [&answers](const QVariant &r) { answers << r; });
            connect(dialog, &InWindowDialog::closed, screen, [&delScreen] { ++delScreen; });
        }
    }
    delete screen;
    QVERIFY(!contenido);  // the content went with the screen, at once
    QVERIFY(sheet && !sheet->isVisible() && !sheet->isOpen());
    QVERIFY(dialogo && !dialogo->isVisible() && !dialogo->isOpen());
    QVERIFY(answers.isEmpty());  // not while the screen is being destroyed
    QTRY_VERIFY(!sheet && !dialogo);
    QCOMPARE(answers.size(), 2);
    QVERIFY(!answers[0].isValid() && !answers[1].isValid());
    QCOMPARE(delScreen, 0);
}

// A sheet or dialog that holds the focus when the screen that opened it is destroyed: it closes,
// and the application's focus is never left on a widget of the screen being destroyed (a freed
// focus widget crashes the program later).
void TestSheetLifetime::focusNeverLeftOnAGoneScreen_data()
{
    QTest::addColumn<bool>("sheet");
    QTest::newRow("bottom sheet") << true;
    QTest::newRow("in-window dialog") << false;
}

void TestSheetLifetime::focusNeverLeftOnAGoneScreen()
{
    QFETCH(bool, sheet);
    QWidget window;
    window.resize(800, 600);
    auto *column = new QVBoxLayout(&window);
    auto *antes = new QPushButton(u"Antes"_s);
    column->addWidget(antes);
    // The screen: controls before and after the one the overlay is opened from.
    auto *screen = new QWidget;
    auto *screenColumn = new QVBoxLayout(screen);
    for (int i = 0; i < 3; ++i)
        screenColumn->addWidget(new QPushButton(u"Control %1"_s.arg(i)));
    auto *anchor = new QPushButton(u"Abrir"_s);
    screenColumn->addWidget(anchor);
    for (int i = 3; i < 6; ++i)
        screenColumn->addWidget(new QPushButton(u"Control %1"_s.arg(i)));
    column->addWidget(screen);
    column->addWidget(new QPushButton(u"Después"_s));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    anchor->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(anchor->hasFocus());

    QPointer<QWidget> overlay;
    QPointer<QPushButton> inside;
    if (sheet) {
        auto *content = new QWidget;
        auto *l = new QVBoxLayout(content);
        inside = new QPushButton(u"Guardar"_s);
        l->addWidget(inside);
        overlay = BottomSheet::open(anchor, content);
    } else {
        auto *d = new InWindowDialog(anchor, u"Borrar"_s);
        inside = new QPushButton(u"Borrar"_s);
        d->addButton(inside);
        d->start(inside);
        overlay = d;
    }
    QVERIFY(overlay);
    inside->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(inside->hasFocus());

    delete screen;
    QCoreApplication::processEvents();
    borrarPendientes();
    QCoreApplication::processEvents();
    borrarPendientes();

    QTRY_VERIFY(!overlay);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(!focus || QApplication::allWidgets().contains(focus), "the focus widget was destroyed");
    // The window goes on working from the keyboard.
    QTest::keyClick(&window, Qt::Key_Tab);
    focus = QApplication::focusWidget();
    QVERIFY(!focus || QApplication::allWidgets().contains(focus));
}

QTEST_MAIN(TestSheetLifetime)
#include "test_sheet_lifetime.moc"
