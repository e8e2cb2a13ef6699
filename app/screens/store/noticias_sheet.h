#pragma once

// The body of the news sheet: the country of the robot's news.

#include "app_export.h"
#include "screens/store/sheet_body.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavik {

class AppContext;
class Chip;
class NotaCard;

class TAVIK_APP_EXPORT NoticiasModalContent : public SheetBody {
    Q_OBJECT
public:
    static const QStringList &paises();
    static QString nombrePais(const QString &id);

    NoticiasModalContent(AppContext &ctx, QWidget *parent = nullptr);
    QList<Chip *> chips() const { return m_chips; }
    NotaCard *nota() const { return m_nota; }

private:
    void mostrar();
    AppContext &m_ctx;
    QList<Chip *> m_chips;
    NotaCard *m_nota;
};

}  // namespace tavik
