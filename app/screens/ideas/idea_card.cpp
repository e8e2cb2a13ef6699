/*
 * Lays out a note's card as one row, with the icon, a column of text over time and theme, and the
 * cross, then keeps it current without rebuilding it. The constructor and setNota() both hand the
 * theme to _setTema(), the one place that adds or removes its label. The stored note is what
 * setNota() compares against, so it has to match what the widgets show.
 */
#include "screens/ideas/idea_card.h"

#include "screens/ideas/ideas_format.h"
#include "theme/tavik_theme.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/pill.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavik {

namespace {

constexpr int kGapBeforeTema = 8;

}  // namespace

IdeaCard::IdeaCard(const Nota &nota, QWidget *parent)
    : TavikCard(nullptr, QMargins(16, 16, 16, 16), std::nullopt, parent), _nota(nota)
{
    setObjectName(QStringLiteral("ideaCard"));
    setAccessibleName(nota.texto);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    _icon = new IconView(IdeasFormat::iconFor(nota), 18, color(ColorRole::Gold), this);
    _icon->setObjectName(QStringLiteral("ideaIcon"));
    row->addWidget(_icon, 0, Qt::AlignTop);
    row->addSpacing(8);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    _texto = new StyledLabel(nota.texto, textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary)),
                             this);
    _texto->setObjectName(QStringLiteral("ideaTexto"));
    _texto->setWrap(true);
    column->addWidget(_texto);
    column->addSpacing(4);
    _meta = new QHBoxLayout;
    _meta->setSpacing(0);
    _hora = new StyledLabel(IdeasFormat::hora(nota.creada()),
                            textStyle(TextRole::BodySmall).withSize(11).withColor(color(ColorRole::TextMuted)), this);
    _hora->setObjectName(QStringLiteral("ideaHora"));
    _meta->addWidget(_hora, 0, Qt::AlignVCenter);
    _meta->addStretch(1);
    // The time label must already be in the row, since _setTema() inserts at indexes 1 and 2.
    _setTema(nota.tema);
    column->addLayout(_meta);
    row->addLayout(column, 1);

    _borrar = new IconButton(QStringLiteral("close"), color(ColorRole::TextMuted), 24, 18, this);
    _borrar->setObjectName(QStringLiteral("ideaBorrar"));
    _borrar->setAccessibleName(QStringLiteral("Borrar idea"));
    _borrar->setToolTip(QStringLiteral("Borrar idea"));
    // The cross sits on the first line of text, as the icon does.
    row->addSpacing(4);
    row->addWidget(_borrar, 0, Qt::AlignTop);
    connect(_borrar, &QAbstractButton::clicked, this, &IdeaCard::borrarPedido);

    body()->addLayout(row);
}

void IdeaCard::setNota(const Nota &nota)
{
    if (nota == _nota)
        return;
    if (nota.texto != _nota.texto) {
        setAccessibleName(nota.texto);
        _texto->setText(nota.texto);
    }
    if (nota.createdS != _nota.createdS)
        _hora->setText(IdeasFormat::hora(nota.creada()));
    // The icon name is derived from the whole note, so the two derived names are compared instead
    // of a single field.
    if (IdeasFormat::iconFor(nota) != IdeasFormat::iconFor(_nota))
        _icon->setIconName(IdeasFormat::iconFor(nota));
    if (nota.tema != _nota.tema)
        _setTema(nota.tema);
    // Stored last: the comparisons above need the old note.
    _nota = nota;
}

// The theme's label follows the time after a gap of 8; no theme, no label (and no gap).
void IdeaCard::_setTema(const QString &tema)
{
    if (tema.isEmpty()) {
        if (_tema) {
            // The gap, then the label, right after the time.
            delete _meta->takeAt(1);
            _meta->removeWidget(_tema);
            // Deleting the label clears the QPointer, so a later theme takes the path that builds
            // a new label and gap.
            delete _tema.data();
        }
        return;
    }
    if (_tema) {
        _tema->setText(tema);
        return;
    }
    _tema = new Pill(tema, color(ColorRole::Lavender), {}, this);
    _tema->setObjectName(QStringLiteral("ideaTema"));
    // The row goes from time, stretch to time, gap, label, stretch: the gap takes index 1, which
    // is where the removal above looks for it, and the label takes index 2, ahead of the stretch.
    _meta->insertSpacing(1, kGapBeforeTema);
    _meta->insertWidget(2, _tema, 0, Qt::AlignVCenter);
}

}  // namespace tavik
