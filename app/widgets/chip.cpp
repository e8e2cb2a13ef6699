/*
 * Paints a rounded, tinted label button and measures how wide such a button will be. The colour
 * getters derive their answer from the enabled and checked state plus m_accent, and paintEvent()
 * asks them afresh, so a new accent needs only a repaint. The constructor and the static
 * widthFor() both use kLine, so they work from the same padding, icon size and gap. widthsFor()
 * spreads that measurement over several threads.
 */
#include "widgets/chip.h"

#include "theme/tavik_theme.h"

#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tavik {

namespace {
constexpr int kHeight = 32;
constexpr IconLabelMetrics kLine{.padX = 12, .iconSize = 16, .gap = 6};
constexpr qreal kRadius = 10;
}  // namespace

Chip::Chip(const QString &label, QWidget *parent)
    : LabelButton(label, textStyle(TextRole::ChipLabel).font(), kHeight, kLine, parent),
      m_accent(tavik::color(ColorRole::Gold))
{
}

int Chip::widthFor(const QString &label, const QString &icon) const
{
    return widthFor(font(), label, icon);
}

int Chip::widthFor(const QFont &font, const QString &label, const QString &icon)
{
    return int(std::ceil(iconLabelWidth(font, label, icon, kLine)));
}

// The caller and the helpers claim pieces from one counter until it passes the end: 130 chips
// split into 0-63, 64-127 and 128-129. The caller works too, then waits only for pieces others
// have already claimed. An empty list meets the wait condition at once.
QList<int> Chip::widthsFor(const QFont &font, const QList<QPair<QString, QString>> &chips)
{
    constexpr qsizetype kPiece = 64;
    constexpr int kHelpers = 3;
    struct Job {
        QList<QPair<QString, QString>> chips;
        QList<int> widths;
        // Taken once, before any worker starts, so that no thread goes through the list's
        // detaching accessors. Each index belongs to one piece, hence to one writer.
        int *out = nullptr;
        std::atomic<qsizetype> next{0};
        std::mutex mutex;
        std::condition_variable over;
        qsizetype measured = 0;

        void measure(const QFont &font)
        {
            const qsizetype n = chips.size();
            for (;;) {
                const qsizetype from = next.fetch_add(kPiece);
                if (from >= n)
                    return;
                const qsizetype to = std::min(from + kPiece, n);
                for (qsizetype i = from; i < to; ++i) {
                    const QPair<QString, QString> &chip = std::as_const(chips).at(i);
                    out[i] = widthFor(font, chip.first, chip.second);
                }
                const std::lock_guard lock(mutex);
                // Counting under the mutex also makes the widths just written visible to the
                // waiting caller.
                measured += to - from;
                if (measured == n)
                    over.notify_all();
            }
        }
    };
    // Shared, because a worker may start after the caller has returned and must still find `next`
    // to read.
    auto job = std::make_shared<Job>();
    job->chips = chips;
    job->widths.resize(chips.size());
    job->out = job->widths.data();
    // 64 chips get no helper, 65 get one, 193 or more get three.
    const int helpers = int(std::clamp<qsizetype>((chips.size() - 1) / kPiece, 0, kHelpers));
    for (int k = 0; k < helpers; ++k) {
        // A font of the worker's own: a copy that shares nothing with this thread's font (a
        // setter detaches it; the same value and resolve mask keep it the same font).
        QFont own = font;
        own.setKerning(font.kerning());
        own.setResolveMask(font.resolveMask());
        QThreadPool::globalInstance()->start([job, own]() { job->measure(own); });
    }
    job->measure(font);
    std::unique_lock lock(job->mutex);
    job->over.wait(lock, [&job]() { return job->measured == job->chips.size(); });
    return job->widths;
}

void Chip::setAccent(const QColor &accent)
{
    m_accent = accent;
    update();
}

void Chip::setSelected(bool selected)
{
    // setChecked() is ignored on a button that is not checkable. Even setSelected(false) therefore
    // makes a plain chip selectable.
    if (!isCheckable())
        setCheckable(true);
    setChecked(selected);
}

QColor Chip::fillColor() const
{
    if (isSelected())
        return withOpacity(m_accent, 0.16);
    return tavik::color(ColorRole::FieldFill);
}

QColor Chip::borderColor() const
{
    if (isSelected())
        return withOpacity(m_accent, 0.55);
    return tavik::color(ColorRole::Hairline);
}

QColor Chip::contentColor() const
{
    if (!isEnabled())
        return tavik::color(ColorRole::TextMuted);
    return isSelected() ? m_accent : tavik::color(ColorRole::TextSecondary);
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.6);
    // Half a pixel in, so that the 1-wide outline covers whole pixels and is not cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(fillColor());
    p.drawRoundedRect(box, kRadius, kRadius);
    if (isHighlighted()) {
        p.setPen(Qt::NoPen);
        p.setBrush(tavik::color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.05));
        p.drawRoundedRect(box, kRadius, kRadius);
    }
    paintLabel(p, contentColor());
}

}  // namespace tavik
