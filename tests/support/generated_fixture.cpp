/*
 * Builds lists item by item from seeded draws and a local day, then puts them as JSON into a
 * fixture's routes. GeneratedLists::make() gives each list builder its own Dado, which the builder
 * passes by reference to the word and time helpers, so all picks of one list come from one
 * sequence. The order and number of draws are therefore part of the result: a draw added, dropped
 * or moved changes what follows it in that list. installGenerated() draws nothing and only places
 * finished lists.
 */
#include "tests/support/generated_fixture.h"

#include <QDate>
#include <QTime>

#include <random>
#include <stdexcept>

namespace tavik::testing {

using Json = nlohmann::ordered_json;

namespace {

// Draws from the standard engine only (the distributions of the library may differ between
// implementations; the engine's sequence may not).
class Dado {
public:
    explicit Dado(std::uint32_t seed) : m_engine(seed) {}
    // 0 .. n-1
    int menor(int n) { return n <= 1 ? 0 : int(m_engine() % std::uint32_t(n)); }
    // True when the draw gives 0, so uno(10) is true about once in ten. For 1 or less, menor()
    // returns 0 without drawing: the answer is true and the engine stays where it was.
    bool uno(int deCada) { return menor(deCada) == 0; }

private:
    std::mt19937 m_engine;
};

// The JSON library takes strings as UTF-8, which toStdString() produces, so the accents survive.
std::string s(const QString &text)
{
    return text.toStdString();
}

// Words are picked by index, modulo the table's length. Adding, removing or reordering words in
// these tables changes the texts a seed gives, but a pick remains one draw, so the numbers and
// times around it stay the same.
const char *const kVerbos[] = {
    "Llamar a", "Escribirle a", "Visitar a", "Recoger a", "Felicitar a", "Pagarle a", "Acompañar a",
    "Preguntarle a", "Devolverle el libro a", "Reunirme con",
};
const char *const kPersonas[] = {
    "mamá", "papá", "la tía Begoña", "Andrés", "Íñigo", "la señora Muñoz", "José Ramón", "Lucía",
    "el doctor Peña", "Sofía", "Óscar", "la abuela Ángela", "Martín", "Inés", "el señor Núñez",
};
const char *const kCosas[] = {
    "Tomar la medicina", "Sacar la basura", "Regar las plantas del balcón", "Pagar la factura del gas",
    "Renovar el pasaporte", "Revisar el presupuesto", "Comprar café y azúcar", "Llevar el coche al taller",
    "Preparar la reunión del miércoles", "Estudiar francés", "Caminar media hora", "Ordenar el garaje",
    "Enviar el informe trimestral", "Cita con el dentista", "Cumpleaños de Raúl", "Clase de natación",
};
const char *const kLugares[] = {
    "en la oficina", "en casa", "en el centro", "en la biblioteca", "en el café de la esquina",
    "en el parque", "en Bogotá", "en Medellín", "por videollamada", "en la panadería",
};
const char *const kEventos[] = {
    "Reunión de equipo", "Revisión trimestral", "Almuerzo con clientes", "Entrevista", "Capacitación",
    "Presentación del proyecto", "Llamada con el banco", "Taller de diseño", "Junta de vecinos",
    "Planificación del año", "Consulta médica", "Cena de aniversario",
};
const char *const kIdeas[] = {
    "Un club de lectura los jueves", "Aprender a hacer pan de masa madre", "Pintar la habitación de azul",
    "Viajar a Cartagena en diciembre", "Escribir un cuento para los niños", "Montar un huerto en la terraza",
    "Organizar las fotos por año", "Probar la receta de ajiaco de la abuela", "Cambiar de compañía telefónica",
    "Regalarle a Ana un álbum de música", "Hacer una lista de películas pendientes",
    "Aprender guitarra con canciones fáciles", "Preguntar por clases de cerámica",
};
const char *const kDetalles[] = {
    "antes del viernes", "cuando haya tiempo", "con calma", "sin falta", "¡qué buena idea!",
    "para el próximo mes", "después de la reunión", "si el clima ayuda", "con los compañeros",
    "quizá en vacaciones", "¿lo hablamos?", "ojalá este año",
};
const char *const kTemas[] = {"casa", "ideas", "trabajo", "compras", "salud", "viajes", "familia", "estudio"};
const char *const kFuentes[] = {"voz", "app"};
const char *const kRemitentes[] = {
    "Banco Ejemplo", "Línea Aérea del Sur", "Farmacia San José", "Colegio Los Álamos", "Compañía de Energía",
    "Librería Cervantes", "Inmobiliaria Peñalosa", "Óptica Visión", "Seguros Andinos", "Club Deportivo Unión",
};
const char *const kAsuntos[] = {
    "Tu extracto de noviembre", "Confirmación de tu reserva", "Tu pedido está en camino", "Recordatorio de pago",
    "Resultados de la evaluación", "Invitación a la reunión anual", "Factura electrónica", "Cambio de horario",
    "¡Última oportunidad!", "Información importante sobre tu cuenta", "Tu cita fue confirmada",
};
const char *const kValores[] = {
    "banco", "reserva", "factura", "entrevista", "pedido", "colegio", "médico", "viaje", "contrato", "nómina",
};
const char *const kArtistas[] = {
    "Carlos Vives", "Shakira", "Juanes", "Mercedes Sosa", "Joaquín Sabina", "Rosalía", "Café Tacvba",
    "Los Ángeles Azules", "Natalia Lafourcade", "Jorge Drexler", "Soda Stereo", "Totó la Momposina",
};
const char *const kCanciones[] = {
    "La gota fría", "Canción del mar", "Mañana será", "Corazón partío", "Bésame mucho", "Niño del alma",
    "Días de verano", "La bicicleta", "Amor eterno", "Canción de cuna", "Caminos del sur", "Ojos así",
    "Tú y yo", "El camino de la vida", "Sueño de otoño",
};
const char *const kCarpetas[] = {
    "Favoritas", "Para correr", "Clásicos", "Niños", "Cumbia", "Boleros", "Rock en español", "Para dormir",
    "Viaje", "Fiesta", "Mañanas", "Acústico",
};
const char *const kCategorias[] = {"comida", "transporte", "hogar", "salud", "educacion", "otros"};
const char *const kGastos[] = {
    "Almuerzo", "Taxi", "Mercado", "Farmacia", "Café con Inés", "Gasolina", "Cine", "Panadería",
    "Peluquería", "Regalo de cumpleaños", "Cuota del gimnasio", "Libros",
};
const char *const kDocumentos[] = {
    "Presupuesto", "Informe", "Acta de reunión", "Contrato", "Factura", "Currículum", "Presentación",
    "Notas de clase", "Fotografía", "Declaración de renta", "Lista de compras", "Receta de la abuela",
    "Planificación", "Diseño", "Canción",
};
const char *const kExtensiones[] = {".pdf", ".docx", ".xlsx", ".txt", ".jpg", ".png", ".mp3", ".pptx", ".md"};

// One word of `lista`.
template <std::size_t N>
QString de(Dado &dado, const char *const (&lista)[N])
{
    // N comes from the array's type, so the index stays inside the table when words are added or
    // removed.
    return QString::fromUtf8(lista[dado.menor(int(N))]);
}

// One word of `a`, `sep`, one word of `b`: drawn in that order (the operands of + are not).
template <std::size_t NA, std::size_t NB>
QString junto(Dado &dado, const char *const (&a)[NA], const char *const (&b)[NB], const QString &sep = QStringLiteral(" "))
{
    const QString first = de(dado, a);
    return first + sep + de(dado, b);
}

// A time of day on a quarter hour between 07:00 and 21:45, `dias` days after the start of `hoy`.
QDateTime momento(Dado &dado, const QDate &hoy, int dias)
{
    // 28 quarters are 07:00 and the highest value, 87, is 21:45. A draw of 10 gives 38, which is
    // 09:30.
    const int cuarto = 28 + dado.menor(60);  // quarters of an hour since midnight
    return hoy.addDays(dias).startOfDay().addSecs(qint64(cuarto) * 15 * 60);
}

Json remindersList(int n, Dado &dado, const QDate &hoy)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
        // The day falls between 45 days before `hoy` and 74 after it. This is drawn for every
        // item, also for the all-day kind below, which leaves it unused and draws a day of its
        // own.
        const QDateTime at = momento(dado, hoy, dado.menor(120) - 45);
        Json r{{"id", 100000 + i}};
        // Sets the mix of kinds: of 20 values, 13 give a single reminder, 2 a daily alarm, 3 a
        // weekly reminder and 2 an all-day birthday. The branches draw different numbers of times,
        // so a change in one also shifts the later items.
        const int clase = dado.menor(20);
        if (clase < 13) {
            r["tipo"] = "recordatorio";
            r["titulo"] = s(dado.uno(2) ? junto(dado, kVerbos, kPersonas) : junto(dado, kCosas, kLugares));
            r["at_s"] = at.toSecsSinceEpoch();
            r["cat"] = "general";
        } else if (clase < 15) {
            r["tipo"] = "alarma";
            r["titulo"] = dado.uno(2) ? "Despertar" : "Alarma del gimnasio";
            r["at_s"] = at.toSecsSinceEpoch();
            r["cat"] = "despertar";
            r["recurrencia"] = "diaria";
            // Taken from the same moment as at_s, so the repeated hour and the first occurrence
            // agree.
            r["horas"] = s(at.time().toString(QStringLiteral("HH:mm")));
        } else if (clase < 18) {
            r["tipo"] = "recordatorio";
            r["titulo"] = s(de(dado, kCosas));
            r["at_s"] = at.toSecsSinceEpoch();
            r["cat"] = dado.uno(2) ? "medicina" : "ejercicio";
            r["recurrencia"] = "semanal";
            // Both days are drawn into variables before they are joined, because the operands of +
            // have no fixed order. One is from 1 to 5 and the other 6 or 7, so they differ and
            // stand in ascending order: draws of 2 and 1 give "3,7".
            const int entreSemana = 1 + dado.menor(5);
            const int finDeSemana = 6 + dado.menor(2);
            r["dias"] = s(QString::number(entreSemana) + QLatin1Char(',') + QString::number(finDeSemana));
            r["horas"] = s(at.time().toString(QStringLiteral("HH:mm")));
        } else {
            r["tipo"] = "suceso";
            r["titulo"] = s(QStringLiteral("Cumpleaños de ") + de(dado, kPersonas));
            // Midnight of its day, since an all-day item has no hour.
            r["at_s"] = hoy.addDays(dado.menor(120) - 45).startOfDay().toSecsSinceEpoch();
            r["cat"] = "cumpleanos";
            r["dia_completo"] = true;
        }
        r["enabled"] = !dado.uno(10);
        list.push_back(std::move(r));
    }
    return Json{{"reminders", std::move(list)}};
}

