/*
 * Paints the account button at the foot of the sidebar from three pieces of state: account,
 * selection and collapsed form. Each setter stores its value and asks for a repaint, and
 * paintEvent() draws from the stored fields alone. Those that affect the tool tip also call
 * refreshToolTip(), which must come after the fields are stored because it reads them.
 */
#include "ui/shell/sidebar_profile_footer.h"

#include "widgets/app_theme.h"
#include "widgets/delayed_tool_tip.h"
#include "widgets/mac_icons.h"

#include <QPainter>

namespace {
constexpr int kFooterPaddingX = 8;
constexpr int kFooterGap = 10;
} // namespace

SidebarProfileFooter::SidebarProfileFooter(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("sidebarProfileFooter"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint when the pointer enters or leaves, which the wash drawn for underMouse()
    // relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    DelayedToolTip::install(this, kToolTipDelayMs);
    // Gives the name, status and accessible name their fallback values, so they are not empty
    // before the first real account arrives.
    setAccount(std::nullopt, false);
}

QString SidebarProfileFooter::nameFor(const std::optional<UserInfo> &user)
{
    if (user) {
        // Blank means empty after trimming: a nickname of two spaces with the phone "555" gives
        // "555". The result is trimmed as well.
        for (const QString &candidate : {user->nickname, user->phone, user->email}) {
            if (!candidate.trimmed().isEmpty())
                return candidate.trimmed();
        }
    }
    return QStringLiteral("个人中心");
}

QString SidebarProfileFooter::statusFor(bool offline)
{
    return offline ? QStringLiteral("离线模式") : QStringLiteral("个人中心");
}

void SidebarProfileFooter::setAccount(const std::optional<UserInfo> &user, bool offline)
{
    _name = nameFor(user);
    _status = statusFor(offline);
    _offline = offline;
    setAccessibleName(_name);
    refreshToolTip();
    update();
}

void SidebarProfileFooter::setSelected(bool selected)
{
    _selected = selected;
    update();
}

void SidebarProfileFooter::setCollapsed(bool collapsed)
{
    _collapsed = collapsed;
    refreshToolTip();
    // The size hint changes with the form, from 48 px high to 40 and back, so the layout has to
    // ask for it again.
    updateGeometry();
    update();
}

void SidebarProfileFooter::refreshToolTip()
{
    // Expanded, the text is already visible and an empty string means no tip. Collapsed, the tip
    // stands in for the hidden text, and being offline takes precedence over the name.
    setToolTip(_collapsed ? (_offline ? _status : _name) : QString());
}

QSize SidebarProfileFooter::sizeHint() const
{
    return {_collapsed ? kCollapsedHeight : 200, _collapsed ? kCollapsedHeight : kExpandedHeight};
}

void SidebarProfileFooter::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.selectedFill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    } else if (underMouse() || hasFocus()) {
        QColor wash = colors.textPrimary;
        wash.setAlphaF(0.05);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

    // Collapsed at 40 px wide, the avatar is centred at (40 - 30) / 2 = 5; expanded, it starts at
    // the padding.
    const double avatarX = _collapsed ? (width() - kAvatarSize) / 2.0 : kFooterPaddingX;
    const QRectF avatar(avatarX, (height() - kAvatarSize) / 2.0, kAvatarSize, kAvatarSize);
    painter.setPen(Qt::NoPen);
    // The avatar also stands out on the selected fill, which is the control fill in dark.
    painter.setBrush(_selected && colors.selectedFill == colors.controlFill ? colors.outline : colors.controlFill);
    painter.drawEllipse(avatar);
    const double glyph = _collapsed ? 15 : 16;
    mac_icons::paint(painter, MacIcon::person,
                     QRectF(avatar.center().x() - glyph / 2, avatar.center().y() - glyph / 2, glyph, glyph),
                     colors.textSecondary);
    if (_collapsed)
        return;

    // The text starts at 8 + 30 + 10 = 48, so a 200 px wide footer leaves 200 - 48 - 8 = 144 px
    // before either line is elided.
    const double x = avatar.right() + kFooterGap;
    const double textWidth = width() - x - kFooterPaddingX;
    const QFont nameFont = appFont(13, _selected ? QFont::DemiBold : QFont::Medium);
    const QFont statusFont = appFont(11);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics statusMetrics(statusFont);
    // Centres the two lines and the 1 px between them as one block: line heights of 17 and 14 in
    // 48 px give (48 - 17 - 14 - 1) / 2 = 8.
    const double top = (height() - nameMetrics.height() - statusMetrics.height() - 1) / 2.0;
    painter.setFont(nameFont);
    painter.setPen(colors.textPrimary);
    painter.drawText(QRectF(x, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(_name, Qt::ElideRight, int(textWidth)));
    painter.setFont(statusFont);
    painter.setPen(colors.textTertiary);
    painter.drawText(QRectF(x, top + nameMetrics.height() + 1, textWidth, statusMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     statusMetrics.elidedText(_status, Qt::ElideRight, int(textWidth)));
}
