// Deleting the candidates the owner chose when the robot was not sure which item was meant.

#include "models/record_reading.h"
#include "services/controller/tavik_controller.h"
#include "services/controller/tavik_controller_data_common.h"

#include <memory>

namespace tavik {

void TavikController::borrarElegidos(const QStringList &ids, QObject *context, TextDone done)
{
    auto finish = data::reply(context, std::move(done));
    const auto noTavik = [finish]() { finish(QStringLiteral("No hay Tavik conectado.")); };
    if (ids.isEmpty()) {
        data::later(this, noTavik);
        return;
    }
    const QString id = _deviceForRequest(noTavik);
    if (id.isEmpty())
        return;
    Json list = Json::array();
    for (const QString &chosen : ids)
        list.push_back(json::toStd(chosen));
    const QString logLine = QStringLiteral("tavik_controller: borrar elegidos ");
    data::post(*_http, this, _http->endpoint(QStringLiteral("/borrar/elegido")), data::deviceBody(id, {{"ids", list}}),
               logLine, [this, finish, logLine](const HttpResponse &r) {
                   const QString fallo = QStringLiteral("No pude borrarlo.");
                   if (!r.ok()) {
                       finish(fallo);
                       return;
                   }
                   Json answer;
                   try {
                       answer = json::parseObject(r.body);
                   } catch (const std::exception &e) {
                       data::logError(logLine, e);
                       finish(fallo);
                       return;
                   }

                   if (reading::onlyTrue(answer, "ok")) {
                       // The candidates may be movements or reminders: both lists are fetched
                       // again, at the same time, before the answer goes out.
                       auto pending = std::make_shared<int>(2);
                       auto oneDone = [this, finish, pending]() {
                           if (--*pending > 0)
                               return;
                           _syncAhora();
                           finish(QString());
                       };
                       fetchFinanzas(nullptr, oneDone);
                       fetchReminders(nullptr, oneDone);
                       return;
                   }
                   // The empty text means success to the caller, so a failure never answers it.
                   const QString error = json::textFormOf(answer, "error");
                   finish(error.trimmed().isEmpty() ? fallo : error);
               });
}

}  // namespace tavik