Json agendaList(int n, Dado &dado, const QDate &hoy)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
        const int dia = dado.menor(120) - 45;
        const bool todoElDia = dado.uno(10);
        // An all-day event skips the draw for the hour, so it uses fewer draws than a timed one.
        const QDateTime start = todoElDia ? hoy.addDays(dia).startOfDay() : momento(dado, hoy, dia);
        // An all-day event ends at the next day's midnight, and addDays() keeps that right on days
        // that are not 24 hours long. A timed one lasts 2 to 8 quarters, from 30 minutes to 2
        // hours; the latest start, 21:45, thus ends by 23:45 on an ordinary day.
        const QDateTime end = todoElDia ? start.addDays(1) : start.addSecs(qint64(2 + dado.menor(7)) * 15 * 60);
        // Drawn once and used for both the id's prefix and "prov", so the two always match.
        const bool outlook = dado.uno(3);
        Json e{{"id", s((outlook ? QStringLiteral("m-") : QStringLiteral("g-")) + QString::number(i))},
               {"title", s(junto(dado, kEventos, kLugares))},
               {"startMs", start.toMSecsSinceEpoch()},
               {"endMs", end.toMSecsSinceEpoch()},
               {"allDay", todoElDia},
               {"prov", outlook ? "ms" : "google"}};
        list.push_back(std::move(e));
    }
    return Json{{"events", std::move(list)}};
}

