/*
 * Drives the page as a small state machine: setModo stores the mode, rebuild replaces the body
 * widget to suit it, and the service's answers pick the next mode. consultar chooses between
 * sinRed, crear and entrar; olvide leads to codigo; "Volver" and a "tiene_dueno" answer lead to
 * entrar. crear, entrar and restablecer wrap their service call in a lambda and hand it to correr,
 * which holds the busy flag and deals with the answer. The four text fields live as long as the
 * screen and move between the current body and a hidden parking widget.
 */
#include "screens/pairing/vinculo_screen.h"

#include "services/pairing/vinculo.h"
#include "theme/tavik_theme.h"
#include "utils/json.h"
#include "utils/tavik_id.h"
#include "widgets/centred_page.h"
#include "widgets/gold_button.h"
#include "widgets/icon_view.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"
#include "widgets/text_button.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tavik {

namespace {

TextStyle fieldTextStyle()
{
    TextStyle s = textStyle(TextRole::BodyLarge).withSize(18).withColor(color(ColorRole::TextPrimary));
    s.letterSpacing = 2;
    s.lineHeight = 0;
    return s;
}

QColor greyButton()
{
    return color(ColorRole::TextSecondary);
}

}  // namespace

// The fields are made before m_park exists, so they start without a parent until the loop below
// parks them. m_footerLayout is built on m_footer, so m_footer must stay declared before it. With
// no service in the context the screen is already in sinRed when the constructor returns; a caller
// cannot have connected to modoChanged by then and has to read modo().
VinculoScreen::VinculoScreen(AppContext &context, QString deviceId, std::function<void()> onNoEsMio,
                             std::function<void()> onAhoraNo, std::function<void()> onListo, QWidget *parent)
    : QWidget(parent), m_ctx(context), m_deviceId(std::move(deviceId)), m_onNoEsMio(std::move(onNoEsMio)),
      m_onAhoraNo(std::move(onAhoraNo)), m_onListo(std::move(onListo)),
      m_pin(makeField(true, true, QStringLiteral("pin"))),
      m_pin2(makeField(true, true, QStringLiteral("pin"))),
      m_emailField(makeField(false, false, QStringLiteral("mail_outline"))),
      m_code(makeField(true, false, QStringLiteral("pin"))),
      m_park(new QWidget(this)),
      m_errorLabel(new StyledLabel(QString(), textStyle(TextRole::BodyMedium).withColor(color(ColorRole::Error)))),
      m_errorGap(new QWidget),
      m_footer(new QWidget),
      m_footerLayout(new QVBoxLayout(m_footer))
{
    // A plain QWidget paints the palette's Window colour only with auto-fill on, so the flag and
    // the palette go together.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color(ColorRole::PageBackground));
    setPalette(pal);

    m_park->hide();
    for (TavikTextField *f : {m_pin, m_pin2, m_emailField, m_code})
        f->setParent(m_park);
    m_emailField->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // Connected once, because the field outlives the bodies. The mode is tested because crear and
    // codigo show the same field with a second PIN below it, where submitting the first one must
    // not send anything.
    connect(m_pin, &TavikTextField::submitted, this, [this] {
        if (m_modo == VinculoModo::entrar)
            entrar();
    });

    // One centred column, at most 420 wide, scrolling when the window is short.
    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(new IconView(QStringLiteral("lock"), 48, color(ColorRole::Gold)), 0, Qt::AlignHCenter);
    m_column->addSpacing(24);
    // index 2: the body of the mode
    m_body = new QWidget;
    // An empty body goes in first: rebuild finds the slot through m_body and dereferences it, so
    // it must not be null on the first run.
    m_column->addWidget(m_body);
    m_errorGap->setFixedHeight(0);  // the body's bottom margin stands before the error
    m_column->addWidget(m_errorGap);
    m_errorLabel->setWrap(true);
    m_errorLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_column->addWidget(m_errorLabel);
    m_footerLayout->setContentsMargins(0, 8, 0, 0);
    m_footerLayout->setSpacing(0);
    m_column->addWidget(m_footer);

    centreOnPage(this, column);

    rebuild();
    consultar();
}

// Runs inside the constructor's initializer list, before the later members are set, so it must not
// read members. The limit of 6 is the length that errorPines and errorCodigo demand.
TavikTextField *VinculoScreen::makeField(bool digits, bool obscured, const QString &icon)
{
    auto *field = new TavikTextField;
    field->setTextStyle(fieldTextStyle());
    field->setLeadingIcon(icon);
    if (digits)
        field->setDigitsOnly(6);
    field->setObscured(obscured);
    return field;
}

