#include "screens/ideas/ideas_screen.h"

#include "app_context.h"
#include "screens/ideas/borrar_idea_dialog.h"
#include "screens/ideas/nueva_idea_sheet.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/bottom_sheet.h"
#include "widgets/clear_layout.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/notice.h"
#include "widgets/page_header.h"
#include "widgets/pill.h"
#include "widgets/refresh_action.h"
#include "widgets/section_header.h"
#include "widgets/soft_icon.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/transparent_scroll.h"
#include "utils/coalesced_update.h"

#include <QApplication>
#include <QHBoxLayout>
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
    _header = new PageHeader(QStringLiteral("Ideas"), {}, {}, _refresh, 26, QMargins(16, 16, 16, 0), this);

    _scroll = transparentScrollArea(this);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(16, 16, 16, 16);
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
        list->setContentsMargins(16, 16, std::max(0, 16 - bar), 16);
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

    const bool hadFocus = _bodyHost->isAncestorOf(QApplication::focusWidget());
    clearLayout(_bodyLayout);
    switch (body) {
    case IdeasFormat::Body::Loading:
        _bodyLayout->addWidget(_loading());
        break;
    case IdeasFormat::Body::Empty:
        _bodyLayout->addWidget(_vacio());
        break;
    case IdeasFormat::Body::List:
        for (const IdeasRow &row : IdeasFormat::porDia(notas, today)) {
            switch (row.kind) {
            case IdeasRow::Kind::Header:
                _bodyLayout->addWidget(new SectionHeader(row.label, {}, nullptr, _bodyHost));
                break;
            case IdeasRow::Kind::Card:
                _bodyLayout->addWidget(_card(notas[row.notaIndex]));
                break;
            case IdeasRow::Kind::Gap:
                _bodyLayout->addSpacing(row.gap);
                break;
            }
        }
        break;
    }
    // A deleted card took the focus with it: keep it on the screen.
    if (hadFocus)
        _addButton->setFocus(Qt::OtherFocusReason);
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

QWidget *IdeasScreen::_card(const Nota &nota)
{
    auto *card = new TavikCard(nullptr, QMargins(16, 16, 16, 16), std::nullopt, _bodyHost);
    card->setObjectName(QStringLiteral("ideaCard"));
    card->setAccessibleName(nota.texto);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    auto *icon = new IconView(IdeasFormat::iconFor(nota), 18, color(ColorRole::Gold), card);
    icon->setObjectName(QStringLiteral("ideaIcon"));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(8);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *text = new StyledLabel(nota.texto, textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary)),
                                 card);
    text->setObjectName(QStringLiteral("ideaTexto"));
    text->setWrap(true);
    column->addWidget(text);
    column->addSpacing(4);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(0);
    auto *hora = new StyledLabel(IdeasFormat::hora(nota.creada()),
                                 textStyle(TextRole::BodySmall).withSize(11).withColor(color(ColorRole::TextMuted)), card);
    hora->setObjectName(QStringLiteral("ideaHora"));
    meta->addWidget(hora, 0, Qt::AlignVCenter);
    if (!nota.tema.isEmpty()) {
        meta->addSpacing(8);
        auto *tema = new Pill(nota.tema, color(ColorRole::Lavender), {}, card);
        tema->setObjectName(QStringLiteral("ideaTema"));
        meta->addWidget(tema, 0, Qt::AlignVCenter);
    }
    meta->addStretch(1);
    column->addLayout(meta);
    row->addLayout(column, 1);

    auto *close = new IconButton(QStringLiteral("close"), color(ColorRole::TextMuted), 24, 18, card);
    close->setObjectName(QStringLiteral("ideaBorrar"));
    close->setAccessibleName(QStringLiteral("Borrar idea"));
    close->setToolTip(QStringLiteral("Borrar idea"));
    // The cross sits on the first line of text, as the icon does.
    row->addSpacing(4);
    row->addWidget(close, 0, Qt::AlignTop);
    connect(close, &QAbstractButton::clicked, this, [this, nota] { borrar(nota); });

    card->body()->addLayout(row);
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
