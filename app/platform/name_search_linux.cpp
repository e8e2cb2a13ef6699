#include "platform/name_search.h"

#include "utils/context_guard.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <deque>

namespace tavik {

WalkNameSearch::WalkNameSearch(Limites limites)
    : m_limites(limites)
{
    m_pool.setMaxThreadCount(1);
}

WalkNameSearch::~WalkNameSearch()
{
    // No walk outlives the search; answers still queued die with the anchor.
    m_pool.waitForDone();
}

QStringList WalkNameSearch::recorrer(const QString &root, const QString &texto, const Limites &limites)
{
    QStringList out;
    const QString needle = texto.toLower();
    if (needle.isEmpty() || root.isEmpty())
        return out;
    // Breadth first, so shallow (likelier) hits come before the limits cut in.
    std::deque<std::pair<QString, int>> pending{{root, 0}};
    int seen = 0;
    while (!pending.empty()) {
        auto [folder, depth] = pending.front();
        pending.pop_front();
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo &entry : entries) {
            if (++seen > limites.entradas)
                return out;
            const QString name = entry.fileName();
            if (name.toLower().contains(needle)) {
                out.append(entry.filePath());
                if (out.size() >= limites.candidatos)
                    return out;
            }
            // Hidden folders never hold a hit the filter keeps; links are not followed.
            if (entry.isDir() && !entry.isSymLink() && !name.startsWith(QLatin1Char('.')) && depth < limites.profundidad)
                pending.emplace_back(entry.filePath(), depth + 1);
        }
    }
    return out;
}

void WalkNameSearch::candidatos(const QString &root, const QString &texto, QObject *context, Candidatos done)
{
    const ContextGuard caller(context);
    const Limites limites = m_limites;
    QObject *target = &m_anchor;
    m_pool.start([root, texto, limites, caller, done, target]() {
        const QStringList paths = recorrer(root, texto, limites);
        // The pool is drained before the anchor goes away, so `target` is alive here.
        QMetaObject::invokeMethod(
            target,
            [caller, done, paths]() {
                if (caller.alive() && done)
                    done(paths);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace tavik