// Worked out again from the mode and id, not read from m_title, which is null while loading.
QString VinculoScreen::shownTitle() const
{
    return VinculoTextos::titulo(m_modo, tavikIdCorto(m_deviceId));
}

QString VinculoScreen::shownText() const
{
    return VinculoTextos::texto(m_modo, tavikIdCorto(m_deviceId), m_email);
}

// --- Operations -------------------------------------------------------------------------------

void VinculoScreen::consultar()
{
    // Also serves as the retry. It shows progress through the cargando mode and leaves m_busy
    // alone.
    setError(QString());
    setModo(VinculoModo::cargando);
    if (!m_ctx.vinculo) {
        setModo(VinculoModo::sinRed);
        return;
    }
    m_ctx.vinculo->estado(m_deviceId, this, [this](const VincEstado &estado) {
        // Stored before setModo, so that a listener of modoChanged already reads the new address
        // from ownerEmail().
        m_email = estado.email;
        // dueno has three states: empty means the question was not answered (sinRed), true means
        // the robot is owned (entrar), false means it is free (crear). Test has_value first; the
        // value is read only after that.
        if (!estado.dueno.has_value())
            setModo(VinculoModo::sinRed);
        else
            setModo(*estado.dueno ? VinculoModo::entrar : VinculoModo::crear);
    });
}

// Shared path of the calls whose 200 means the pairing is done. The busy flag goes up before the
// call and comes down first thing in the answer, so a second press in between is ignored.
void VinculoScreen::correr(Call call)
{
    if (m_busy)
        return;
    setError(QString());
    setBusy(true);
    call(this, [this](const VincRes &res) {
        setBusy(false);
        if (res.status() == 200) {
            // The token is stored; the root view reacts to Vinculo.
            if (m_onListo)
                m_onListo();
            return;
        }
        // The robot turned out to be owned, for instance when crear was sent after someone else
        // had claimed it. The typed PINs are dropped and the screen asks for the existing one.
        if (res.error() == QStringLiteral("tiene_dueno")) {
            limpiar();
            setModo(VinculoModo::entrar);
        }
        // Must come last: limpiar empties the error, so a message set earlier would be lost on the
        // "tiene_dueno" path.
        setError(res.mensaje());
    });
}

// Shows the error as a side effect, so callers just return on false. On success an older error
// stays until correr clears it.
bool VinculoScreen::pinesOk()
{
    if (auto error = VinculoTextos::errorPines(m_pin->text(), m_pin2->text())) {
        setError(*error);
        return false;
    }
    return true;
}

// pinesOk is tested last because it can show an error, which should not happen while a call is
// running.
void VinculoScreen::crear()
{
    if (m_busy || !m_ctx.vinculo || !pinesOk())
        return;
    // The texts are copied at the press, so later edits of the fields cannot change what is sent.
    const QString pin = m_pin->text();
    const QString email = m_emailField->text().trimmed();
    Vinculo *vinculo = m_ctx.vinculo;
    correr([vinculo, device = m_deviceId, pin, email](QObject *context, auto done) {
        vinculo->reclamar(device, pin, email, context, std::move(done));
    });
}

// There is no local length check here: the PIN goes out as typed and a refusal comes back as the
// message correr shows.
void VinculoScreen::entrar()
{
    if (m_busy || !m_ctx.vinculo)
        return;
    const QString pin = m_pin->text();
    Vinculo *vinculo = m_ctx.vinculo;
    correr([vinculo, device = m_deviceId, pin](QObject *context, auto done) {
        vinculo->entrar(device, pin, context, std::move(done));
    });
}

// Does not use correr, because a 200 here means that a code was sent, not that the pairing is
// done, and m_onListo must not run.
void VinculoScreen::olvide()
{
    if (m_busy || !m_ctx.vinculo)
        return;
    setError(QString());
    setBusy(true);
    m_ctx.vinculo->recuperar(m_deviceId, this, [this](const VincRes &res) {
        setBusy(false);
        if (res.status() != 200) {
            setError(res.mensaje());
            return;
        }
        limpiar();
        const Json &body = res.body();
        // The tests run left to right, so the key is looked up only in an object and converted
        // only when it is a string. Otherwise m_email keeps the address from consultar, or stays
        // empty, which the text for codigo allows for.
        if (body.is_object() && body.contains("email") && body["email"].is_string())
            m_email = QString::fromStdString(body["email"].get<std::string>());
        setModo(VinculoModo::codigo);
    });
}

