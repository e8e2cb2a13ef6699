#pragma once

// The body of the web-mail sheet: the provider in which mail the robot writes is opened.

#include "app_export.h"
#include "screens/store/sheet_body.h"

#include <QList>

namespace tavik {

class AppContext;
class Chip;
class NotaCard;

class TAVIK_APP_EXPORT RedactarModalContent : public SheetBody {
    Q_OBJECT
public:
    RedactarModalContent(AppContext &ctx, QWidget *parent = nullptr);
    QList<Chip *> chips() const { return m_chips; }
    NotaCard *nota() const { return m_nota; }

private:
    void mostrar();
    AppContext &m_ctx;
    QList<Chip *> m_chips;
    NotaCard *m_nota;
};

}  // namespace tavik
