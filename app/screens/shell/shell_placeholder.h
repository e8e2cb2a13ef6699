#pragma once

// The page of a section whose view has not been registered: a sparkle icon, the section's
// label as a title and "Próximamente", centred.

#include "app_export.h"

#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT ShellPlaceholder : public QWidget
{
    Q_OBJECT

public:
    explicit ShellPlaceholder(const QString &label, QWidget *parent = nullptr);
    QString label() const { return m_label; }

private:
    QString m_label;
};

}  // namespace tavik
