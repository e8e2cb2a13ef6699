// The robot's reminders and the lead time of its warnings, on the service.

#include "services/controller/tavik_controller.h"
#include "services/controller/tavik_controller_data_common.h"

#include "models/record_reading.h"

#include <algorithm>

namespace tavik {

void TavikController::fetchReminders(QObject *context, Done done)
{
    _fetchState(
        QStringLiteral("/reminders"), &_loadingReminders, QStringLiteral("tavik_controller: error fetching reminders "),
        [previas = _reminders](const json::Text &body) {
            QList<Reminder> list = reading::objectsOf<Reminder>(body, "reminders", &Reminder::fromJson);
            std::stable_sort(list.begin(), list.end(),
                             [](const Reminder &a, const Reminder &b) { return compararPorProximo(a, b) < 0; });
            // The same reminders as held when asked: that very list, so that whoever holds it
            // sees that nothing changed without comparing thousands of them again.
            return list == previas ? previas : list;
        },
        [this](std::optional<QList<Reminder>> list) {
            _remindersErr = !list;
            if (list)
                _reminders = std::move(*list);
        },
        &std::as_const(_reminders), context, std::move(done));
}

void TavikController::_fetchRemindersAndSync(QObject *context, Done done)
{
    fetchReminders(nullptr, [this, finish = data::reply(context, std::move(done))]() {
        _syncAhora();
        finish();
    });
}

void TavikController::createReminder(qint64 atS, const QString &tipo, const QString &titulo, QObject *context,
                                     FlagDone done)
{
    createReminder(atS, tipo, titulo, ReminderOptions{}, context, std::move(done));
}

void TavikController::createReminder(qint64 atS, const QString &tipo, const QString &titulo,
                                     const ReminderOptions &options, QObject *context, FlagDone done)
{
    const Json fields = {{"tipo", json::toStd(tipo)},
                         {"titulo", json::toStd(titulo)},
                         {"at_s", atS},
                         {"recurrencia", json::toStd(options.recurrencia)},
                         {"dias", json::toStd(options.dias)},
                         {"leads", json::toStd(options.leads)},
                         {"cat", json::toStd(options.cat)},
                         {"horas", json::toStd(options.horas)},
                         {"dia_completo", false}};
    _postChange(QStringLiteral("/reminders"), fields, QStringLiteral("tavik_controller: create reminder "),
                &TavikController::_fetchRemindersAndSync, context, std::move(done));
}

void TavikController::deleteReminder(const QString &reminderId, QObject *context, FlagDone done)
{
    _postChange(QStringLiteral("/reminders/delete"), {{"id", json::toStd(reminderId)}},
                QStringLiteral("tavik_controller: delete reminder "), &TavikController::_fetchRemindersAndSync,
                context, std::move(done));
}

void TavikController::toggleReminder(const QString &reminderId, bool enabled, QObject *context, Done done)
{
    auto finish = data::reply(context, std::move(done));
    const QString id = _deviceForRequest(finish);
    if (id.isEmpty())
        return;
    const Json body = data::deviceBody(id, {{"id", json::toStd(reminderId)}, {"enabled", enabled}});
    data::post(*_http, this, _http->endpoint(QStringLiteral("/reminders/toggle")), body,
               QStringLiteral("tavik_controller: toggle reminder "), [this, finish](const HttpResponse &r) {
                   if (!r.answered()) {
                       finish();
                       return;
                   }
                   // Whatever the service said, the list shows what it now holds.
                   fetchReminders(nullptr, finish);
               });
}

void TavikController::fetchAviso(QObject *context, Done done)
{
    auto finish = data::reply(context, std::move(done));
    const QString id = _deviceForRequest(finish);
    if (id.isEmpty())
        return;
    // The value read is what the service held once it had taken every choice sent before.
    const quint64 sent = ++_avisoGeneration;
    data::getObject(
        *_http, this, _http->endpoint(QStringLiteral("/reminders/aviso"), {{QStringLiteral("device"), id}}),
        QStringLiteral("tavik_controller: fetch aviso "),
        [](const Json &body) { return json::whole(body, "aviso_min", 10); },
        [this, finish, sent](std::optional<qint64> minutos) {
            if (minutos && _avisoSabido(sent, *minutos) && !_avisoPendiente) {
                _avisoMin = _avisoConfirmado;
                _notify();
            }
            finish();
        });
}

bool TavikController::_avisoSabido(quint64 sent, qint64 minutos)
{
    // The service takes the calls in the order they were sent, so the answer of the latest one
    // sent tells what it holds, whatever the order the answers come in.
    if (sent < _avisoConfirmadoGen)
        return false;
    _avisoConfirmado = minutos;
    _avisoConfirmadoGen = sent;
    return true;
}

void TavikController::setAviso(qint64 minutos, QObject *context, FlagDone done)
{
    auto finish = data::reply(context, std::move(done));
    const QString id = _deviceForRequest([finish]() { finish(false); });
    if (id.isEmpty())
        return;
    // Shown at once, while this latest choice is under way (answers to earlier calls meanwhile
    // change nothing shown). Once the latest call has answered, what is shown is what the
    // service holds by the answers received so far: the value of the success or read sent
    // last (a success of an earlier call that answers late changes nothing), else the value
    // held before. So a refused choice puts that value back, and a success of an earlier call
    // still to come when the latest was refused becomes the shown value when it comes.
    const quint64 generation = ++_avisoGeneration;
    _avisoUltimo = generation;
    _avisoPendiente = true;
    _avisoMin = minutos;
    _notify();
    data::post(*_http, this, _http->endpoint(QStringLiteral("/reminders/aviso")),
               data::deviceBody(id, {{"aviso_min", minutos}}), QStringLiteral("tavik_controller: set aviso "),
               [this, finish, minutos, generation](const HttpResponse &r) {
                   const bool ok = r.ok();
                   if (ok)
                       _avisoSabido(generation, minutos);
                   if (generation == _avisoUltimo)
                       _avisoPendiente = false;
                   if (!_avisoPendiente && _avisoMin != _avisoConfirmado) {
                       _avisoMin = _avisoConfirmado;
                       _notify();
                   }
                   finish(ok);
               });
}

}  // namespace tavik
