#pragma once

#include "app_export.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace tavik::rem_edit {

// The editor's chip: a glyph (15) and a bold label (12). Selected: filled with its colour at
// 16 %, a border in its colour at 50 %, glyph and label in its colour. Not selected: no fill, a
// faint border, glyph and label grey (or in its colour when marked). Its state follows the
// editor, never the click; a removable chip shows a trailing cross.
class TAVIK_APP_EXPORT EditorChip : public QAbstractButton {
    Q_OBJECT
public:
    EditorChip(const QString &etiqueta, const QString &icono, const QColor &acento, QWidget *parent = nullptr);

    QString etiqueta() const { return m_etiqueta; }
    QString icono() const { return m_icono; }
    QColor acento() const { return m_acento; }
    bool seleccionado() const { return isChecked(); }
    void setSeleccionado(bool on) { setChecked(on); }
    // Not selected, glyph and label in the accent colour (templates, the add chip).
    void setMarcado(bool on);
    bool quitable() const { return m_quitable; }
    void setQuitable(bool on);

    QColor rellenoColor() const;
    QColor bordeColor() const;
    QColor contenidoColor() const;

    QSize sizeHint() const override;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_etiqueta;
    QString m_icono;
    QColor m_acento;
    bool m_marcado = false;
    bool m_quitable = false;
};

}  // namespace tavik::rem_edit