Json notasList(int n, Dado &dado, const QDateTime &now)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
        // Newest first, as the service lists them: from a few minutes to some years old.
        const qint64 edad = qint64(i) * 3 * 3600 + dado.menor(3 * 3600);
        // Elements of a braced list are evaluated from left to right, so the draws inside it have
        // a fixed order. Moving a field that draws changes the values.
        Json nota{{"id", 200000 + i},
                  {"texto", s(junto(dado, kIdeas, kDetalles, QStringLiteral(", ")))},
                  {"tema", de(dado, kTemas).toStdString()},
                  {"fuente", de(dado, kFuentes).toStdString()},
                  {"created_s", now.toSecsSinceEpoch() - 600 - edad}};
        list.push_back(std::move(nota));
    }
    return Json{{"notas", std::move(list)}};
}

// Converted to UTC first, so the text ends in "Z" and does not carry the machine's own offset.
std::string iso(const QDateTime &at)
{
    return s(at.toUTC().toString(Qt::ISODate));
}

Json avisosList(int n, Dado &dado, const QDateTime &now)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
        const bool remitente = dado.uno(2);
        // `remitente` governs "tipo" and "valor" together: a sender alert gets an address made
        // from the word, a subject alert the word alone.
        Json a{{"id", 300000 + i},
               {"tipo", remitente ? "remitente" : "asunto"},
               {"valor", remitente ? s(de(dado, kValores) + QStringLiteral("@ejemplo.com")) : s(de(dado, kValores))},
               {"modo", dado.uno(3) ? "uno" : "todos"}};
        // About half the alerts expire, 1 to 60 days after `now`; the others have no "vence" key
        // at all, rather than a null.
        if (dado.uno(2))
            a["vence"] = iso(now.addSecs(qint64(1 + dado.menor(60)) * 86400));
        a["creado"] = iso(now.addSecs(-qint64(i) * 3600 - dado.menor(3600)));
        a["activo"] = !dado.uno(8);
        // One arrived mail per alert: n of them in all.
        Json llegados = Json::array();
        // Arrivals use half-hour slots and lie at least one minute before `now`. Their ids start
        // at 3000000, apart from the alerts' own, which start at 300000.
        llegados.push_back(Json{{"id", 3000000 + i},
                                {"visto", dado.uno(3)},
                                {"de", s(de(dado, kRemitentes))},
                                {"asunto", s(de(dado, kAsuntos))},
                                {"url", "https://mail.example.com/"},
                                {"llego", iso(now.addSecs(-qint64(i) * 1800 - 60 - dado.menor(1800)))}});
        a["llegados"] = std::move(llegados);
        list.push_back(std::move(a));
    }
    return Json{{"avisos", std::move(list)}};
}

