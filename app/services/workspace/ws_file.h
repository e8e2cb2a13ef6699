#pragma once

// One entry of the workspace index or one hit of a search, with the kind that screens map to a
// label, an icon, a colour or a folder.

#include "app_export.h"

#include <QDateTime>
#include <QString>

namespace tavik {

// The kind of an entry by its folder flag and extension. The order is fixed: screens index
// their labels, icons and colours by it.
enum class WsKind { carpeta, documento, hoja, presentacion, pdf, imagen, audio, video, nota, codigo, otro };

// Where a name search looks: the workspace index or the whole machine.
enum class WsScope { workspace, maquina };

struct TAVIK_APP_EXPORT WsFile {
    QString path;               // absolute path of the entry
    bool isDir = false;         // the entry is a folder
    qint64 size = 0;            // bytes; 0 for folders of the index
    QDateTime modified;         // the moment of the last modification (the index gives it in
                                // UTC): shown through toLocalTime(), compared as a moment
    bool insideWorkspace = false;

    // The last component of the path.
    QString name() const;
    // The extension, lower-cased, without the dot; "" when there is none (".bashrc" has none).
    QString ext() const;
    WsKind kind() const { return kindDe(isDir, ext()); }
    // A file (never a folder) the app's own editor opens: md, txt, csv, markdown, json.
    bool editableEnLaApp() const;

    // The kind of an entry with this folder flag and lower-cased extension.
    static WsKind kindDe(bool isDir, const QString &ext);

    friend bool operator==(const WsFile &, const WsFile &) = default;
};

}  // namespace tavik

// Lists of entries move their elements in memory instead of copying them one by one.
Q_DECLARE_TYPEINFO(tavik::WsFile, Q_RELOCATABLE_TYPE);
