/*
 * Runs mdfind for one root and passes on each line it prints as a path, or an empty list when the
 * program cannot be started.
 */
#include "platform/name_search.h"

#include "platform/process_runner.h"
#include "utils/context_guard.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tavik {

QStringList MdfindNameSearch::lineas(const QByteArray &output)
{
    QString text = QString::fromUtf8(output);
    // CR LF goes first, or its two characters would become two line breaks with an empty line
    // between them: "a", CR LF, "b" must give just a and b.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Splitting an empty text would give one empty line instead of none.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

void MdfindNameSearch::candidatos(const QString &root, const QString &texto, QObject *context, Candidatos done)
{
    const ContextGuard caller(context);
    auto finish = [caller, done](const QStringList &paths) {
        if (caller.alive() && done)
            done(paths);
    };
    if (!m_runner) {
        QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(), [finish]() { finish({}); },
                                  Qt::QueuedConnection);
        return;
    }
    ProcessRequest request;
    request.program = QStringLiteral("mdfind");
    request.arguments = {QStringLiteral("-onlyin"), root, QStringLiteral("-name"), texto};
    request.timeoutMs = kLimiteMs;
    // Exit status and error output are ignored: whatever it printed counts.
    m_runner->run(request, context, [finish](const ProcessOutcome &outcome) {
        // A run that timed out still has its output read.
        finish(outcome.kind == ProcessOutcome::Kind::FailedToStart ? QStringList() : lineas(outcome.standardOutput));
    });
}

}  // namespace tavik
