#pragma once

// One segment of the Files screen's scope switch ("Workspace", "Mi Mac").

#include "screens/files/archivos_view.h"

#include <QAbstractButton>
#include <QString>

namespace tavik {

class ArchivosView::Segmento : public QAbstractButton {
public:
    Segmento(const QString &icon, const QString &label, QWidget *parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
};

}  // namespace tavik
