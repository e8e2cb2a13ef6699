/*
 * Lets the user choose an hour and a minute in a dialog inside the window. Arrows, wheel and keys
 * end in step() or type(), which build a QTime and hand it to select(); after construction that is
 * the one place where m_selected changes, and it refreshes the panel before it emits
 * selectionChanged(). The two fields only show a number and report the wheel, while their keys
 * travel up to the picker. A first typed digit waits in m_pendingDigit until a second digit, a
 * step or a move to the other field uses or drops it.
 */
#include "widgets/time_picker.h"

#include <QRegularExpression>

#include "theme/tavik_theme.h"
#include "widgets/divider.h"
#include "widgets/icon_button.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tavik {

namespace {

constexpr int kFieldWidth = 88;
constexpr int kFieldHeight = 72;
constexpr qreal kFieldRadius = 16;

// One of the two numbers: a focusable box with two digits. Keys are left to the picker; the
// wheel steps the value.
class TimeField : public QWidget {
public:
    TimeField(const QString &name, std::function<void(int)> onWheel, QWidget *parent)
        : QWidget(parent), m_name(name), m_onWheel(std::move(onWheel))
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the box when the pointer enters or leaves it; the tint that
        // paintEvent() bases on underMouse() relies on that.
        setAttribute(Qt::WA_Hover);
        setFixedSize(kFieldWidth, kFieldHeight);
        setFont(textStyle(TextRole::HeadingMedium).withWeight(600).withSize(34).font());
        setValue(0);
    }

