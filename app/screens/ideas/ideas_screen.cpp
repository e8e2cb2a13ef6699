#include "screens/ideas/ideas_screen.h"

#include "app_context.h"
#include "screens/ideas/borrar_idea_dialog.h"
#include "screens/ideas/idea_card.h"
#include "screens/ideas/nueva_idea_sheet.h"
#include "services/controller/tavik_controller.h"
#include "theme/page_metrics.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/bottom_sheet.h"
#include "widgets/gold_button.h"
#include "widgets/notice.h"
#include "widgets/page_header.h"
#include "widgets/refresh_action.h"
#include "widgets/section_header.h"
#include "widgets/soft_icon.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/transparent_scroll.h"
#include "utils/coalesced_update.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tavik {

namespace {

const QString kFootnote = QStringLiteral(
    "Dile a Tavik \"anota que…\" y queda acá. No lleva hora ni suena: para eso están los recordatorios.");
const QString kVacioTitulo = QStringLiteral("Todavía no hay ideas");
const QString kVacioTexto = QStringLiteral(
    "Dile a Tavik \"anota que se me ocurrió…\" y la idea queda guardada sin que tengas que sacar el teléfono.");
const QString kNoSeGuardo = QStringLiteral("No se pudo guardar.");

}  // namespace

IdeasScreen::IdeasScreen(AppContext &context, QWidget *parent, bool conVolver)
    : QWidget(parent), _controller(context.controller), _conVolver(conVolver)
{
    setAccessibleName(QStringLiteral("Ideas"));
    _refresh = new RefreshAction(this, this);
    _header = new PageHeader(QStringLiteral("Ideas"), {}, {}, _refresh, 26,
                             QMargins(kPageMargin, 16, kPageMargin, 0), this);

    _scroll = transparentScrollArea(this);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(kPageMargin, 16, kPageMargin, 16);
    list->setSpacing(0);

    _bodyHost = new QWidget(content);
    _bodyLayout = new QVBoxLayout(_bodyHost);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    _bodyLayout->setSpacing(0);
    list->addWidget(_bodyHost);
    list->addSpacing(16);

    _addButton = new GoldButton(QStringLiteral("Escribir una idea"), [this] { agregar(); }, content);
    _addButton->setIconName(QStringLiteral("add"));
    list->addWidget(_addButton);
    list->addSpacing(16);

    auto *footnote = new StyledLabel(kFootnote, textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextMuted)),
                                     content);
    footnote->setWrap(true);
    list->addWidget(footnote);
    list->addStretch(1);
    _scroll->setWidget(content);
    // The scroll bar takes its width from the right margin, so the cards stay under the header.
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, list](int, int max) {
        const int bar = max > 0 ? _scroll->verticalScrollBar()->sizeHint().width() : 0;
        list->setContentsMargins(kPageMargin, 16, std::max(0, kPageMargin - bar), 16);
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header);
    column->addWidget(_scroll, 1);

    _refresh->setOnRefresh([this](RefreshAction::Done done) {
        if (!_controller) {
            done();
            return;
        }
        _controller->fetchNotas(this, [done] { done(); });
    });

    if (_controller)
        coalesce(_controller, &TavikController::changed, this, [this] { _rebuild(); });
    _rebuild(true);

    // The first fetch, once the screen has been laid out and only while it still exists.
    QTimer::singleShot(0, this, [this] {
        if (_controller)
            _controller->fetchNotas(this);
    });
}

IdeasScreen::~IdeasScreen() = default;

QStringList IdeasScreen::headerLabels() const
{
    QStringList out;
    for (int i = 0; i < _bodyLayout->count(); ++i)
        if (auto *h = qobject_cast<SectionHeader *>(_bodyLayout->itemAt(i)->widget()))
            out << h->title();
    return out;
}

void IdeasScreen::_rebuild(bool force)
{
    static const QList<Nota> kNone;
    const QList<Nota> &notas = _controller ? _controller->notas() : kNone;
    const bool loading = _controller && _controller->loadingNotas();
    const IdeasFormat::Body body = IdeasFormat::body(loading, notas.size());
    const QDate today = Clock::current().now().date();
    // The controller notifies for every change of its state (the robot's status too): only a
    // change of what this screen shows rebuilds its body.
    if (!force && _built && body == _body && notas == _shown && today == _shownDay)
        return;
    _built = true;
    _body = body;
    _shown = notas;
    _shownDay = today;

    if (body == IdeasFormat::Body::List)
        _mostrarLista(notas, today);
    else
        _mostrarEstado(body);
}