Json pistasList(int n, Dado &dado)
{
    Json list = Json::array();
    // The range of the number after a folder's word: n = 100 gives 1 to 4. At least 1, because i %
    // carpetas would otherwise divide by zero for fewer than 25 songs.
    const int carpetas = std::max(1, n / 25);
    for (int i = 0; i < n; ++i) {
        // About one song in ten outside any folder.
        const QString carpeta = dado.uno(10) ? QString()
                                             : de(dado, kCarpetas) + QLatin1Char(' ') + QString::number(1 + i % carpetas);
        // The running number keeps names distinct when the same artist and song are drawn again.
        const QString nombre = junto(dado, kArtistas, kCanciones, QStringLiteral(" - ")) + QStringLiteral(" (")
            + QString::number(i + 1) + QLatin1Char(')');
        // The index is padded to five digits, so song 7 is "p00007.mp3". A song outside any folder
        // has an empty "c".
        list.push_back(Json{{"c", s(carpeta)}, {"n", s(nombre)}, {"f", s(QStringLiteral("p%1.mp3").arg(i, 5, 10, QLatin1Char('0')))}});
    }
    return Json{{"pistas", std::move(list)}};
}

// Returns the bare array, unlike the other builders, because installGenerated() places it inside
// the finance period's object.
Json movsList(int n, Dado &dado, const QDateTime &now)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
        const bool ingreso = dado.uno(15);
        list.push_back(Json{{"id", s(QStringLiteral("m-") + QString::number(i + 1))},
                            {"tipo", ingreso ? "ingreso" : "gasto"},
                            {"monto", ingreso ? 100000 * (1 + dado.menor(40)) : 1000 * (1 + dado.menor(200))},
                            {"categoria", ingreso ? "sueldo" : de(dado, kCategorias).toStdString()},
                            {"descripcion", ingreso ? "Sueldo" : s(de(dado, kGastos))},
                            {"ts", now.toSecsSinceEpoch() - qint64(i) * 1200 - dado.menor(1200)},
                            {"fuente", de(dado, kFuentes).toStdString()}});
    }
    return list;
}

