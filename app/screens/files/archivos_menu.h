#pragma once

// The Files screen's popup menu: custom entries (one or two lines) inside a Qt::Popup window; it
// closes on a click outside, Esc, or a choice. Up and Down move between entries.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace tavik {

class MenuEmergente : public QWidget {
public:
    explicit MenuEmergente(QWidget *parent, const QString &name);
    void addSeparator();
    QAbstractButton *addItem(const QString &icon, const QColor &iconColor, const QString &label,
                             const QColor &labelColor, const QString &sub, const QColor &subColor,
                             std::function<void()> onChoose);
    void popupAt(const QPoint &globalPos);
    QList<QAbstractButton *> items() const { return m_items; }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QVBoxLayout *m_col;
    QList<QAbstractButton *> m_items;
};

}  // namespace tavik
