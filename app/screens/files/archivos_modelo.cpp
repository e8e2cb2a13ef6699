#include "screens/files/archivos_modelo.h"

#include "screens/files/files_format.h"

namespace tavik {

void ArchivosView::Modelo::setFilas(const QList<WsFile> &filas)
{
    beginResetModel();
    m_filas = filas;
    endResetModel();
}

QVariant ArchivosView::Modelo::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_filas.size())
        return {};
    const WsFile &f = m_filas[index.row()];
    if (role == Qt::DisplayRole)
        return f.name();
    if (role == Qt::AccessibleTextRole)
        return f.name() + QStringLiteral(", ") + tipoDe(f) + QStringLiteral(", ") + cuandoLegible(f.modified)
            + QStringLiteral(", ") + (f.isDir ? QStringLiteral("—") : tamanoLegible(f.size));
    return {};
}

}  // namespace tavik
