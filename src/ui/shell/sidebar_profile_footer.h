#pragma once

#include "models/user_info.h"

#include <QAbstractButton>

#include <optional>

// The foot of the sidebar: a round avatar with the user's name and status, or the avatar alone
// while collapsed. Clicking it opens the profile.
class SidebarProfileFooter : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 30;
    static constexpr int kExpandedHeight = 48;
    static constexpr int kCollapsedHeight = 40;
    static constexpr int kToolTipDelayMs = 300;

    explicit SidebarProfileFooter(QWidget *parent = nullptr);

    // The nickname, else the phone, else the e-mail (the first that is not blank), else "个人中心".
    static QString nameFor(const std::optional<UserInfo> &user);
    // "离线模式" while offline, else "个人中心".
    static QString statusFor(bool offline);

    void setAccount(const std::optional<UserInfo> &user, bool offline);
    void setSelected(bool selected);
    void setCollapsed(bool collapsed);
    bool isSelected() const { return _selected; }
    bool isCollapsed() const { return _collapsed; }
    QString name() const { return _name; }
    QString status() const { return _status; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshToolTip();

    QString _name;
    QString _status;
    bool _offline = false;
    bool _selected = false;
    bool _collapsed = false;
};