    int value() const { return m_value; }
    void setValue(int value)
    {
        // The value goes first because text() reads it. The accessible name carries the number
        // too, such as "Hora: 08", so it is rebuilt with each value.
        m_value = value;
        setAccessibleName(m_name + QStringLiteral(": ") + text());
        update();
    }
    QString text() const { return QStringLiteral("%1").arg(m_value, 2, 10, QLatin1Char('0')); }

protected:
    // An ignored key event goes on to the parent widgets, which is how it reaches
    // TimePicker::keyPressEvent().
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
    void mousePressEvent(QMouseEvent *) override { setFocus(Qt::MouseFocusReason); }
    void wheelEvent(QWheelEvent *event) override
    {
        const int dy = event->angleDelta().y();
        // One event is one step whatever its size: a delta of 120 and one of 360 both give 1. A
        // purely horizontal scroll steps nothing but is accepted as well, so it does not travel on
        // to the parents.
        if (dy != 0 && m_onWheel)
            m_onWheel(dy > 0 ? 1 : -1);
        event->accept();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // 0.75 is half of the widest pen (1.5), so the outline stays inside the widget instead of
        // being cut at its edges.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        const bool focused = hasFocus();
        const QColor gold = color(ColorRole::Gold);
        p.setPen(QPen(focused ? gold : color(ColorRole::Hairline), focused ? 1.5 : 1));
        p.setBrush(focused ? withOpacity(gold, 0.16) : color(ColorRole::CardFill));
        p.drawRoundedRect(box, kFieldRadius, kFieldRadius);
        if (underMouse() && !focused) {
            p.setPen(Qt::NoPen);
            p.setBrush(color(ColorRole::TextPrimary, 0.05));
            p.drawRoundedRect(box, kFieldRadius, kFieldRadius);
        }
        p.setFont(font());
        p.setPen(focused ? gold : color(ColorRole::TextPrimary));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QString m_name;
    std::function<void(int)> m_onWheel;
    int m_value = 0;
};

TimeField *field(QWidget *w)
{
    // The cast checks nothing: it holds for m_hourField and m_minuteField, which the header keeps
    // as plain QWidget because TimeField exists only here.
    return static_cast<TimeField *>(w);
}

IconButton *arrow(const QString &icon, const QString &name, QWidget *parent)
{
    auto *b = new IconButton(icon, color(ColorRole::TextSecondary), 36, 26, parent);
    b->setAccessibleName(name);
    b->setToolTip(name);
    // The fields take the keyboard (Up / Down); the arrows are for the mouse.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

QString TimePicker::text(const QTime &time)
{
    if (!time.isValid())
        return {};
    // The locale's short form, without seconds (the untranslated "C" locale puts them in).
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Takes the separator away with the seconds: "H:mm:ss" becomes "H:mm", and "h:mm:ss AP"
    // becomes "h:mm AP".
    static const QRegularExpression seconds(QStringLiteral("[:.]s{1,2}"));
    format.remove(seconds);
    return locale.toString(time, format);
}

TimePicker *TimePicker::open(QWidget *anchor, const QTime &initial, Done done, const QString &title)
{
    if (!anchor)
        return nullptr;
    return new TimePicker(anchor, initial, std::move(done), title);
}

TimePicker *TimePicker::current(QWidget *widget)
{
    return currentOf<TimePicker>(widget);
}

TimePicker::TimePicker(QWidget *anchor, const QTime &initial, Done done, const QString &title)
    : InWindowDialog(anchor, title, pickerDialogOptions(16)),
      m_done(std::move(done)),
      m_selected(initial.isValid() ? QTime(initial.hour(), initial.minute()) : QTime(0, 0)),
      m_headline(new StyledLabel(QString(), TextRole::TitleLarge, panel())),
      m_hourField(new TimeField(QStringLiteral("Hora"), [this](int d) { step(true, d); }, panel())),
      m_minuteField(new TimeField(QStringLiteral("Minutos"), [this](int d) { step(false, d); }, panel())),
      m_hourUp(arrow(QStringLiteral("expand_less"), QStringLiteral("Una hora más"), panel())),
      m_hourDown(arrow(QStringLiteral("expand_more"), QStringLiteral("Una hora menos"), panel())),
      m_minuteUp(arrow(QStringLiteral("expand_less"), QStringLiteral("Un minuto más"), panel())),
      m_minuteDown(arrow(QStringLiteral("expand_more"), QStringLiteral("Un minuto menos"), panel())),
      m_cancel(new TextButton(QStringLiteral("Cancelar"), panel())),
      m_accept(new TextButton(QStringLiteral("Aceptar"), panel()))
{
    QWidget *host = panel();
    m_headline->setObjectName(QStringLiteral("timePickerHeadline"));
    m_hourField->setObjectName(QStringLiteral("timePickerHour"));
    m_minuteField->setObjectName(QStringLiteral("timePickerMinute"));
    m_cancel->setColor(color(ColorRole::TextMuted));

    QVBoxLayout *column = body();
    auto *head = new QVBoxLayout;
    head->setContentsMargins(8, 0, 8, 0);
    head->setSpacing(8);
    head->addWidget(new StyledLabel(title, TextRole::LabelLarge, host));
    head->addWidget(m_headline);
    column->addLayout(head);
    column->addSpacing(8);
    column->addWidget(new Divider(16, host));
    column->addSpacing(4);

    auto columnOf = [](IconButton *up, QWidget *f, IconButton *down) {
        auto *c = new QVBoxLayout;
        c->setSpacing(4);
        c->addWidget(up, 0, Qt::AlignHCenter);
        c->addWidget(f, 0, Qt::AlignHCenter);
        c->addWidget(down, 0, Qt::AlignHCenter);
        return c;
    };
    auto *fields = new QHBoxLayout;
    fields->setSpacing(8);
    fields->addStretch(1);
    fields->addLayout(columnOf(m_hourUp, m_hourField, m_hourDown));
    auto *colon = new StyledLabel(QStringLiteral(":"), textStyle(TextRole::HeadingMedium).withSize(34), host);
    colon->setAlignment(Qt::AlignCenter);
    fields->addWidget(colon, 0, Qt::AlignVCenter);
    fields->addLayout(columnOf(m_minuteUp, m_minuteField, m_minuteDown));
    fields->addStretch(1);
    column->addLayout(fields);
    // A comfortable width where the window allows it; narrower windows may squeeze it.
    column->addSpacerItem(new QSpacerItem(268, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));
    addButton(m_cancel);
    addButton(m_accept);
    setOnEnter([this] { accept(); });

    connect(m_hourUp, &QAbstractButton::clicked, this, [this] { step(true, 1); });
    connect(m_hourDown, &QAbstractButton::clicked, this, [this] { step(true, -1); });
    connect(m_minuteUp, &QAbstractButton::clicked, this, [this] { step(false, 1); });
    connect(m_minuteDown, &QAbstractButton::clicked, this, [this] { step(false, -1); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { cancel(); });
    connect(m_accept, &QAbstractButton::clicked, this, [this] { accept(); });
    answerAs(&TimePicker::closed, &m_done);

    // The fields were made with 0 and the headline empty, so they take m_selected before start()
    // is called.
    refresh();
    start(m_hourField);
}

void TimePicker::select(const QTime &time)
{
    if (!time.isValid())
        return;
    // Seconds go before the comparison, so 08:15:40 counts as no change from 08:15 and emits
    // nothing.
    const QTime t(time.hour(), time.minute());
    if (t == m_selected)
        return;
    m_selected = t;
    refresh();
    emit selectionChanged(m_selected);
}

void TimePicker::refresh()
{
    m_headline->setText(text(m_selected));
    field(m_hourField)->setValue(m_selected.hour());
    field(m_minuteField)->setValue(m_selected.minute());
}

void TimePicker::step(bool hours, int delta)
{
    // A step ends a number being typed: after 1 and then Up, a 5 starts afresh instead of making
    // 15.
    m_pendingDigit = -1;
    // Adding a full turn keeps the sum from going negative before the last remainder: 0 h with -1
    // gives 23, and 5 h with -10 gives 19. Each part wraps alone, so 59 minutes plus one gives 0
    // and leaves the hour as it is.
    if (hours)
        select(QTime((m_selected.hour() + 24 + delta % 24) % 24, m_selected.minute()));
    else
        select(QTime(m_selected.hour(), (m_selected.minute() + 60 + delta % 60) % 60));
}

void TimePicker::type(bool hours, int digit)
{
    const int max = hours ? 23 : 59;
    QWidget *f = hours ? m_hourField : m_minuteField;
    auto put = [&](int v) {
        select(hours ? QTime(v, m_selected.minute()) : QTime(m_selected.hour(), v));
    };
    auto done = [&] {
        m_pendingDigit = -1;
        if (hours)
            m_minuteField->setFocus(Qt::OtherFocusReason);
    };
    // Joins two digits only in the same field and within its range: 1 then 8 in the hours gives
    // 18. With 2 then 7 the 27 is too high, so the 7 counts as a new first digit below.
    if (m_pendingDigit >= 0 && m_pendingField == f && m_pendingDigit * 10 + digit <= max) {
        put(m_pendingDigit * 10 + digit);
        done();
        return;
    }
    // A first digit: the value for now; one that cannot start two digits ends the field.
    put(digit);
    // In the hours 3 to 9 are complete at once (30 is above 23) and 0 to 2 wait; in the minutes 6
    // to 9 are complete and 0 to 5 wait.
    if (digit * 10 > max) {
        done();
        return;
    }
    m_pendingDigit = digit;
    m_pendingField = f;
}

bool TimePicker::focusNextPrevChild(bool next)
{
    // Tab stays inside the panel while it is open.
    cycleFocus({m_hourField, m_minuteField, m_cancel, m_accept}, next);
    // True tells Qt that the focus move is done, so it does not look for the next widget itself.
    return true;
}

void TimePicker::keyPressEvent(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    // A click or Tab moves the focus without touching m_pendingDigit, so a digit left behind in
    // another field is dropped at the next key.
    if (focus != m_pendingField)
        m_pendingDigit = -1;
    const bool inHours = focus == m_hourField;
    const bool inField = inHours || focus == m_minuteField;
    if (inField) {
        const int key = event->key();
        const QString typed = event->text();
        // The typed text is tested rather than the key code; isDigit() also accepts the digits of
        // other scripts, and digitValue() turns them into 0 to 9.
        if (typed.size() == 1 && typed.at(0).isDigit() && typed.at(0).digitValue() >= 0) {
            type(inHours, typed.at(0).digitValue());
            event->accept();
            return;
        }
        const int max = inHours ? 23 : 59;
        const int now = inHours ? m_selected.hour() : m_selected.minute();
        switch (key) {
        case Qt::Key_Up: step(inHours, 1); break;
        case Qt::Key_Down: step(inHours, -1); break;
        case Qt::Key_PageUp: step(inHours, 10); break;
        case Qt::Key_PageDown: step(inHours, -10); break;
        // Home and End are distances for step(): from 17 h, Home adds -17 and End adds 6, which
        // never wraps.
        case Qt::Key_Home: step(inHours, -now); break;
        case Qt::Key_End: step(inHours, max - now); break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            m_pendingDigit = -1;
            (inHours ? m_minuteField : m_hourField)->setFocus(Qt::OtherFocusReason);
            break;
        // The separator moves on from the hours only; in the minutes it just ends the number being
        // typed.
        case Qt::Key_Colon:
        case Qt::Key_Period:
            m_pendingDigit = -1;
            if (inHours)
                m_minuteField->setFocus(Qt::OtherFocusReason);
            break;
        default:
            InWindowDialog::keyPressEvent(event);  // Esc, Enter
            return;
        }
        event->accept();
        return;
    }
    InWindowDialog::keyPressEvent(event);
}

}  // namespace tavik
