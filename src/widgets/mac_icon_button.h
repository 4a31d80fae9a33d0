#pragma once

#include "widgets/mac_icons.h"

#include <QAbstractButton>

// A small borderless icon button with a tooltip (month steps, calendar, show password).
class MacIconButton : public QAbstractButton {
    Q_OBJECT
public:
    // The icon is drawn iconSize × iconSize in the palette's secondary text colour unless
    // another palette colour is chosen.
    MacIconButton(MacIcon icon, int iconSize, const QString &toolTip, QWidget *parent = nullptr);

    void setIcon(MacIcon icon);
    MacIcon icon() const { return _icon; }
    // Which palette colour the icon takes.
    enum class Tint { secondary, tertiary };
    void setTint(Tint tint);
    void setMinimumSide(int side);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MacIcon _icon;
    int _iconSize;
    int _minimumSide = 28;
    Tint _tint = Tint::secondary;
};
