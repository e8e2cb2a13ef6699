// The "Correo" view over the fake service in Madrid's time zone (spring clock change on
// 29 March 2026): what an alert waits for, the short dates counted in calendar days, subtitles
// and detail lines; then the view: the fetch once shown, a failed first fetch, "Marcar todo
// leído", the edit dialog, opening only web addresses, the 1099/1100 breakpoint, and the
// refresh ticks ending with the section. Renders the view's states to PNG for review.

#include "app_context.h"
#include "screens/mail_alerts/correo_avisos_view.h"
#include "screens/mail_alerts/correo_textos.h"
#include "screens/mail_alerts/editar_aviso_dialog.h"
#include "screens/mail_alerts/aviso_row.h"
#include "screens/mail_alerts/llegado_row.h"
#include "screens/dashboard/card_header.h"
#include "screens/dashboard/ghost_button.h"
#include "screens/shell/desktop_shell.h"
#include "screens/shell/shell_sections.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/chip.h"
#include "widgets/icon_button.h"
#include "widgets/lazy_rows.h"
#include "widgets/notice.h"
#include "widgets/pill.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/tavik_text_field.h"
#include "widgets/text_button.h"
#include "tests/support/screen_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <ctime>

using namespace Qt::StringLiterals;
using namespace tavik;
using tavik::testing::ScreenFixture;

namespace {

// Rig stores this id in the preferences, and the tests expect it back as the device in the
// queries.
const QString kRobot = u"tavik-0a1b2c"_s;
const QString kAvisosPath = u"/correo/avisos"_s;

// The pictures go below the build directory when the variable names one, otherwise below the
// system's temporary directory.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    return QDir(base).filePath(u"gallery/mail_alerts"_s);
}

// Shows the widget at a given size and writes what it draws to a PNG, replacing a picture of the
// same name. Events are processed twice, so that work posted during the first pass is done before
// the grab. A failing QVERIFY leaves this helper only: the calling test is marked as failed but
// goes on.
void save(QWidget &w, const QSize &size, const QString &name)
{
    w.resize(size);
    w.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(QDir().mkpath(galleryDir()));
    const QString path = QDir(galleryDir()).filePath(name + u".png"_s);
    QVERIFY2(w.grab().toImage().save(path, "PNG"), qPrintable(path));
}

// Sets what the texts under test start from. The id, the mode, the limit and the arrivals keep the
// defaults of the type until a test fills them in.
CorreoAviso aviso(const QString &tipo, const QString &valor, bool activo = true)
{
    CorreoAviso a;
    a.tipo = tipo;
    a.valor = valor;
    a.activo = activo;
    return a;
}

// Two waiting alerts, one finished; five arrivals, two not read, one without a time.
const Json kAvisos = {
    {"avisos",
     Json::array(
         {{{"id", 1},
           {"tipo", "remitente"},
           {"valor", "banco central"},
           {"activo", true},
           {"vence", "2026-03-10T18:00:00"},
           {"llegados",
            Json::array({{{"id", 11}, {"visto", false}, {"de", "Banco Central"}, {"asunto", "Tu extracto"},
                          {"url", "https://mail.example.com/m/11"}, {"llego", "2026-03-10T09:15:00"}},
                         {{"id", 12}, {"visto", true}, {"de", "Banco Central"}, {"asunto", "Aviso"},
                          {"url", "file:///etc/passwd"}, {"llego", "2026-03-09T20:00:00"}}})}},
          {{"id", 2}, {"tipo", "asunto"}, {"valor", "factura"}, {"activo", true}, {"modo", "todos"}},
          {{"id", 3},
           {"tipo", "cualquiera"},
           {"activo", false},
           {"llegados",
            Json::array({{{"id", 0}, {"visto", false}, {"de", ""}, {"asunto", "Sin id"},
                          {"llego", "2026-03-08T10:00:00"}},
                         {{"id", 14}, {"visto", true}, {"de", "Luis"}, {"asunto", "Hola"}},
                         {{"id", 15}, {"visto", true}, {"de", "Eva"}, {"asunto", "Fotos"},
                          {"llego", "2026-03-10T07:00:00"}}})}}})}};

// One running fixture per test, with its own service and controller. Tests declare it before the
// view, so the view is destroyed first and does not outlive the controller it uses.
struct Rig {
    ScreenFixture s;
    bool start(const Json &avisos = kAvisos, int status = 200)
    {
        // The preference and the canned answers are set before the fixture starts, so whatever it
        // asks while starting already finds them.
        s.f.prefs->setString(u"robotDeviceId"_s, kRobot);
        s.f.service.setJson("GET", kAvisosPath, avisos, status);
        s.f.service.setJson("POST", u"/correo/avisos/visto"_s, Json::object());
        if (!s.start())
            return false;
        // Waits until the device's configuration has been fetched, so that this start-up request
        // is over before a view is made. False means the fixture did not start or the request did
        // not end in time, and tests check for it.
        return QTest::qWaitFor([&] { return s.f.finishedCount(u"/device/config"_s) > 0; });
    }
    // Counts the requests that reached the service, answered or not. Tests that need the answer
    // wait on finishedCount instead.
    int fetches() const { return int(s.f.requests("GET", kAvisosPath).size()); }
};

// Waiting alerts from the senders given (by id); ids 1 to 6 have one mail each, "Remitente <id>",
// arrived today at 11:00 minus the id in hours (so newest first by id), read when in `leidos`.
Json avisosDe(const QList<std::pair<int, const char *>> &avisos, const QSet<int> &leidos)
{
    Json list = Json::array();
    for (const auto &[id, valor] : avisos) {
        Json a = {{"id", id}, {"tipo", "remitente"}, {"valor", valor}, {"activo", true}};
        // Mail 1 arrives at 09:00 and mail 6 at 04:00, since the hour is 10 minus the id. That
        // stays one digit for ids 1 to 6, which the fixed "0" in front relies on. An id above 6
        // gives an alert without mails.
        if (id <= 6)
            a["llegados"] = Json::array({{{"id", 100 + id},
                                          {"visto", leidos.contains(id)},
                                          {"de", "Remitente " + std::to_string(id)},
                                          {"asunto", "Hola"},
                                          {"url", "https://mail.example.com/m/" + std::to_string(100 + id)},
                                          {"llego", "2026-03-10T0" + std::to_string(10 - id) + ":00:00"}}});
        list.push_back(a);
    }
    return {{"avisos", list}};
}

