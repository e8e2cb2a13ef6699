#pragma once

// The store's announcements: the banner of two slides (dragged sideways, dots at the bottom
// right) and the two pack cards. They only announce packs to come; their pills have no action.

#include "app_export.h"

#include <QWidget>

namespace tavik {

// A gold pill with a label and a schedule icon; no action.
class TAVIK_APP_EXPORT BotonPack : public QWidget {
    Q_OBJECT
public:
    explicit BotonPack(const QString &label, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    QSize sizeHint() const override;
    // Paints the pill with its top-left corner at `at` (used by the painted cards too).
    static void pintar(QPainter &p, const QPointF &at, const QString &label);
    static QSizeF medida(const QString &label);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};

class TAVIK_APP_EXPORT BannerDestacado : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAlto = 210;

    explicit BannerDestacado(QWidget *parent = nullptr);
    int index() const { return m_index; }
    static int slideCount() { return 2; }
    // Pages to a slide (what a drag ends with).
    void setIndex(int index);
    // The slide's image (the project's own artwork, from resources).
    static QString imagenDe(int slide);
    QSize sizeHint() const override { return QSize(600, kAlto); }
    QSize minimumSizeHint() const override { return QSize(280, kAlto); }

Q_SIGNALS:
    void indexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pintarSlide(QPainter &p, int slide, const QRectF &r) const;
    int m_index = 0;
    bool m_dragging = false;
    qreal m_pressX = 0;
    qreal m_offset = 0;
};

// The two pack cards side by side.
class TAVIK_APP_EXPORT RejillaPacks : public QWidget {
    Q_OBJECT
public:
    explicit RejillaPacks(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(600, 300); }
    QSize minimumSizeHint() const override { return QSize(280, 300); }
    QList<BotonPack *> botones() const { return m_botones; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<BotonPack *> m_botones;
};

// Paints an SVG resource as a cover image aligned to the centre-right of `r`.
TAVIK_APP_EXPORT void pintarPortada(QPainter &p, const QString &recurso, const QRectF &r);

}  // namespace tavik