void VinculoScreen::restablecer()
{
    if (m_busy || !m_ctx.vinculo)
        return;
    // Checked in the order of the form, one error at a time: with a short code and unequal PINs
    // the user sees the code error first.
    if (auto error = VinculoTextos::errorCodigo(m_code->text())) {
        setError(*error);
        return;
    }
    if (!pinesOk())
        return;
    const QString code = m_code->text();
    const QString pin = m_pin->text();
    Vinculo *vinculo = m_ctx.vinculo;
    correr([vinculo, device = m_deviceId, code, pin](QObject *context, auto done) {
        vinculo->restablecer(device, code, pin, context, std::move(done));
    });
}

void VinculoScreen::limpiar()
{
    // The e-mail field keeps its text.
    m_pin->clear();
    // m_pin serves crear, entrar and codigo, so without clearing, a PIN typed to enter would
    // reappear as the new PIN in codigo.
    m_pin2->clear();
    m_code->clear();
    setError(QString());
}

// --- State and view ------------------------------------------------------------------------------

void VinculoScreen::setModo(VinculoModo modo)
{
    // Compared before the assignment. The body is rebuilt even when the mode stays the same, but
    // the signal goes out only on a real change, and after the new widgets exist.
    const bool changed = modo != m_modo;
    m_modo = modo;
    rebuild();
    // The first field of the mode takes the focus.
    TavikTextField *first = nullptr;
    if (modo == VinculoModo::codigo)
        first = m_code;
    else if (modo == VinculoModo::crear || modo == VinculoModo::entrar)
        first = m_pin;
    if (first)
        first->lineEdit()->setFocus(Qt::OtherFocusReason);
    if (changed)
        emit modoChanged(modo);
}

// rebuild passes m_error itself, so the argument may be the member; assigning a QString to itself
// is harmless.
void VinculoScreen::setError(const QString &error)
{
    m_error = error;
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_errorGap->setVisible(!m_error.isEmpty());
}

// Setting the same value again does nothing, so busyChanged marks real changes only.
void VinculoScreen::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    refreshEnabled();
    emit busyChanged(busy);
}

