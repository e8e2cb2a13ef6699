#pragma once

// The planner's dark box: card fill, a 1 px gold border at 20 %, corners of 20, its content
// inside the given inner space. The planner tab's box has none; the agenda's filter panel and
// the side column's tiles sit in one too, each with its own.

#include "app_export.h"

#include <QMargins>
#include <QWidget>

class QPainter;
class QPainterPath;
class QVBoxLayout;

namespace tavik {

class TAVIK_APP_EXPORT PlannerBox : public QWidget {
    Q_OBJECT
public:
    explicit PlannerBox(const QMargins &inner = {}, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return _body; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *_body;
};

// Fills a shape with the gold gradient of selected tabs and segments (top to bottom).
TAVIK_APP_EXPORT void fillGoldGradient(QPainter &painter, const QPainterPath &shape);

}  // namespace tavik
