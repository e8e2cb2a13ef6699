// How long reading a large service answer takes: parsing the text and reading every field
// of every element with the lenient readers. Reported, never asserted.

#include "utils/json.h"

#include <QTest>

using tavik::Json;
namespace json = tavik::json;

namespace {

// An answer like GET /reminders with `count` elements.
QByteArray remindersAnswer(int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        // The values vary with i so that the readers meet different cases: i = 0, 3, 6 are
        // "alarma", odd i has an empty "recurrencia", and at_s gains 60.5 per element, so i = 1
        // gives 1700000060.5, a fraction.
        list.push_back(Json{{"id", i},
                            {"tipo", i % 3 ? "recordatorio" : "alarma"},
                            {"titulo", "Recordatorio número " + std::to_string(i) + " con tildes: áéíóú"},
                            {"at_s", 1700000000.0 + i * 60.5},
                            {"recurrencia", i % 2 ? "" : "semanal"},
                            {"dias", "1,3,5"},
                            {"leads", "10"},
                            {"cat", "general"},
                            {"horas", "07:30,19:00"},
                            {"dia_completo", false},
                            {"enabled", true},
                            {"next_s", nullptr}});
    }
    return json::dump(Json{{"reminders", list}});
}

// One element after reading, with the text fields held as QString and both times as 64-bit
// integers.
struct Row {
    QString id, tipo, titulo, recurrencia, dias, cat, horas;
    qint64 atS = 0, nextS = 0;
    bool enabled = true;
};

}  // namespace

class BenchJsonRead : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with readAnswer by the _data suffix and runs that once per row.
    void readAnswer_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("100") << 100;
        QTest::newRow("10000") << 10000;
        QTest::newRow("50000") << 50000;
    }

    void readAnswer()
    {
        QFETCH(int, count);
        // Built before QBENCHMARK, so generating the text is not timed.
        const QByteArray text = remindersAnswer(count);
        qInfo("answer of %d elements: %lld bytes", count, qlonglong(text.size()));
        qsizetype rows = 0;
        // The body may run many times. The parsed answer and the list are local to it, so each
        // pass starts from the text again and its time includes freeing both.
        QBENCHMARK {
            const Json answer = json::parseObject(text);
            QList<Row> out;
            for (const Json &item : json::list(answer, "reminders")) {
                if (!item.is_object())
                    continue;
                Row r;
                // The answer carries id as a number while Row keeps text, hence a different reader
                // from the other text fields.
                r.id = json::textFormOf(item, "id");
                r.tipo = json::text(item, "tipo", QStringLiteral("recordatorio"));
                r.titulo = json::text(item, "titulo");
                r.atS = json::whole(item, "at_s");
                r.recurrencia = json::text(item, "recurrencia");
                r.dias = json::text(item, "dias");
                r.cat = json::text(item, "cat", QStringLiteral("general"));
                r.horas = json::text(item, "horas");
                r.enabled = json::flag(item, "enabled", true);
                // next_s is null in every generated element, so this times the reader on null.
                r.nextS = json::whole(item, "next_s");
                out.append(r);
            }
            rows = out.size();
        }
        qInfo("read %lld rows", qlonglong(rows));
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(BenchJsonRead)
#include "bench_json_read.moc"