void VinculoScreen::rebuild()
{
    // The fields outlive the body: park them before the body goes.
    for (TavikTextField *f : {m_pin, m_pin2, m_emailField, m_code}) {
        // Fields shown in the old body are its children and would be deleted with it.
        f->hide();
        f->setParent(m_park);
    }
    // Taken before the removal, since indexOf would return -1 afterwards.
    const int index = m_column->indexOf(m_body);
    m_column->removeWidget(m_body);
    // Deletion is deferred because rebuild can run inside a click on a button of this very body,
    // as with "Volver". It is hidden at once because it lives on until the event loop gets to it.
    m_body->deleteLater();
    m_body->hide();
    // These pointed into the old body. The null values also tell the code below which buttons the
    // mode has.
    m_title = nullptr;
    m_text = nullptr;
    m_primary = nullptr;
    m_secondary = nullptr;

    m_body = new QWidget;
    auto *layout = new QVBoxLayout(m_body);
    // Room around the gold button for its glow, which its parent paints.
    layout->setContentsMargins(20, 0, 20, m_modo == VinculoModo::cargando ? 0 : 24);
    layout->setSpacing(0);
    m_column->insertWidget(index, m_body);

    const QString corto = tavikIdCorto(m_deviceId);
    if (m_modo == VinculoModo::cargando) {
        layout->addWidget(new Spinner(36, 4, color(ColorRole::Gold)), 0, Qt::AlignHCenter);
    } else {
        m_title = new StyledLabel(VinculoTextos::titulo(m_modo, corto), textStyle(TextRole::TitleLarge).withSize(24));
        m_title->setWrap(true);
        m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        layout->addWidget(m_title);
        layout->addSpacing(16);
        m_text = new StyledLabel(VinculoTextos::texto(m_modo, corto, m_email),
                                 textStyle(TextRole::BodyLarge).withColor(color(ColorRole::TextPrimary, 0.72)));
        m_text->setWrap(true);
        m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        layout->addWidget(m_text);
        layout->addSpacing(24);
    }

    // Adding the field to the layout moves it from m_park into the new body. It needs an explicit
    // show because it was hidden above, and showing the parent does not undo that.
    auto addField = [layout](TavikTextField *field, const QString &label) {
        field->setLabel(label);
        layout->addWidget(field);
        field->show();
        layout->addSpacing(12);
    };
    switch (m_modo) {
    case VinculoModo::cargando:
        break;
    case VinculoModo::sinRed:
        m_primary = new GoldButton(QStringLiteral("Reintentar"), [this] { consultar(); });
        m_primary->setIconName(QStringLiteral("refresh"));
        break;
    case VinculoModo::crear:
        addField(m_pin, QStringLiteral("PIN"));
        addField(m_pin2, QStringLiteral("Repite el PIN"));
        addField(m_emailField, QStringLiteral("Correo"));
        // Adds to the 12 that addField leaves after the last field, so the button stands 24 below
        // it.
        layout->addSpacing(12);
        m_primary = new GoldButton(QStringLiteral("Guardar PIN"), [this] { crear(); });
        break;
    case VinculoModo::entrar:
        addField(m_pin, QStringLiteral("PIN"));
        layout->addSpacing(12);
        m_primary = new GoldButton(QStringLiteral("Vincular"), [this] { entrar(); });
        m_secondary = new TextButton(QStringLiteral("Olvidé el PIN"));
        connect(m_secondary, &QAbstractButton::clicked, this, [this] { olvide(); });
        break;
    case VinculoModo::codigo:
        addField(m_code, QStringLiteral("Código"));
        addField(m_pin, QStringLiteral("PIN nuevo"));
        addField(m_pin2, QStringLiteral("Repite el PIN nuevo"));
        layout->addSpacing(12);
        m_primary = new GoldButton(QStringLiteral("Cambiar PIN"), [this] { restablecer(); });
        m_secondary = new TextButton(QStringLiteral("Volver"));
        m_secondary->setColor(greyButton());
        connect(m_secondary, &QAbstractButton::clicked, this, [this] {
            if (m_busy)
                return;
            limpiar();
            setModo(VinculoModo::entrar);
        });
        break;
    }
    if (m_primary)
        layout->addWidget(m_primary);
    if (m_secondary) {
        layout->addSpacing(8);
        layout->addWidget(m_secondary, 0, Qt::AlignHCenter);
    }

    // The error under the body.
    setError(m_error);

    // The footer.
    if (m_footerButton) {
        // The footer button is outside the body, so it needs its own removal, deferred for the
        // same reason.
        m_footerLayout->removeWidget(m_footerButton);
        m_footerButton->deleteLater();
        m_footerButton->hide();
        m_footerButton = nullptr;
    }
    // With sinRed and no callback neither branch applies, nor does one while loading; the footer
    // is then hidden.
    if (m_modo == VinculoModo::sinRed && m_onAhoraNo) {
        m_footerButton = new TextButton(QStringLiteral("Ahora no"));
        connect(m_footerButton, &QAbstractButton::clicked, this, [this] {
            if (m_onAhoraNo)
                m_onAhoraNo();
        });
    } else if (m_modo == VinculoModo::crear || m_modo == VinculoModo::entrar || m_modo == VinculoModo::codigo) {
        m_footerButton = new TextButton(QStringLiteral("Este no es mi Tavik"));
        connect(m_footerButton, &QAbstractButton::clicked, this, [this] {
            if (!m_busy && m_onNoEsMio)
                m_onNoEsMio();
        });
    }
    if (m_footerButton) {
        m_footerButton->setColor(greyButton());
        m_footerLayout->addWidget(m_footerButton, 0, Qt::AlignHCenter);
    }
    m_footer->setVisible(m_footerButton != nullptr);
    // Shown now rather than on the layout's next turn: the new body is usable at once.
    if (isVisible()) {
        m_body->show();
        if (m_footerButton)
            m_footerButton->show();
    }

    refreshEnabled();
}

// Null checks are needed because cargando has no buttons and sinRed has no secondary one. rebuild
// calls this last so that new buttons take the current state.
void VinculoScreen::refreshEnabled()
{
    for (TavikTextField *f : {m_pin, m_pin2, m_emailField, m_code})
        f->setLocked(m_busy);
    // "Reintentar" is never busy; the others show the busy spinner.
    if (m_primary && m_modo != VinculoModo::sinRed)
        m_primary->setBusy(m_busy);
    if (m_secondary)
        m_secondary->setEnabled(!m_busy);
    if (m_footerButton && m_modo != VinculoModo::sinRed)
        m_footerButton->setEnabled(!m_busy);
}

}  // namespace tavik
