#pragma once

// Small pieces that several of the store's sheet bodies share.

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

class QString;
class QWidget;

namespace tavik {

// Empties a state box: its widgets leave the layout, hide, and go on the next turn.
void limpiar(QWidget *host);

// One row of a sheet's list: an icon, the text, an optional small text after it, and an optional
// trailing widget (taken over by the row).
QWidget *fila(const QString &icon, ColorRole iconColor, const QString &text, const QString &small, QWidget *parent,
              QWidget *trailing = nullptr, IconStyle style = IconStyle::Rounded);

}  // namespace tavik
