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
#include "widgets/keyed_rows.h"
#include "widgets/lazy_rows.h"
#include "widgets/notice.h"
#include "widgets/page_header.h"
#include "widgets/refresh_action.h"
#include "widgets/section_header.h"
#include "widgets/soft_icon.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"
#include "widgets/transparent_scroll.h"
#include "utils/coalesced_update.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tavik {

namespace {

const QString kFootnote = QStringLiteral(
    "Dile a Tavik \"anota que…\" y queda acá. No lleva hora ni suena: para eso están los recordatorios.");
const QString kVacioTitulo = QStringLiteral("Todavía no hay ideas");
const QString kVacioTexto = QStringLiteral(
    "Dile a Tavik \"anota que se me ocurrió…\" y la idea queda guardada sin que tengas que sacar el teléfono.");
const QString kNoSeGuardo = QStringLiteral("No se pudo guardar.");
const QString kNoSeLeyeron = QStringLiteral("No se pudieron leer las ideas.");

// The kinds of rows, each about as tall as the others of its kind.
constexpr int kHeaderRow = 0;
constexpr int kCardRow = 1;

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
    _list = new LazyRows(_bodyHost);
    _bodyLayout->addWidget(_list);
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
    if (_body != IdeasFormat::Body::List)
        return out;
    for (const IdeasRow &row : _rows)
        if (row.kind == IdeasRow::Kind::Header)
            out << row.label;
    return out;
}

void IdeasScreen::_rebuild(bool force)
{
    static const QList<Nota> kNone;
    const QList<Nota> &notas = _controller ? _controller->notas() : kNone;
    const bool loading = _controller && _controller->loadingNotas();
    const bool failed = _controller && _controller->notasErr();
    _sawLoading = _sawLoading || loading;
    _loadedOnce = _loadedOnce || !notas.isEmpty() || (_sawLoading && !loading && !failed);
    // A failure before any notes were read is told, not shown as an empty list.
    const IdeasFormat::Body body = IdeasFormat::body(loading, notas.size(), failed && !_loadedOnce);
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
    // Only the rows near the shown part are built; the others are built as they scroll in.
    dropLater(_estado);
    _rows = IdeasFormat::porDia(notas, today);
    QList<LazyItem> items;
    items.reserve(_rows.size());
    const QChar sep(0x1f);
    for (const IdeasRow &row : std::as_const(_rows)) {
        switch (row.kind) {
        case IdeasRow::Kind::Header:
            items << LazyItem::row(QStringLiteral("h") + sep + row.label, kHeaderRow);
            break;
        case IdeasRow::Kind::Card:
            items << LazyItem::row(QStringLiteral("c") + sep + notas[row.notaIndex].id, kCardRow);
            break;
        case IdeasRow::Kind::Gap:
            items << LazyItem::space(row.gap);
            break;
        }
    }
    // The rows read the notes shown now (`_shown`), also when they are built later.
    auto make = [this](int i) -> QWidget * {
        const IdeasRow &row = _rows[i];
        if (row.kind == IdeasRow::Kind::Header)
            return new SectionHeader(row.label, {}, nullptr, _list);
        return _card(std::as_const(_shown)[row.notaIndex]);
    };
    auto show = [this](QWidget *widget, int i) {
        const IdeasRow &row = _rows[i];
        if (row.kind == IdeasRow::Kind::Card)
            static_cast<IdeaCard *>(widget)->setNota(std::as_const(_shown)[row.notaIndex]);
    };
    // A deleted card takes the focus with it: it stays on the screen, on the add button.
    _list->setRows(items, make, show, _addButton);
}

void IdeasScreen::_mostrarEstado(IdeasFormat::Body body)
{
    const QString nombre = body == IdeasFormat::Body::Loading ? QStringLiteral("ideasLoading")
        : body == IdeasFormat::Body::Error                    ? QStringLiteral("ideasError")
                                                              : QStringLiteral("ideasVacio");
    if (_estado && _estado->objectName() == nombre)
        return;
    // The spinner and the empty state hold nothing that takes the focus; a card, or the
    // failure line's button, may: it goes to the add button.
    _rows.clear();
    _list->clear(_addButton);
    if (_estado && _estado->isAncestorOf(QApplication::focusWidget()))
        _addButton->setFocus(Qt::OtherFocusReason);
    dropLater(_estado);
    _estado = body == IdeasFormat::Body::Loading ? _loading() : body == IdeasFormat::Body::Error ? _error() : _vacio();
    placeInOrder(_bodyLayout, {LayoutSlot::of(_list), LayoutSlot::of(_estado)});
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

QWidget *IdeasScreen::_error()
{
    auto *box = new QWidget(_bodyHost);
    box->setObjectName(QStringLiteral("ideasError"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 32, 24, 32);
    layout->setSpacing(0);
    auto *icon = new SoftIcon(QStringLiteral("error_outline"), color(ColorRole::Gold), 44, 22, box);
    icon->setIconStyle(IconStyle::Outlined);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    auto *title = new StyledLabel(kNoSeLeyeron, TextRole::TitleMedium, box);
    title->setObjectName(QStringLiteral("ideasErrorTitulo"));
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addWidget(title);
    layout->addSpacing(8);
    // Tries again, as the header's refresh button does.
    auto *again = new TextButton(QStringLiteral("Actualizar"), box);
    again->setObjectName(QStringLiteral("ideasErrorActualizar"));
    connect(again, &QAbstractButton::clicked, this, [this] { _refresh->refresh(); });
    layout->addWidget(again, 0, Qt::AlignHCenter);
    return box;
}

IdeaCard *IdeasScreen::_card(const Nota &nota)
{
    auto *card = new IdeaCard(nota, _list);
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