// `n` waiting alerts, each with one mail, newest first: the odd ones not read yet and with an
// address to open them, the even ones read and without one (a tap on them does nothing).
Json muchos(int n)
{
    Json list = Json::array();
    // Mail i arrives i minutes before this time, so ten thousand of them reach back almost seven
    // days and no two share a time. The order of arrival is then the order of the alerts.
    const QDateTime newest(QDate(2026, 3, 10), QTime(11, 0));
    for (int i = 0; i < n; ++i) {
        const std::string nombre = "remitente " + std::to_string(i);
        // Alert ids start at 1 and mail ids at 100000, so with the sizes used here the two ranges
        // do not meet.
        list.push_back({{"id", i + 1},
                        {"tipo", "remitente"},
                        {"valor", nombre},
                        {"activo", true},
                        {"llegados", Json::array({{{"id", 100000 + i},
                                                   {"visto", i % 2 == 0},
                                                   {"de", "Señor Núñez " + std::to_string(i)},
                                                   {"asunto", "Canción nueva"},
                                                   {"url", i % 2 == 0 ? "" : "https://mail.example.com/m/" + std::to_string(i)},
                                                   {"llego", newest.addSecs(-60 * i).toString(Qt::ISODate).toStdString()}}})}});
    }
    return {{"avisos", list}};
}

// Names the rows by what a screen reader would say, which for an alert is what it waits for and
// for a mail its sender.
QStringList titlesOf(const QList<QWidget *> &rows)
{
    QStringList out;
    for (QWidget *r : rows)
        out << r->accessibleName();
    return out;
}

}  // namespace

// The clock is set to noon on 10 March 2026 and no test here moves it, so "hoy" and "ayer" in the
// view mean the same days on every run. The view reads it through the global Clock, which points
// at this member from initTestCase to cleanupTestCase.
class TestCorreoAvisosView : public QObject
{
    Q_OBJECT

    ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};

