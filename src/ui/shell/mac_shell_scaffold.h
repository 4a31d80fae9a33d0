#pragma once

#include "ui/shell/mac_nav_item.h"

#include <QHash>
#include <QWidget>

#include <functional>

class ElidedLabel;
class MacIconButton;
class NavTile;
class QHBoxLayout;
class QPropertyAnimation;
class QVBoxLayout;

// The desktop layout of the workspace: a collapsible sidebar (logo, title, the sidebar action, the
// collapse button, the entries and a footer), a line, and the main column with the title bar
// (section title and actions) above the body. The empty top strips, the app title and the section
// title stand in for the hidden native title bar: a double click asks for the window's zoom.
class MacShellScaffold : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int sidebarWidth READ sidebarWidth WRITE setSidebarWidth)
public:
    static constexpr int kExpandedWidth = 232;
    static constexpr int kCollapsedWidth = 64;
    static constexpr int kSidebarTopStrip = 36;
    static constexpr int kMainTopStrip = 28;
    static constexpr int kTitleBarHeight = 52;
    static constexpr int kCollapseMs = 220;
    static constexpr int kButtonToolTipDelayMs = 400;

    using FooterBuilder = std::function<QWidget *(bool collapsed)>;

    MacShellScaffold(const QString &appTitle, const QList<MacNavItem> &items, QWidget *parent = nullptr);

    void setSelectedKey(const QString &key);
    QString selectedKey() const { return _selectedKey; }
    void setTitle(const QString &title);
    QString title() const;
    // The body below the title bar; the previous one is deleted.
    void setBody(QWidget *body);
    QWidget *body() const { return _body; }
    // Placed at the right end of the title bar; the previous one is deleted. nullptr for none.
    void setActions(QWidget *actions);
    QWidget *actions() const { return _actions; }
    // In the sidebar header while expanded, at the start of the title bar while collapsed.
    void setSidebarAction(QWidget *action);
    QWidget *sidebarAction() const { return _sidebarAction; }
    // Called again whenever the sidebar collapses or expands.
    void setFooterBuilder(FooterBuilder builder);
    QWidget *footer() const { return _footer; }

    bool isCollapsed() const { return _collapsed; }
    void toggle();

    NavTile *tile(const QString &key) const { return _tiles.value(key); }
    MacIconButton *collapseButton() const { return _collapseButton; }
    QWidget *sidebar() const { return _sidebar; }
    QWidget *titleBar() const { return _titleBar; }
    // The areas whose double click zooms the window.
    QList<QWidget *> zoomAreas() const;

    int sidebarWidth() const;
    void setSidebarWidth(int width);

Q_SIGNALS:
    void navSelected(const QString &key);
    void zoomRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutHeader();
    void placeSidebarAction();
    void rebuildFooter();

    QString _selectedKey;
    bool _collapsed = false;
    QWidget *_sidebar;
    QWidget *_sidebarStrip;
    QWidget *_header;
    QWidget *_logo;
    ElidedLabel *_appTitle;
    MacIconButton *_collapseButton;
    QVBoxLayout *_tilesColumn;
    QHash<QString, NavTile *> _tiles;
    QVBoxLayout *_footerSlot;
    QWidget *_footer = nullptr;
    FooterBuilder _footerBuilder;
    QWidget *_mainStrip;
    QWidget *_titleBar;
    QHBoxLayout *_titleRow;
    ElidedLabel *_title;
    QWidget *_sidebarAction = nullptr;
    QWidget *_actions = nullptr;
    QVBoxLayout *_mainColumn;
    QWidget *_body = nullptr;
    QPropertyAnimation *_widthAnimation;
};