void IdeasScreen::_mostrarLista(const QList<Nota> &notas, const QDate &today)
{
    // The list changes in place: a note listed before keeps its card (updated when the note
    // changed), so the focus, a press in progress and the scroll position stay where they are.
    dropLater(_estado);
    QList<LayoutSlot> filas;
    for (const IdeasRow &row : IdeasFormat::porDia(notas, today)) {
        switch (row.kind) {
        case IdeasRow::Kind::Header:
            filas << LayoutSlot::of(
                _headers.row(row.label, [&] { return new SectionHeader(row.label, {}, nullptr, _bodyHost); }));
            break;
        case IdeasRow::Kind::Card: {
            const Nota &nota = notas[row.notaIndex];
            IdeaCard *card = _cards.row(nota.id, [&] { return _card(nota); });
            card->setNota(nota);
            filas << LayoutSlot::of(card);
            break;
        }
        case IdeasRow::Kind::Gap:
            filas << LayoutSlot::space(row.gap);
            break;
        }
    }
    // A deleted card takes the focus with it: it stays on the screen, on the add button.
    _cards.finish(_addButton);
    _headers.finish();
    placeInOrder(_bodyLayout, filas);
}

void IdeasScreen::_mostrarEstado(IdeasFormat::Body body)
{
    const QString nombre = body == IdeasFormat::Body::Loading ? QStringLiteral("ideasLoading")
                                                              : QStringLiteral("ideasVacio");
    if (_estado && _estado->objectName() == nombre)
        return;
    // The spinner and the empty state hold nothing that takes the focus; a card may.
    _cards.clear(_addButton);
    _headers.clear();
    dropLater(_estado);
    _estado = body == IdeasFormat::Body::Loading ? _loading() : _vacio();
    placeInOrder(_bodyLayout, {LayoutSlot::of(_estado)});
}

QWidget *IdeasScreen::_loading()
{
    auto *box = new QWidget(_bodyHost);
    box->setObjectName(QStringLiteral("ideasLoading"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 32, 0, 32);
    auto *spinner = new Spinner(32, 3, color(ColorRole::Gold), box);
    spinner->setAccessibleName(QStringLiteral("Cargando"));
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    return box;
}

QWidget *IdeasScreen::_vacio()
{
    auto *box = new QWidget(_bodyHost);
    box->setObjectName(QStringLiteral("ideasVacio"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 32, 24, 32);
    layout->setSpacing(0);
    auto *icon = new SoftIcon(QStringLiteral("lightbulb"), color(ColorRole::Gold), 44, 22, box);
    icon->setIconStyle(IconStyle::Outlined);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    auto *title = new StyledLabel(kVacioTitulo, TextRole::TitleMedium, box);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addWidget(title);
    layout->addSpacing(6);
    auto *text = new StyledLabel(kVacioTexto, textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextMuted)),
                                 box);
    text->setWrap(true);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addWidget(text);
    return box;
}

IdeaCard *IdeasScreen::_card(const Nota &nota)
{
    auto *card = new IdeaCard(nota, _bodyHost);
    // The note the card shows when its cross is pressed, which a refresh may have changed.
    connect(card, &IdeaCard::borrarPedido, this, [this, card] { borrar(card->nota()); });
    return card;
}

void IdeasScreen::borrar(const Nota &nota)
{
    BorrarIdeaDialog *dialog = BorrarIdeaDialog::open(this, nota.texto);
    if (!dialog)
        return;
    const QString id = nota.id;
    connect(dialog, &BorrarIdeaDialog::closed, this, [this, id](const QVariant &answer) {
        // Only "Borrar" deletes; the result is shown by the controller's refetch (or not at all).
        if (answer.userType() != QMetaType::Bool || !answer.toBool() || !_controller)
            return;
        _controller->deleteNota(id, this);
    });
}

void IdeasScreen::agregar()
{
    BottomSheet *sheet = BottomSheet::open(this, new NuevaIdeaSheet);
    if (!sheet)
        return;
    connect(sheet, &BottomSheet::closed, this, [this](const QVariant &answer) {
        if (!answer.isValid() || !_controller)
            return;
        _controller->createNota(answer.toString(), this, [this](bool ok) {
            if (!ok)
                Notice::post(this, kNoSeGuardo, NoticeKind::Error);
        });
    });
}

}  // namespace tavik