private slots:
    // Runs once before the tests. The long notice time keeps the message of a refused save on
    // screen until editDialog has read it.
    void initTestCase()
    {
        QVERIFY(applyTavikTheme(*qApp));
        Clock::setCurrent(&clock);
        Notice::setDefaultDurationMs(60000);
    }
    void cleanupTestCase()
    {
        // The global pointer must be cleared while the clock still exists, as it is a member of
        // this object. The interval is restored here as well because ticksEndWithTheSection
        // shortens it, and a failed check there would leave that test before its own reset.
        Clock::setCurrent(nullptr);
        CorreoAvisosView::setIntervaloPorDefectoMs(60000);
    }

    void avisoQue_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("text");
        QTest::newRow("sender words") << u"remitente"_s << u"banco central"_s << u"De Banco Central"_s;
        // Extra blanks are dropped and the first letter of each word is raised. The other letters
        // stay as typed, so "cEntral" becomes "CEntral" and not "Central".
        QTest::newRow("extra blanks") << u"remitente"_s << u" banco  cEntral"_s << u"De Banco CEntral"_s;
        // Text with an @ is taken as an address and left as it is, even with a blank inside.
        QTest::newRow("an address unchanged") << u"remitente"_s << u"ana maria@x.co"_s << u"De ana maria@x.co"_s;
        QTest::newRow("subject") << u"asunto"_s << u"factura luz"_s << u"Asunto «factura luz»"_s;
        QTest::newRow("any") << u"cualquiera"_s << u"x"_s << u"Cualquier correo nuevo"_s;
        // A kind that is not known reads like "cualquiera", and the value is ignored in both
        // cases.
        QTest::newRow("unknown") << u""_s << u"x"_s << u"Cualquier correo nuevo"_s;
    }
    void avisoQue()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, valor);
        QFETCH(QString, text);
        QCOMPARE(CorreoTextos::avisoQue(aviso(tipo, valor)), text);
    }

    void cuandoCorto_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        const QDate d(2026, 3, 10);
        // Twelve-hour clock: five past midnight is 12:05 a. m., and noon, two rows below, is 12:00
        // p. m.
        QTest::newRow("today 00:05") << d << QDateTime(d, QTime(0, 5)) << u"hoy 12:05 a. m."_s;
        QTest::newRow("tomorrow 13:30") << d << QDateTime(d.addDays(1), QTime(13, 30)) << u"mañana 1:30 p. m."_s;
        QTest::newRow("yesterday noon") << d << QDateTime(d.addDays(-1), QTime(12, 0)) << u"ayer 12:00 p. m."_s;
        // More than one day away, the text gives day and short month in place of a word, without
        // the year.
        QTest::newRow("five days ahead") << QDate(2026, 3, 4) << QDateTime(QDate(2026, 3, 9), QTime(9, 0))
                                         << u"9 mar 9:00 a. m."_s;
        // The night the clocks go forward lasts 23 hours: tomorrow at 00:30 is still "mañana".
        QTest::newRow("across the spring change") << QDate(2026, 3, 29)
                                                  << QDateTime(QDate(2026, 3, 30), QTime(0, 30))
                                                  << u"mañana 12:30 a. m."_s;
        QTest::newRow("after the change, yesterday") << QDate(2026, 3, 30)
                                                     << QDateTime(QDate(2026, 3, 29), QTime(23, 59))
                                                     << u"ayer 11:59 p. m."_s;
        // The 26th is two calendar days after the 24th, with the longer day of the clock change
        // between them, so it gets a date and not "mañana".
        QTest::newRow("autumn change") << QDate(2026, 10, 24) << QDateTime(QDate(2026, 10, 26), QTime(0, 0))
                                       << u"26 oct 12:00 a. m."_s;
    }
    // The day counted as today is passed in and not read from the clock, which lets the rows sit
    // right at the clock changes.
    void cuandoCorto()
    {
        QFETCH(QDate, today);
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        QCOMPARE(CorreoTextos::cuandoCorto(when, today), text);
    }

    void subtitles()
    {
        QCOMPARE(CorreoTextos::subtituloEsperando(0), u"Ningún aviso puesto"_s);
        QCOMPARE(CorreoTextos::subtituloEsperando(1), u"1 aviso activo"_s);
        QCOMPARE(CorreoTextos::subtituloEsperando(3), u"3 avisos activos"_s);
        QCOMPARE(CorreoTextos::subtituloLlegaron(0, 0), u"Todavía no llega ninguno"_s);
        // The first number is the total and the second the mails not read. With some unread the
        // wording follows the unread count, so 1 of 5 is "1 nuevo"; with none it follows the
        // total.
        QCOMPARE(CorreoTextos::subtituloLlegaron(5, 2), u"2 nuevos de 5"_s);
        QCOMPARE(CorreoTextos::subtituloLlegaron(5, 1), u"1 nuevo de 5"_s);
        QCOMPARE(CorreoTextos::subtituloLlegaron(1, 0), u"1 correo, todos leídos"_s);
        QCOMPARE(CorreoTextos::subtituloLlegaron(3, 0), u"3 correos, todos leídos"_s);
    }

    void detailLines()
    {
        const QDate today(2026, 3, 10);
        // A finished alert tells what arrived, or that nothing did, and says nothing of a limit. A
        // waiting one gives its limit, or "sin límite", and adds the number of arrivals only when
        // there are some.
        CorreoAviso done = aviso(u"asunto"_s, u"x"_s, false);
        QCOMPARE(CorreoTextos::detalle(done, today), u"Avisa con el primero · no llegó"_s);
        done.llegados = {CorreoLlegado{}, CorreoLlegado{}};
        QCOMPARE(CorreoTextos::detalle(done, today), u"Avisa con el primero · 2 llegaron"_s);
        CorreoAviso waiting = aviso(u"asunto"_s, u"x"_s);
        waiting.modo = u"todos"_s;
        QCOMPARE(CorreoTextos::detalle(waiting, today), u"Avisa con cada uno · sin límite"_s);
        // Five past midnight of the same day: the limit is worded with the same short date as the
        // arrivals.
        waiting.vence = QDateTime(today, QTime(0, 5));
        waiting.llegados = {CorreoLlegado{}};
        QCOMPARE(CorreoTextos::detalle(waiting, today), u"Avisa con cada uno · hasta hoy 12:05 a. m. · 1 llegó"_s);

        // Arrivals newest first, the one without a time last with only its alert.
        QList<CorreoAviso> avisos;
        for (const auto &j : kAvisos["avisos"])
            avisos << CorreoAviso::fromJson(j);
        QStringList order;
        for (const Llegada &l : CorreoTextos::llegadas(avisos))
            order << QString::number(l.correo.id);
        // Mails 11 and 15 came on the 10th at 9:15 and 7:00, 12 on the 9th, 0 on the 8th, and 14
        // has no time. The order runs across the alerts: 15 of the third alert stands before 12 of
        // the first.
        QCOMPARE(order, (QStringList{u"11"_s, u"15"_s, u"12"_s, u"0"_s, u"14"_s}));
        const Llegada last = CorreoTextos::llegadas(avisos).constLast();
        // Without a time the line starts directly with the alert. No empty date and no separator
        // are left in front.
        QCOMPARE(CorreoTextos::lineaLlegada(last, today), u"Aviso: Cualquier correo nuevo"_s);
        QCOMPARE(CorreoTextos::lineaLlegada(CorreoTextos::llegadas(avisos).constFirst(), today),
                 u"hoy 9:15 a. m. · Aviso: De Banco Central"_s);
    }

    // The arrivals newest first by the instant they arrived, also where the clocks change; the
    // same time keeps the alerts' order; those without a time come last. The lists the view
    // shows come from one pass and agree with the lists taken one by one.
    void arrivalsOrder_data()
    {
        // A mail has no id in the rows: arrivalsOrder numbers them from 1 by place, so the
        // expected 4 in the first row is the fourth text, the one at 10:00.
        QTest::addColumn<QStringList>("times");  // per mail, "<alert>|<llego>", alerts in order
        QTest::addColumn<QList<qint64>>("order");  // mail ids (1-based place in `times`)
        QTest::newRow("same time: alerts' order")
            << QStringList{u"1|2026-03-10T09:00:00"_s, u"1|2026-03-10T09:00:00"_s, u"2|2026-03-10T09:00:00"_s,
                           u"2|2026-03-10T10:00:00"_s}
            << QList<qint64>{4, 1, 2, 3};
        // The texts that end at the bar stand for mails without a time. The two of them, 1 and 3,
        // come last and keep their order.
        QTest::newRow("no time last, in order")
            << QStringList{u"1|"_s, u"1|2026-03-10T09:00:00"_s, u"2|"_s, u"3|2026-03-09T09:00:00"_s}
            << QList<qint64>{2, 4, 1, 3};
        // 02:00 to 03:00 comes twice on 25 October: 02:10 the second time is after 02:30 the first.
        QTest::newRow("autumn change, the hour twice")
            << QStringList{u"1|2026-10-25T02:30:00+02:00"_s, u"1|2026-10-25T02:10:00+01:00"_s,
                           u"2|2026-10-25T01:50:00+02:00"_s, u"2|2026-10-25T04:00:00"_s}
            << QList<qint64>{4, 2, 1, 3};
        // The hour from 02:00 to 03:00 is missing that night, so 01:30 and 03:10 are only 40
        // minutes apart. The later one still comes first.
        QTest::newRow("spring change, hours apart")
            << QStringList{u"1|2026-03-29T01:30:00"_s, u"2|2026-03-29T03:10:00"_s, u"2|2026-03-28T23:00:00"_s}
            << QList<qint64>{2, 1, 3};
        // These times lie in winter and summer time and in two years, so the order has to come
        // from full instants: November, June, March, January and then December of the year before.
        QTest::newRow("months apart, both sides of a change")
            << QStringList{u"1|2026-01-15T10:00:00"_s, u"1|2026-06-01T09:00:00"_s, u"2|2026-03-29T03:30:00"_s,
                           u"3|2026-11-02T08:00:00"_s, u"3|2025-12-31T23:59:00"_s}
            << QList<qint64>{4, 2, 3, 1, 5};
    }
    void arrivalsOrder()
    {
        QFETCH(QStringList, times);
        QFETCH(QList<qint64>, order);
        Json list = Json::array();
        for (qsizetype i = 0; i < times.size(); ++i) {
            // A new alert starts when the number before the bar differs from that of the last
            // alert, so rows must keep the texts of one alert together.
            const qint64 alert = times[i].section(u'|', 0, 0).toLongLong();
            const QString llego = times[i].section(u'|', 1);
            if (list.empty() || list.back()["id"] != alert)
                list.push_back({{"id", alert}, {"activo", alert % 2 == 1}, {"llegados", Json::array()}});
            // Every third mail, starting with the first, is read. Alerts with an odd number are
            // active and the others finished, so a row with alerts 1 and 2 fills both lists
            // compared below.
            Json mail = {{"id", i + 1}, {"visto", i % 3 == 0}};
            if (!llego.isEmpty())
                mail["llego"] = llego.toStdString();
            list.back()["llegados"].push_back(mail);
        }
        QList<CorreoAviso> avisos;
        for (const auto &j : list)
            avisos << CorreoAviso::fromJson(j);

        QList<qint64> ids;
        for (const Llegada &l : CorreoTextos::llegadas(avisos))
            ids << l.correo.id;
        // In the autumn row the offsets decide: 02:10 at +01:00 is 01:10 UTC and 02:30 at +02:00
        // is 00:30 UTC. Mail 2 therefore stands before mail 1 although its wall clock time is
        // smaller.
        QCOMPARE(ids, order);

        // These lists hold places in `avisos` and not copies of the alerts or mails. They are
        // meaningful only together with the list they were made from, and only while that list is
        // unchanged.
        const CorreoListas listas = CorreoTextos::listas(avisos);
        QList<qint64> fromListas;
        for (const CorreoListas::Correo &c : listas.llegadas)
            fromListas << avisos[c.aviso].llegados[c.correo].id;
        QCOMPARE(fromListas, order);
        auto idsAt = [&](const QList<qsizetype> &places) {
            QList<qint64> out;
            for (qsizetype at : places)
                out << avisos[at].id;
            return out;
        };
        auto idsOf = [](const QList<CorreoAviso> &some) {
            QList<qint64> out;
            for (const CorreoAviso &a : some)
                out << a.id;
            return out;
        };
        QCOMPARE(idsAt(listas.esperando), idsOf(CorreoTextos::esperando(avisos)));
        QCOMPARE(idsAt(listas.terminados), idsOf(CorreoTextos::terminados(avisos)));
        // Counts the mails not read. The read ones are a third rounded up, hence the + 2: of 4
        // mails, numbers 1 and 4 are read, (4 + 2) / 3 = 2, and 2 are new.
        QCOMPARE(listas.nuevos, times.size() - (times.size() + 2) / 3);
    }

    void openableAndMarkable_data()
    {
        // Three separate answers about one mail: whether its address may be opened, whether a tap
        // does anything, and which id a tap marks as read. The rows combine them, since a mail can
        // be tappable without being openable.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("visto");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<qint64>("marks");  // -1: nothing
        QTest::newRow("https unread") << u"https://m.example.com/1"_s << false << qint64(4) << true << true << qint64(4);
        // Already read, so there is nothing to mark, but the web address keeps the row tappable.
        QTest::newRow("http read") << u"http://m.example.com/1"_s << true << qint64(4) << true << true << qint64(-1);
        QTest::newRow("file read") << u"file:///etc/passwd"_s << true << qint64(4) << false << false << qint64(-1);
        // The address is not one of the web, so it is not opened. The mail is still unread, which
        // alone makes the row tappable, and the tap marks it.
        QTest::newRow("javascript unread") << u"javascript:alert(1)"_s << false << qint64(4) << false << true << qint64(4);
        QTest::newRow("mailto read") << u"mailto:a@b.co"_s << true << qint64(4) << false << false << qint64(-1);
        // An unread mail counts as tappable even with id 0, but it gives no id to mark: passing 0
        // on would mark every mail.
        QTest::newRow("no url unread, id 0") << QString() << false << qint64(0) << false << true << qint64(-1);
    }
    void openableAndMarkable()
    {
        QFETCH(QString, url);
        QFETCH(bool, visto);
        QFETCH(qint64, id);
        QFETCH(bool, opens);
        QFETCH(bool, tappable);
        QFETCH(qint64, marks);
        CorreoLlegado c;
        c.url = url;
        c.visto = visto;
        c.id = id;
        QCOMPARE(CorreoTextos::urlAbrible(c).has_value(), opens);
        QCOMPARE(CorreoTextos::tocable(c), tappable);
        // The rows write "no id" as -1, which none of them uses as a real id.
        QCOMPARE(CorreoTextos::idAMarcar(c).value_or(-1), marks);
    }

    void fetchShowsLists()
    {
        Rig r;
        QVERIFY(r.start());
        CorreoAvisosView view(r.s.ctx);
        // Making the view asks nothing of the service. The first fetch comes with showing it,
        // which keeps views that are never shown from causing traffic.
        QCOMPARE(r.fetches(), 0);
        view.resize(1280, 900);
        view.show();
        QTRY_COMPARE(r.fetches(), 1);
        QCOMPARE(r.s.f.requests("GET", kAvisosPath).first().queryValue(u"device"_s), kRobot);
        QTRY_COMPARE(view.alertRows().size(), 3);
        QCOMPARE(titlesOf(view.alertRows()),
                 (QStringList{u"De Banco Central"_s, u"Asunto «factura»"_s, u"Cualquier correo nuevo"_s}));
        // The finished alert has a row in this card too, but the count covers the two that still
        // wait.
        QCOMPARE(view.waitingHeader()->subtitleLabel()->text(), u"2 avisos activos"_s);
        QCOMPARE(view.arrivalsHeader()->subtitleLabel()->text(), u"2 nuevos de 5"_s);
        QCOMPARE(titlesOf(view.arrivalRows()),
                 (QStringList{u"Banco Central"_s, u"Eva"_s, u"Banco Central"_s, u"(sin remitente)"_s, u"Luis"_s}));
        QVERIFY(view.markAllButton()->isVisible());

        // Opening: https goes to the launcher; a read mail whose address is a file does nothing.
        auto *first = static_cast<QAbstractButton *>(view.arrivalRows().at(0));
        // One click does two things: it opens the address and marks the mail as read, which the
        // POST with id 11 below confirms.
        first->click();
        QCOMPARE(r.s.urls.opened.size(), 1);
        QCOMPARE(r.s.urls.opened.first(), QUrl(u"https://mail.example.com/m/11"_s));
        QTRY_COMPARE(r.s.f.requests("POST", u"/correo/avisos/visto"_s).size(), 1);
        QCOMPARE(r.s.f.requests("POST", u"/correo/avisos/visto"_s).first().queryValue(u"id"_s), u"11"_s);
        QTRY_COMPARE(view.arrivalRows().size(), 5);
        // Place 2 holds mail 12, as the order is 11, 15, 12, 0, 14. It is read and its address is
        // a file, so a tap has nothing to do and the row does not take the focus.
        auto *fileRow = static_cast<QAbstractButton *>(view.arrivalRows().at(2));
        QCOMPARE(fileRow->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(fileRow, Qt::LeftButton);
        QCOMPARE(r.s.urls.opened.size(), 1);
        // An unread mail with id 0 marks nothing (0 would mean all).
        static_cast<QAbstractButton *>(view.arrivalRows().at(3))->click();
        QCoreApplication::processEvents();
        // Of the two new mails, 11 was marked by the first click. The one with id 0 is still new
        // after its own click, and the number of POSTs has not grown.
        QCOMPARE(view.arrivalsHeader()->subtitleLabel()->text(), u"1 nuevo de 5"_s);
        QCOMPARE(r.s.f.requests("POST", u"/correo/avisos/visto"_s).size(), 1);
    }

    void markAllAtOnce()
    {
        Rig r;
        QVERIFY(r.start());
        CorreoAvisosView view(r.s.ctx);
        view.show();
        QTRY_COMPARE(view.arrivalRows().size(), 5);
        view.markAllButton()->click();
        // At once, before the service hears of it.
        QCOMPARE(view.arrivalsHeader()->subtitleLabel()->text(), u"5 correos, todos leídos"_s);
        // The button is there only while something is unread, so it goes with the last unread
        // mail. This is checked without waiting, as the marks are set within the click.
        QVERIFY(!view.markAllButton()->isVisible());
        QTRY_COMPARE(r.s.f.requests("POST", u"/correo/avisos/visto"_s).size(), 1);
        const auto req = r.s.f.requests("POST", u"/correo/avisos/visto"_s).first();
        QCOMPARE(req.queryValue(u"todos"_s), u"1"_s);
        QCOMPARE(req.queryValue(u"device"_s), kRobot);
        QVERIFY(req.body.isEmpty());
    }

    void failedFirstFetch()
    {
        Rig r;
        QVERIFY(r.start(Json{{"error", "x"}}, 500));
        CorreoAvisosView view(r.s.ctx);
        view.show();
        QTRY_COMPARE(r.s.f.finishedCount(kAvisosPath), 1);
        // The card of waiting alerts says that reading failed, while the one for arrivals keeps
        // its usual text for an empty list. The subtitle checked below is also the one for no
        // alerts.
        QTRY_COMPARE(view.emptyTitles(),
                     (QStringList{u"No se pudieron leer los avisos."_s, u"Aquí aparece lo que llegue."_s}));
        QCOMPARE(view.waitingHeader()->subtitleLabel()->text(), u"Ningún aviso puesto"_s);
    }

    void editDialog()
    {
        Rig r;
        QVERIFY(r.start());
        // Saving is refused from the start. The first dialog below does not get as far as a
        // request, so this matters for the second one.
        r.s.f.service.setJson("POST", u"/correo/avisos/editar"_s, Json::object(), 500);
        // The view gets a parent window because the dialog is looked up among the window's
        // children. The window is declared after the rig and so goes first, taking the view with
        // it.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *view = new CorreoAvisosView(r.s.ctx);
        layout->addWidget(view);
        window.resize(1200, 800);
        window.show();
        QTRY_COMPARE(view->alertRows().size(), 3);
        // A copy, so it stays valid for the three dialogs even if the controller replaces its list
        // in between.
        CorreoAviso first = r.s.ctx.controller->correoAvisos().first();

        // Asunto with an empty field: nothing is sent, nothing is shown.
        view->editar(first);
        auto *dialog = window.findChild<EditarAvisoDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->tipo(), u"remitente"_s);
        QCOMPARE(dialog->texto(), u"banco central"_s);
        QCOMPARE(dialog->field()->hint(), u"Nombre o correo (ana@ejemplo.com)"_s);
        QVERIFY(dialog->note()->isVisible());
        // The chips stand in the order sender, subject, any mail. The hint changes with the
        // choice, and the note shown for a sender disappears.
        dialog->chips().at(1)->click();
        QCOMPARE(dialog->tipo(), u"asunto"_s);
        QCOMPARE(dialog->field()->hint(), u"Palabras del asunto"_s);
        QVERIFY(!dialog->note()->isVisible());
        dialog->field()->setText(u"   "_s);
        dialog->saveButton()->click();
        // The dialog does not have to be gone as soon as the button is clicked, so the test waits
        // for it. Otherwise the next lookup could find the old one.
        QTRY_VERIFY(!window.findChild<EditarAvisoDialog *>());
        QCoreApplication::processEvents();
        QCOMPARE(r.s.f.requests("POST", u"/correo/avisos/editar"_s).size(), 0);
        QVERIFY(!Notice::current(view));

        // Any mail: the hidden field's text is sent all the same; the refused save says so.
        view->editar(first);
        dialog = window.findChild<EditarAvisoDialog *>();
        // Choosing any mail hides the field but does not clear it. The dialog was filled again
        // from the alert, so the blanks typed into the first one are gone and "banco central" is
        // sent.
        dialog->chips().at(2)->click();
        QVERIFY(!dialog->field()->isVisible());
        save(window, QSize(1200, 800), u"edit_dialog_any_mail"_s);
        dialog->saveButton()->click();
        QTRY_COMPARE(r.s.f.requests("POST", u"/correo/avisos/editar"_s).size(), 1);
        const auto req = r.s.f.requests("POST", u"/correo/avisos/editar"_s).first();
        QCOMPARE(req.queryValue(u"id"_s), u"1"_s);
        QVERIFY(testing::ControllerFixture::bodyOf(req) == (Json{{"tipo", "cualquiera"}, {"valor", "banco central"}}));
        QTRY_VERIFY(Notice::current(view));
        QCOMPARE(Notice::current(view)->text(), u"No se pudo guardar."_s);

        // Cancel sends nothing.
        view->editar(first);
        dialog = window.findChild<EditarAvisoDialog *>();
        save(window, QSize(1200, 800), u"edit_dialog_sender"_s);
        dialog->cancelButton()->click();
        QCoreApplication::processEvents();
        // Still the one POST from the refused save, so cancelling added none.
        QCOMPARE(r.s.f.requests("POST", u"/correo/avisos/editar"_s).size(), 1);
    }

    void refreshChangesRowsInPlace_data()
    {
        // The focus sits either on a mail's row itself or on a button inside an alert's row. Both
        // are tried with a row that stays and with one that the refetch removes.
        QTest::addColumn<bool>("onArrival");  // else on an alert's "Dejar de esperar"
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("heir");     // the row with the focus after
        QTest::newRow("an alert's button, the alert stays") << false << u"De Beto"_s << u"De Beto"_s;
        QTest::newRow("an arrival, the mail stays") << true << u"Remitente 6"_s << u"Remitente 6"_s;
        // The row now at its place takes it (without scrolling to it).
        QTest::newRow("an alert's button, the alert goes") << false << u"De Elena"_s << u"De Fede"_s;
        // "Remitente 5" is the fifth row. Once it is removed, "Remitente 6" stands in that place
        // and takes the focus.
        QTest::newRow("an arrival, the mail goes") << true << u"Remitente 5"_s << u"Remitente 6"_s;
    }
    // A refetch that adds an alert, removes one and changes another (and marks a mail read)
    // changes only those rows: the others are the same widgets, the focus and the scroll
    // position stay, and the cards look as a new view draws them from the same data.
    void refreshChangesRowsInPlace()
    {
        QFETCH(bool, onArrival);
        QFETCH(QString, focused);
        QFETCH(QString, heir);
        const QList<std::pair<int, const char *>> seis{{1, "ana"}, {2, "beto"}, {3, "carla"},
                                                       {4, "dario"}, {5, "elena"}, {6, "fede"}};
        Rig r;
        // Mails 3, 5 and 6 start unread. After the refetch 3 and 5 are in the read set and 5 is
        // gone with its alert, which leaves 6 as the one new mail of five.
        QVERIFY(r.start(avisosDe(seis, {1, 2, 4})));
        CorreoAvisosView view(r.s.ctx);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A widget gets the keyboard focus only in the active window, and the checks on the focus
        // depend on it.
        view.activateWindow();
        QTRY_COMPARE(view.arrivalRows().size(), 6);
        QCOMPARE(view.alertRows().size(), 6);
        // A QPointer turns null when its widget is deleted. That tells a row that was kept from a
        // new one with the same title, and shows that removed rows are really gone.
        QMap<QString, QPointer<QWidget>> alerts, arrivals;
        for (QWidget *row : view.alertRows())
            alerts.insert(row->accessibleName(), row);
        for (QWidget *row : view.arrivalRows())
            arrivals.insert(row->accessibleName(), row);
        // Finds the widget that holds the focus in a row: the row itself for a mail, the button
        // "Dejar de esperar" for an alert.
        auto control = [&](QWidget *row) -> QWidget * {
            if (onArrival)
                return row;
            for (QAbstractButton *b : row->findChildren<QAbstractButton *>())
                if (b->accessibleName() == u"Dejar de esperar"_s)
                    return b;
            return nullptr;
        };
        QWidget *target = control((onArrival ? arrivals : alerts).value(focused));
        QVERIFY(target);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QScrollBar *bar = view.findChild<QScrollArea *>()->verticalScrollBar();
        // The page must be clearly longer than the window. Otherwise half way down would be close
        // to the top and a jump of the scroll position could go unnoticed.
        QTRY_VERIFY(bar->maximum() > 300);
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();

        // "Dario" now waits for "dario ruiz", "elena" is gone, "gema" is new; Carla's mail was read.
        r.s.f.service.setJson("GET", kAvisosPath,
                              avisosDe({{1, "ana"}, {2, "beto"}, {3, "carla"}, {4, "dario ruiz"}, {6, "fede"}, {7, "gema"}},
                                       {1, 2, 3, 4, 5}));
        view.refreshButton()->click();
        QTRY_COMPARE(r.s.f.finishedCount(kAvisosPath), 2);
        // Six mails become five: the one of "elena" leaves with its alert, and the new alert has
        // id 7, for which avisosDe makes no mail.
        QTRY_COMPARE(view.arrivalRows().size(), 5);
        QCoreApplication::processEvents();
        // processEvents leaves deferred deletions waiting. Sending them here deletes the removed
        // rows, so that their QPointers are null in the checks below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(titlesOf(view.alertRows()), (QStringList{u"De Ana"_s, u"De Beto"_s, u"De Carla"_s,
                                                         u"De Dario Ruiz"_s, u"De Fede"_s, u"De Gema"_s}));
        QCOMPARE(titlesOf(view.arrivalRows()), (QStringList{u"Remitente 1"_s, u"Remitente 2"_s, u"Remitente 3"_s,
                                                           u"Remitente 4"_s, u"Remitente 6"_s}));
        // "De Dario Ruiz" is left out because its title changed, so it can't be looked up under
        // the old one. For the mails, 3 and 4 are left out because their contents changed.
        for (const QString &title : {u"De Ana"_s, u"De Beto"_s, u"De Carla"_s, u"De Fede"_s})
            QVERIFY2(alerts.value(title) && view.alertRows().contains(alerts.value(title).data()), qPrintable(title));
        for (const QString &from : {u"Remitente 1"_s, u"Remitente 2"_s, u"Remitente 6"_s})
            QVERIFY2(arrivals.value(from) && view.arrivalRows().contains(arrivals.value(from).data()), qPrintable(from));
        QVERIFY(!alerts.value(u"De Elena"_s));
        QVERIFY(!arrivals.value(u"Remitente 5"_s));
        // The changed rows show their new data.
        auto texts = [](QWidget *row) {
            QStringList out;
            for (StyledLabel *l : row->findChildren<StyledLabel *>())
                out << l->text();
            return out;
        };
        // The mail itself is the same, but its line names the alert it came for. A change to an
        // alert therefore reaches the rows of its mails too. The hour is 10 - 4 = 6.
        QVERIFY(texts(view.arrivalRows().at(3)).contains(u"hoy 6:00 a. m. · Aviso: De Dario Ruiz"_s));
        QCOMPARE(view.arrivalRows().at(2)->findChild<Pill *>()->text(), u"Leído"_s);
        QCOMPARE(view.arrivalsHeader()->subtitleLabel()->text(), u"1 nuevo de 5"_s);
        QCOMPARE(view.waitingHeader()->subtitleLabel()->text(), u"6 avisos activos"_s);

        QCOMPARE(QApplication::focusWidget(), control((onArrival ? arrivals : alerts).value(heir)));
        // The focus may have passed to another row, but the page must not scroll to follow it.
        QCOMPARE(bar->value(), scrolled);

        // Updated in place, the cards are the cards a new view draws from the same data.
        QApplication::focusWidget()->clearFocus();
        // A second view on the same controller. Showing it makes a fetch of its own, the third in
        // this test.
        CorreoAvisosView fresh(r.s.ctx);
        fresh.resize(view.size());
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        QTRY_COMPARE(r.s.f.finishedCount(kAvisosPath), 3);
        // A visible spinner would make the pictures differ, so both views have to be at rest.
        QTRY_VERIFY(!view.spinner()->isVisible() && !fresh.spinner()->isVisible());
        QScrollArea *updated = view.findChild<QScrollArea *>();
        QScrollArea *built = fresh.findChild<QScrollArea *>();
        QTRY_COMPARE(built->verticalScrollBar()->maximum(), bar->maximum());
        // The top and the bottom of the page are compared pixel by pixel. The focus was cleared
        // before, because its mark would show in one view only.
        for (int at : {0, bar->maximum()}) {
            bar->setValue(at);
            built->verticalScrollBar()->setValue(at);
            QCoreApplication::processEvents();
            QCOMPARE(updated->viewport()->grab().toImage(), built->viewport()->grab().toImage());
        }
    }

    void arrivalChangedInPlaceLaysOutAsNew_data()
    {
        // Covers both directions of the seen flag, and a longer sender that changes the width the
        // text needs.
        QTest::addColumn<bool>("vistoAntes");
        QTest::addColumn<bool>("vistoDespues");
        QTest::addColumn<QString>("deDespues");
        QTest::newRow("read") << false << true << u"Ana"_s;
        QTest::newRow("not read again") << true << false << u"Ana"_s;
        QTest::newRow("another sender, read") << false << true << u"Ana María de la Fuente"_s;
    }
    // A mail's row changed in place is laid out exactly as a row built afresh for the new data.
    void arrivalChangedInPlaceLaysOutAsNew()
    {
        QFETCH(bool, vistoAntes);
        QFETCH(bool, vistoDespues);
        QFETCH(QString, deDespues);
        CorreoAviso a = aviso(u"remitente"_s, u"ana"_s);
        a.id = 1;
        CorreoLlegado antes;
        antes.id = 7;
        antes.visto = vistoAntes;
        antes.de = u"Ana"_s;
        antes.asunto = u"Hola"_s;
        antes.url = u"https://mail.example.com/m/7"_s;
        antes.llego = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
        CorreoLlegado despues = antes;
        despues.visto = vistoDespues;
        despues.de = deDespues;
        const QDate hoy(2026, 3, 10);
        // Puts a row at the top of a box of fixed size without margins. The stretch below takes
        // the spare height, so the row keeps the height it asks for.
        auto host = [](QWidget &box, QWidget *row) {
            auto *l = new QVBoxLayout(&box);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(row);
            l->addStretch(1);
            box.resize(520, 200);
            box.show();
        };
        QWidget changedBox, freshBox;
        auto *changed = new LlegadoRow(a, antes, hoy);
        host(changedBox, changed);
        QVERIFY(QTest::qWaitForWindowExposed(&changedBox));
        // The change comes after the box has been shown, when the layout has already been worked
        // out for the old data. Anything remembered from then shows up as a difference from the
        // fresh row.
        changed->set(a, despues, hoy);
        auto *fresh = new LlegadoRow(a, despues, hoy);
        host(freshBox, fresh);
        QVERIFY(QTest::qWaitForWindowExposed(&freshBox));
        QCoreApplication::processEvents();
        QCOMPARE(changed->sizeHint(), fresh->sizeHint());
        QCOMPARE(changed->geometry(), fresh->geometry());
        // The children are compared pairwise, so the changed row must end with the same widgets in
        // the same order. A label left over or added at another place makes the test fail.
        const QList<QWidget *> a1 = changed->findChildren<QWidget *>();
        const QList<QWidget *> b1 = fresh->findChildren<QWidget *>();
        QCOMPARE(a1.size(), b1.size());
        for (qsizetype i = 0; i < a1.size(); ++i) {
            QCOMPARE(a1[i]->metaObject()->className(), b1[i]->metaObject()->className());
            QCOMPARE(a1[i]->geometry(), b1[i]->geometry());
            QCOMPARE(a1[i]->sizePolicy(), b1[i]->sizePolicy());
        }
    }

    void longListsBuildFewRows_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("width");
        QTest::newRow("1 000, side by side") << 1000 << 1280;
        // Ten thousand rows are taller than a layout lets an aligned item be (524 287 px).
        QTest::newRow("10 000, side by side") << 10000 << 1280;
        QTest::newRow("10 000, stacked") << 10000 << 900;
    }
    // Thousands of alerts with a mail each build rows only for the part shown; the lists start
    // with the same rows, in the same order, as lists built in full.
    void longListsBuildFewRows()
    {
        QFETCH(int, n);
        QFETCH(int, width);
        Rig r;
        QVERIFY(r.start(muchos(n)));
        CorreoAvisosView view(r.s.ctx);
        view.resize(width, 900);
        view.show();
        QTRY_COMPARE(r.s.f.finishedCount(kAvisosPath), 1);
        QTRY_VERIFY(view.alertRows().size() > 3 && view.arrivalRows().size() > 3);
        QCoreApplication::processEvents();
        // Rows that were built and dropped may still wait for deletion, and findChildren would
        // count them as well.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(view.findChildren<AvisoRow *>().size() < 100, qPrintable(QString::number(view.findChildren<AvisoRow *>().size())));
        QVERIFY2(view.findChildren<LlegadoRow *>().size() < 100, qPrintable(QString::number(view.findChildren<LlegadoRow *>().size())));
        QCOMPARE(view.waitingHeader()->subtitleLabel()->text(), u"%1 avisos activos"_s.arg(n));
        // Only the start is compared, as how many rows are built depends on their height and on
        // the window.
        const QStringList alerts = titlesOf(view.alertRows()).mid(0, 6);
        QCOMPARE(alerts, (QStringList{u"De Remitente 0"_s, u"De Remitente 1"_s, u"De Remitente 2"_s, u"De Remitente 3"_s,
                                      u"De Remitente 4"_s, u"De Remitente 5"_s}));
        const QStringList arrivals = titlesOf(view.arrivalRows()).mid(0, 4);
        QCOMPARE(arrivals, (QStringList{u"Señor Núñez 0"_s, u"Señor Núñez 1"_s, u"Señor Núñez 2"_s, u"Señor Núñez 3"_s}));
        // Read and not read rows as before: only a row a tap does something for takes the focus.
        QCOMPARE(view.arrivalRows().at(0)->findChild<Pill *>()->text(), u"Leído"_s);
        // The mails with odd numbers are unread in muchos, so the second row is the first new one.
        QCOMPARE(view.arrivalRows().at(1)->findChild<Pill *>()->text(), u"Nuevo"_s);

        // The scroll bar spans all rows; at the end of each list are its last rows, and still few.
        QScrollArea *area = view.findChild<QScrollArea *>();
        QScrollBar *bar = area->verticalScrollBar();
        // The range must cover rows that do not exist as widgets yet: for 10 000 alerts it has to
        // exceed 400 000 pixels.
        QTRY_VERIFY(bar->maximum() > n * 40);
        // Scrolls until the end of the list stands 8 pixels above the lower edge. With the end at
        // 5000 and a viewport of 900 that is 5000 - 900 + 8 = 4108. The end is worked out again in
        // each round.
        auto toEndOf = [&](QWidget *list) {
            for (int i = 0; i < 3; ++i) {  // the rows measured on the way may move the end
                const int bottom = list->mapTo(area->widget(), QPoint(0, list->height())).y();
                bar->setValue(bottom - area->viewport()->height() + 8);
                QCoreApplication::processEvents();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        // The last row is the list's bottom, at the bottom of the shown part, and wholly seen:
        // nothing above it in the page cuts it off.
        auto shownAtTheBottom = [&](LazyRows *list, QWidget *row) {
            // QRect::bottom() is the last row of pixels inside, one less than y plus height, hence
            // the - 1.
            if (!row || row->geometry().bottom() != list->height() - 1)
                return false;
            // Being inside the viewport is not enough, since a widget between the row and the page
            // could still clip it. The visible region shows that, as it leaves out what is
            // clipped.
            const QRect at(row->mapTo(area->viewport(), QPoint(0, 0)), row->size());
            return area->viewport()->rect().contains(at) && at.bottom() > area->viewport()->height() - 20
                && row->visibleRegion().boundingRect() == row->rect();
        };
        toEndOf(view.waitingList());
        QCOMPARE(view.alertRows().last()->accessibleName(), u"De Remitente %1"_s.arg(n - 1));
        QVERIFY(shownAtTheBottom(view.waitingList(), view.alertRows().last()));
        // Reaching the end of the second list must not leave the rows of the first one behind, so
        // both counts are checked again afterwards.
        toEndOf(view.arrivalsList());
        QCOMPARE(view.arrivalRows().last()->accessibleName(), u"Señor Núñez %1"_s.arg(n - 1));
        QVERIFY(shownAtTheBottom(view.arrivalsList(), view.arrivalRows().last()));
        QVERIFY(view.findChildren<AvisoRow *>().size() < 100);
        QVERIFY(view.findChildren<LlegadoRow *>().size() < 100);
    }

    // Tab goes through the alerts' buttons and the mails' rows in order, scrolling each into view.
    void tabGoesThroughLongLists()
    {
        const int n = 10000;
        Rig r;
        QVERIFY(r.start(muchos(n)));
        CorreoAvisosView view(r.s.ctx);
        view.resize(1280, 700);  // side by side: both lists start in view
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        QTRY_VERIFY(view.alertRows().size() > 3 && view.arrivalRows().size() > 3);
        QWidget *viewport = view.findChild<QScrollArea *>()->viewport();
        // The whole widget must lie in the viewport: one that is cut off at an edge counts as not
        // in view.
        auto inView = [&](QWidget *w) {
            return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
        };
        // Climbs from a button to the row that holds it. A mail's row takes the focus itself and
        // is returned as it is, and null comes back for a widget outside both lists.
        auto rowOf = [](QWidget *w) {
            while (w && !qobject_cast<AvisoRow *>(w) && !qobject_cast<LlegadoRow *>(w))
                w = w->parentWidget();
            return w;
        };
        // The alerts: "Editar", then "Dejar de esperar", row after row.
        QWidget *edit = view.alertRows().at(0)->findChild<IconButton *>();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // Two stops per row, so press i lands in row i / 2: the first press goes to the second
        // button of row 0, the second to "Editar" of row 1, and the 29th to row 14. The rows
        // further down have to be built as the focus moves on.
        for (int i = 1; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            QWidget *focus = QApplication::focusWidget();
            QCOMPARE(rowOf(focus)->accessibleName(), u"De Remitente %1"_s.arg(i / 2));
            QCOMPARE(focus->accessibleName(), i % 2 == 0 ? u"Editar"_s : u"Dejar de esperar"_s);
            QCOMPARE(QAccessible::queryAccessibleInterface(focus)->role(), QAccessible::Button);
            QVERIFY2(inView(focus), qPrintable(QString::number(i)));
        }
        // The mails: only the rows a tap does something for (not read: the odd ones) take it.
        QWidget *mail = view.arrivalRows().at(1);
        mail->setFocus();
        QTRY_VERIFY(mail->hasFocus());
        for (int i = 1; i < 15; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(qobject_cast<LlegadoRow *>(focus));
            // Starting from mail 1, each press skips a read mail: the first lands on 3 and the
            // fourteenth on 29.
            QCOMPARE(focus->accessibleName(), u"Señor Núñez %1"_s.arg(2 * i + 1));
            QVERIFY2(inView(focus), qPrintable(QString::number(i)));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Rows built on the way must be dropped again once they are out of view, or going through
        // a list by Tab would end up building all of it.
        QVERIFY(view.findChildren<AvisoRow *>().size() < 100);
        QVERIFY(view.findChildren<LlegadoRow *>().size() < 100);
    }

    void windowBreakpoint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("sideBySide");
        // The two widths lie on either side of the change: up to 1099 the cards are stacked, from
        // 1100 on they stand side by side.
        QTest::newRow("1099") << 1099 << 800 << false;
        QTest::newRow("1100") << 1100 << 800 << true;
        // Taller than both cards: the spare height stays below them, not between them.
        QTest::newRow("1099, tall") << 1099 << 1800 << false;
        QTest::newRow("1100, tall") << 1100 << 1800 << true;
    }
    void windowBreakpoint()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, sideBySide);
        Rig r;
        QVERIFY(r.start());
        CorreoAvisosView view(r.s.ctx);
        view.resize(width, height);
        view.show();
        QTRY_COMPARE(view.alertRows().size(), 3);
        QCOMPARE(view.sideBySide(), sideBySide);
        // sideBySide() is right directly after the resize, while the cards may move when the
        // layout runs later, so only their positions are waited for.
        QTRY_COMPARE(view.waitingCard()->y() == view.arrivalsCard()->y(), sideBySide);
        // Side by side, an odd width can leave one card a pixel wider. Stacked, the gap is 24
        // pixels; the - 1 there makes up for bottom() being the last pixel inside the upper card.
        if (sideBySide)
            QVERIFY(qAbs(view.waitingCard()->width() - view.arrivalsCard()->width()) <= 1);
        else
            QTRY_COMPARE(view.arrivalsCard()->y() - view.waitingCard()->geometry().bottom() - 1, 24);
        // Each card as tall as what it holds, whatever the other one holds.
        for (TavikCard *card : {view.waitingCard(), view.arrivalsCard()})
            QTRY_COMPARE(card->height(), card->hasHeightForWidth() ? card->heightForWidth(card->width())
                                                                   : card->sizeHint().height());
        // Crosses the limit in the other direction with the view already on screen, so the change
        // works both ways and not just for a new view.
        view.resize(width == 1100 ? 1099 : 1100, height);
        QCOMPARE(view.sideBySide(), !sideBySide);
    }

    // Ticks while on screen (not closed to the tray, not minimised); selecting another section
    // stops the timer and removes the view.
    void ticksEndWithTheSection()
    {
        // Set before the shell makes the view, whose timer is expected below to run at this
        // interval.
        CorreoAvisosView::setIntervaloPorDefectoMs(30);
        Rig r;
        QVERIFY(r.start());
        DesktopShell shell(r.s.ctx);
        shell.resize(1280, 800);
        shell.show();
        shell.select(shellSectionIndex(u"Correo"_s));
        // The shell owns the view and removes it when the section changes. The QPointer turns null
        // then, where a plain pointer would dangle.
        QPointer<CorreoAvisosView> view = qobject_cast<CorreoAvisosView *>(shell.sectionView());
        QVERIFY(view);
        QCOMPARE(view->refreshTimer().interval(), 30);
        // The first fetch comes from showing the view, so at least two more must come from ticks.
        QTRY_VERIFY(r.fetches() >= 3);
        shell.hide();
        // Checked without waiting: the timer has to stop within hide(), and no further tick may
        // follow. Starting again after show() may take until the window is really on screen.
        QVERIFY(!view->refreshTimer().isActive());
        shell.show();
        QTRY_VERIFY(view->refreshTimer().isActive());
        shell.setWindowState(Qt::WindowMinimized);
        QVERIFY(!view->refreshTimer().isActive());
        shell.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(view->refreshTimer().isActive());
        shell.select(shellSectionIndex(u"Ideas"_s));
        // Directly after the change the view may still exist, waiting for deletion, but then its
        // timer must already stand still.
        QVERIFY(view.isNull() || !view->refreshTimer().isActive());
        QTRY_VERIFY(view.isNull());
        // Taken once the old view is gone, so its ticks can't add to it. The interval is long
        // again before the new view is made, which leaves its first fetch as the one request more.
        const int after = r.fetches();
        // Back to "Correo": a new view, which fetches at once.
        CorreoAvisosView::setIntervaloPorDefectoMs(60000);
        shell.select(shellSectionIndex(u"Correo"_s));
        QTRY_COMPARE(r.fetches(), after + 1);
    }

    // Makes pictures to look at. It compares nothing with earlier ones, so it fails only when a
    // state is not reached or a file can't be written.
    void gallery()
    {
        {
            Rig r;
            QVERIFY(r.start());
            CorreoAvisosView view(r.s.ctx);
            // This call also shows the view and so starts the fetch. The second call writes over
            // the picture once the three rows are there.
            save(view, QSize(1280, 860), u"wide_with_data"_s);
            QTRY_COMPARE(view.alertRows().size(), 3);
            save(view, QSize(1280, 860), u"wide_with_data"_s);
            save(view, QSize(900, 1300), u"narrow_with_data"_s);
        }
        {
            Rig r;
            QVERIFY(r.start(Json{{"avisos", Json::array()}}));
            CorreoAvisosView view(r.s.ctx);
            save(view, QSize(1280, 700), u"wide_empty"_s);
            QTRY_COMPARE(r.s.f.finishedCount(kAvisosPath), 1);
            save(view, QSize(1280, 700), u"wide_empty"_s);
        }
        {
            Rig r;
            QVERIFY(r.start(Json::object(), 500));
            CorreoAvisosView view(r.s.ctx);
            // Shown by hand and not through save, so the one picture is taken after the failed
            // fetch.
            view.resize(900, 900);
            view.show();
            QTRY_COMPARE(r.s.f.finishedCount(kAvisosPath), 1);
            save(view, QSize(900, 900), u"narrow_error"_s);
        }
    }
};

int main(int argc, char **argv)
{
    // The zone must be set before the first local time is worked out, as the expected texts and
    // orders around the clock changes hold for Madrid. This is why the test has its own main;
    // tzset makes the C library read the variable again.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QApplication app(argc, argv);
    TestCorreoAvisosView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_correo_avisos_view.moc"
