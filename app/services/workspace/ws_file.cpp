#include "services/workspace/ws_file.h"

namespace tavik {

QString WsFile::name() const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString WsFile::ext() const
{
    const QString n = name();
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return n.mid(dot + 1).toLower();
}

}  // namespace tavik