// The answer of `method path` in `fixture`, or null when it has none.
qsizetype routeIndex(const DemoFixture &fixture, const QByteArray &method, const QString &path)
{
    // The position found also serves for `answers`, which runs parallel to `routes`.
    for (qsizetype i = 0; i < fixture.routes.size(); ++i)
        if (fixture.routes[i].first == method && fixture.routes[i].second == path)
            return i;
    return -1;
}

void setRoute(DemoFixture &fixture, const QByteArray &method, const QString &path, const Json &body)
{
    const qsizetype i = routeIndex(fixture, method, path);
    if (i >= 0) {
        fixture.answers[i] = CannedAnswer::json(body);
    } else {
        // Both lists grow together, or later indexes would point at another route's answer.
        fixture.routes.append({method, path});
        fixture.answers.append(CannedAnswer::json(body));
    }
}

}  // namespace

GeneratedLists GeneratedLists::make(int n, std::uint32_t seed, const QDateTime &now)
{
    // A negative count would otherwise pass through the loops and look like empty lists. Zero is
    // accepted and gives just that.
    if (n < 0)
        throw std::invalid_argument("a negative count");
    // Only the local date of `now` is used: 08:00 and 23:30 of one day give the same lists.
    const QDate hoy = now.toLocalTime().date();
    GeneratedLists g;
    // One stream per list: a list's items do not depend on the lists made before it.
    Dado a(seed), b(seed + 1), c(seed + 2), d(seed + 3), e(seed + 4), f(seed + 5);
    g.reminders = remindersList(n, a, hoy);
    g.agenda = agendaList(n, b, hoy);
    // The times that count back from now start at the day's start too, so one day gives one set.
    const QDateTime base = hoy.startOfDay();
    g.notas = notasList(n, c, base);
    g.avisos = avisosList(n, d, base);
    g.pistas = pistasList(n, e);
    g.movs = movsList(n, f, base);
    return g;
}

QStringList generatedFileNames(int n, std::uint32_t seed, const QString &palabra)
{
    // The offset follows the 0 to 5 used by GeneratedLists::make(), so names do not replay the
    // draws of a list made with the same seed.
    Dado dado(seed + 6);
    QStringList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Both branches draw once, so giving `palabra` leaves the document, person, year and
        // extension of each name unchanged. The document is lowercased when it no longer comes
        // first.
        QString nombre = palabra.isEmpty() ? de(dado, kDocumentos) : palabra + QLatin1Char(' ') + de(dado, kDocumentos).toLower();
        const QString persona = de(dado, kPersonas);
        // Years run from 2015 to 2025.
        nombre += QLatin1Char(' ') + persona + QStringLiteral(" año ") + QString::number(2015 + dado.menor(11));
        // The number keeps every name distinct.
        nombre += QStringLiteral(" – ") + QString::number(i + 1) + de(dado, kExtensiones);
        out.append(nombre);
    }
    return out;
}

void installGenerated(DemoFixture &fixture, const GeneratedLists &lists)
{
    setRoute(fixture, "GET", QStringLiteral("/reminders"), lists.reminders);
    setRoute(fixture, "GET", QStringLiteral("/gcal/agenda"), lists.agenda);
    setRoute(fixture, "GET", QStringLiteral("/notas"), lists.notas);
    setRoute(fixture, "GET", QStringLiteral("/correo/avisos"), lists.avisos);
    setRoute(fixture, "GET", QStringLiteral("/musica/sd/lista"), lists.pistas);
    Json periodo = Json::object();
    if (const qsizetype i = routeIndex(fixture, "GET", QStringLiteral("/finanzas/periodo")); i >= 0) {
        // With exceptions off, a body that does not parse yields a discarded value, which is not
        // an object; the period then starts out empty instead of the call throwing.
        const Json old = Json::parse(fixture.answers[i].body.toStdString(), nullptr, false);
        if (old.is_object())
            periodo = old;
    }
    periodo["movs"] = lists.movs;
    // The count is corrected only where the answer already has totals; none are created. The other
    // totals keep the fixture's figures and are not summed from the new movements.
    if (periodo.contains("totales") && periodo["totales"].is_object())
        periodo["totales"]["n"] = lists.movs.size();
    setRoute(fixture, "GET", QStringLiteral("/finanzas/periodo"), periodo);
}

}  // namespace tavik::testing
