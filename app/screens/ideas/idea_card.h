#pragma once

// One note's card on the ideas screen: the source's icon, the text, the time of day with the
// theme's label, and the cross that asks to delete it. A card shows new data for its note in
// place (the same widget), so a refresh of the list leaves the focus and a press on it alone.

#include "app_export.h"
#include "models/nota.h"
#include "widgets/tavik_card.h"

#include <QPointer>

class QHBoxLayout;

namespace tavik {

class IconButton;
class IconView;
class Pill;
class StyledLabel;

class TAVIK_APP_EXPORT IdeaCard : public TavikCard {
    Q_OBJECT
public:
    explicit IdeaCard(const Nota &nota, QWidget *parent = nullptr);

    const Nota &nota() const { return _nota; }
    // Shows `nota`: only what differs from the note shown is changed.
    void setNota(const Nota &nota);

    IconButton *deleteButton() const { return _borrar; }

Q_SIGNALS:
    // The cross was pressed: the owner asks to delete the note shown now.
    void borrarPedido();

private:
    void _setTema(const QString &tema);

    Nota _nota;
    IconView *_icon;
    StyledLabel *_texto;
    StyledLabel *_hora;
    QHBoxLayout *_meta;
    QPointer<Pill> _tema;
    IconButton *_borrar;
};

}  // namespace tavik
