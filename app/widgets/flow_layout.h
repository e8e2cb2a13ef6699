#pragma once

// Lays its items out left to right and wraps to a new row when the width runs out (the
// desktop form of a wrapping row of chips or cards).

#include "app_export.h"

#include <QLayout>
#include <QList>

namespace tavik {

class TAVIK_APP_EXPORT FlowLayout : public QLayout
{
    Q_OBJECT

public:
    explicit FlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~FlowLayout() override;

    int horizontalSpacing() const { return m_hSpace; }
    void setHorizontalSpacing(int spacing);
    int verticalSpacing() const { return m_vSpace; }
    void setVerticalSpacing(int spacing);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool testOnly) const;

    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
};

}  // namespace tavik
