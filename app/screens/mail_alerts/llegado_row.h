#pragma once

// One arrived mail's row in the "Llegaron" card: a dot (green while not read), the sender with
// "Nuevo" or "Leído", the subject, when it came and for which alert, and an open icon when it
// has a web address. The row is a button when tapping it does something (not read, or an
// address to open). It shows new data for its mail in place (the same widget), so marking it
// read leaves the focus and a press on it alone.

#include "app_export.h"
#include "models/correo.h"

#include <QAbstractButton>
#include <QDate>

namespace tavik {

class Dot;
class IconView;
class Pill;
class StyledLabel;

class TAVIK_APP_EXPORT LlegadoRow : public QAbstractButton
{
    Q_OBJECT

public:
    LlegadoRow(const CorreoAviso &aviso, const CorreoLlegado &correo, const QDate &hoy, QWidget *parent = nullptr);

    const CorreoLlegado &correo() const { return m_correo; }
    bool tocable() const { return m_tocable; }
    // Shows `correo` (arrived for `aviso`) as of `hoy`: only what changed is changed.
    void set(const CorreoAviso &aviso, const CorreoLlegado &correo, const QDate &hoy);

    QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    void setTocable(bool tocable);

    CorreoAviso m_aviso;
    CorreoLlegado m_correo;
    QDate m_hoy;
    bool m_tocable = false;
    Dot *m_dot;
    StyledLabel *m_from;
    Pill *m_estado;
    StyledLabel *m_subject;
    StyledLabel *m_linea;
    IconView *m_open;
};

}  // namespace tavik
