#pragma once

// One entry of the workspace index or one hit of a search.

#include "app_export.h"

#include <QDateTime>
#include <QString>

namespace tavik {

struct TAVIK_APP_EXPORT WsFile {
    QString path;               // absolute path of the entry
    bool isDir = false;         // the entry is a folder
    qint64 size = 0;            // bytes; 0 for folders of the index
    QDateTime modified;         // last modification, local time
    bool insideWorkspace = false;

    // The last component of the path.
    QString name() const;
    // The extension, lower-cased, without the dot; "" when there is none (".bashrc" has none).
    QString ext() const;

    friend bool operator==(const WsFile &, const WsFile &) = default;
};

}  // namespace tavik
