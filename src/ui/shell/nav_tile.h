#pragma once

#include "ui/shell/mac_nav_item.h"

#include <QAbstractButton>

// One sidebar entry: icon and label, or the icon alone with the label as a tooltip while the
// sidebar is collapsed. The selected entry sits on the selected fill.
class NavTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kIconSize = 18;
    static constexpr int kExpandedHeight = 34;
    static constexpr int kCollapsedHeight = 36;
    static constexpr int kToolTipDelayMs = 300;

    explicit NavTile(const MacNavItem &item, QWidget *parent = nullptr);

    const MacNavItem &item() const { return _item; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return _collapsed; }

    QColor iconColor() const;
    QColor labelColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MacNavItem _item;
    bool _selected = false;
    bool _collapsed = false;
};
