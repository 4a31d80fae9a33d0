/*
 * Builds the widget tree once in the constructor and afterwards only rearranges or replaces parts
 * of it. The collapsed flag drives most of this: toggle() flips it first, and the header, title
 * row and footer are then laid out again from its new value. Those changes are immediate, while
 * the sidebar width follows through an animation. Clicking a tile only emits navSelected; the
 * highlight moves when the owner calls setSelectedKey().
 */
#include "ui/shell/mac_shell_scaffold.h"

#include "ui/shell/nav_tile.h"
#include "widgets/app_logo.h"
#include "widgets/delayed_tool_tip.h"
#include "widgets/elided_label.h"
#include "widgets/mac_icon_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kSidebarPaddingX = 12;

// Empties a layout from the front, including nested layouts and spacers. A nested layout is its
// own layout item, so inner and item are the same object and must be deleted just once, hence the
// continue.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            clearLayout(inner);
            delete inner;
            continue;
        }
        delete item; // widgets stay; only their places go
    }
}

} // namespace

MacShellScaffold::MacShellScaffold(const QString &appTitle, const QList<MacNavItem> &items, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("macShellScaffold"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The sidebar.
    _sidebar = new QWidget(this);
    _sidebar->setObjectName(QStringLiteral("shellSidebar"));
    _sidebar->setAttribute(Qt::WA_StyledBackground);
    _sidebar->setFixedWidth(kExpandedWidth);
    auto *sideColumn = new QVBoxLayout(_sidebar);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    _sidebarStrip = new QWidget(_sidebar);
    _sidebarStrip->setFixedHeight(kSidebarTopStrip);
    sideColumn->addWidget(_sidebarStrip);

    _header = new QWidget(_sidebar);
    new QHBoxLayout(_header);
    _logo = new AppLogo(28, 7, _header);
    _appTitle = new ElidedLabel(appTitle, 15, QFont::Bold, _header);
    _appTitle->setObjectName(QStringLiteral("shellAppTitle"));
    _collapseButton = new MacIconButton(MacIcon::chevronLeft, 12, QStringLiteral("收起侧栏"), _header);
    _collapseButton->setObjectName(QStringLiteral("shellCollapseButton"));
    _collapseButton->setTint(MacIconButton::Tint::tertiary);
    DelayedToolTip::install(_collapseButton, kButtonToolTipDelayMs);
    connect(_collapseButton, &QAbstractButton::clicked, this, &MacShellScaffold::toggle);
    sideColumn->addWidget(_header);
    sideColumn->addSpacing(12);

    auto *scroll = new QScrollArea(_sidebar);
    scroll->setObjectName(QStringLiteral("shellNavScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *tiles = new QWidget(scroll);
    tiles->setObjectName(QStringLiteral("shellNavList"));
    _tilesColumn = new QVBoxLayout(tiles);
    _tilesColumn->setContentsMargins(kSidebarPaddingX, 0, kSidebarPaddingX, 8);
    _tilesColumn->setSpacing(2);
    // Keys should be distinct, since _tiles keeps one tile per key and selection and collapsing go
    // through it. The key is captured by value because the loop's reference ends before a click
    // comes.
    for (const MacNavItem &item : items) {
        auto *tile = new NavTile(item, tiles);
        _tiles.insert(item.key, tile);
        _tilesColumn->addWidget(tile);
        connect(tile, &QAbstractButton::clicked, this, [this, key = item.key] { Q_EMIT navSelected(key); });
    }
    // The stretch takes up the spare height, so a short list stays at the top.
    _tilesColumn->addStretch();
    scroll->setWidget(tiles);
    // QScrollArea::setWidget() turns on background filling for its widget, so switching it off has
    // to come after that call. Otherwise the list would paint over the sidebar's styled
    // background.
    scroll->viewport()->setAutoFillBackground(false);
    tiles->setAutoFillBackground(false);
    sideColumn->addWidget(scroll, 1);

    auto *footerBox = new QWidget(_sidebar);
    _footerSlot = new QVBoxLayout(footerBox);
    _footerSlot->setContentsMargins(kSidebarPaddingX, 8, kSidebarPaddingX, 12);
    sideColumn->addWidget(footerBox);
    row->addWidget(_sidebar);

    auto *line = new QWidget(this);
    line->setObjectName(QStringLiteral("shellSidebarLine"));
    line->setAttribute(Qt::WA_StyledBackground);
    line->setFixedWidth(1);
    row->addWidget(line);

    // The main column.
    auto *main = new QWidget(this);
    main->setObjectName(QStringLiteral("shellMain"));
    main->setAttribute(Qt::WA_StyledBackground);
    _mainColumn = new QVBoxLayout(main);
    _mainColumn->setContentsMargins(0, 0, 0, 0);
    _mainColumn->setSpacing(0);
    _mainStrip = new QWidget(main);
    _mainStrip->setFixedHeight(kMainTopStrip);
    _mainColumn->addWidget(_mainStrip);
    _titleBar = new QWidget(main);
    _titleBar->setObjectName(QStringLiteral("shellTitleBar"));
    _titleBar->setAttribute(Qt::WA_StyledBackground);
    _titleBar->setFixedHeight(kTitleBarHeight);
    _titleRow = new QHBoxLayout(_titleBar);
    _titleRow->setContentsMargins(20, 0, 16, 0);
    _titleRow->setSpacing(0);
    _title = new ElidedLabel(QString(), 17, QFont::DemiBold, _titleBar);
    _title->setObjectName(QStringLiteral("shellTitle"));
    _mainColumn->addWidget(_titleBar);
    row->addWidget(main, 1);

    // All four areas must exist by now, since zoomAreas() returns the member pointers as they
    // stand.
    for (QWidget *area : zoomAreas())
        area->installEventFilter(this);

    // The animation finds the property by its name, so this string must match the Q_PROPERTY in
    // the header.
    _widthAnimation = new QPropertyAnimation(this, "sidebarWidth", this);
    _widthAnimation->setDuration(kCollapseMs);
    _widthAnimation->setEasingCurve(QEasingCurve::OutCubic);

    // The title joins its row only in placeSidebarAction(), so that call is needed even without
    // any action. The empty body fills the space below the title bar until a real one is set.
    layoutHeader();
    placeSidebarAction();
    setBody(new QWidget);
}

// Used both to install the event filter and to recognise its targets, so the two cannot drift
// apart.
QList<QWidget *> MacShellScaffold::zoomAreas() const
{
    return {_sidebarStrip, _mainStrip, _appTitle, _title};
}

// A key without a tile clears the highlight everywhere, yet it is still what selectedKey()
// returns. No signal is emitted.
void MacShellScaffold::setSelectedKey(const QString &key)
{
    _selectedKey = key;
    for (NavTile *tile : std::as_const(_tiles))
        tile->setSelected(tile->item().key == key);
}

void MacShellScaffold::setTitle(const QString &title)
{
    _title->setText(title);
}

QString MacShellScaffold::title() const
{
    return _title->text();
}

// Passing the current body again must return early, or it would be deleted and then put back. The
// old body is hidden at once because deleteLater() keeps it alive until the event loop runs, which
// also lets one of its own handlers make this call.
void MacShellScaffold::setBody(QWidget *body)
{
    if (body == _body)
        return;
    if (_body) {
        _mainColumn->removeWidget(_body);
        _body->deleteLater();
        _body->hide();
    }
    _body = body;
    if (_body)
        _mainColumn->addWidget(_body, 1);
}

void MacShellScaffold::setActions(QWidget *actions)
{
    if (actions == _actions)
        return;
    if (_actions)
        _actions->deleteLater();
    // The pointer is switched before the title row is rebuilt, so the row takes the new widget, or
    // ends with the title when there is none.
    _actions = actions;
    placeSidebarAction();
}

void MacShellScaffold::setSidebarAction(QWidget *action)
{
    if (action == _sidebarAction)
        return;
    if (_sidebarAction)
        _sidebarAction->deleteLater();
    _sidebarAction = action;
    // The two calls share the work: layoutHeader() places the action while expanded,
    // placeSidebarAction() while collapsed.
    layoutHeader();
    placeSidebarAction();
}

void MacShellScaffold::setFooterBuilder(FooterBuilder builder)
{
    _footerBuilder = std::move(builder);
    rebuildFooter();
}

// Removes the old footer, then asks the builder for one that suits the current state. An empty
// builder or a null result leaves the slot empty, and resetting the pointer keeps it from naming a
// deleted widget.
void MacShellScaffold::rebuildFooter()
{
    if (_footer) {
        _footerSlot->removeWidget(_footer);
        _footer->deleteLater();
        _footer->hide();
        _footer = nullptr;
    }
    if (!_footerBuilder)
        return;
    _footer = _footerBuilder(_collapsed);
    if (_footer)
        _footerSlot->addWidget(_footer);
}

void MacShellScaffold::toggle()
{
    _collapsed = !_collapsed;
    _collapseButton->setIcon(_collapsed ? MacIcon::chevronRight : MacIcon::chevronLeft);
    _collapseButton->setToolTip(_collapsed ? QStringLiteral("展开侧栏") : QStringLiteral("收起侧栏"));
    _collapseButton->setAccessibleName(_collapseButton->toolTip());
    for (NavTile *tile : std::as_const(_tiles))
        tile->setCollapsed(_collapsed);
    // Collapsed, the margins leave 64 - 2 * 14 = 36 for a tile, equal to its collapsed height, so
    // it is square. Expanded they leave 232 - 2 * 12 = 208.
    _tilesColumn->setContentsMargins(_collapsed ? 14 : kSidebarPaddingX, 0, _collapsed ? 14 : kSidebarPaddingX, 8);
    _footerSlot->setContentsMargins(_collapsed ? 10 : kSidebarPaddingX, 8, _collapsed ? 10 : kSidebarPaddingX, 12);
    layoutHeader();
    placeSidebarAction();
    rebuildFooter();

    // Starting from the current width makes a toggle in mid-flight turn back smoothly: caught at
    // 150 while collapsing, the sidebar grows from 150 to 232.
    _widthAnimation->stop();
    _widthAnimation->setStartValue(sidebarWidth());
    _widthAnimation->setEndValue(_collapsed ? kCollapsedWidth : kExpandedWidth);
    _widthAnimation->start();
}

int MacShellScaffold::sidebarWidth() const
{
    return _sidebar->width();
}

void MacShellScaffold::setSidebarWidth(int width)
{
    // A fixed width keeps the row from stretching the sidebar; the main column takes up the
    // difference.
    _sidebar->setFixedWidth(width);
}

void MacShellScaffold::layoutHeader()
{
    // A widget accepts no second layout, so the old one must go first. Deleting it leaves the
    // widgets as children of the header. The collapsed form omits the sidebar action, so
    // placeSidebarAction() has to follow.
    delete _header->layout();
    if (_collapsed) {
        // The logo above the collapse button, both centred.
        auto *column = new QVBoxLayout(_header);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        _appTitle->hide();
        column->addWidget(_logo, 0, Qt::AlignHCenter);
        column->addWidget(_collapseButton, 0, Qt::AlignHCenter);
        return;
    }
    auto *row = new QHBoxLayout(_header);
    // Tight around the title, so that the whole product name fits the expanded width.
    row->setContentsMargins(kSidebarPaddingX, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_logo);
    row->addSpacing(4);
    _appTitle->show();
    row->addWidget(_appTitle, 1);
    if (_sidebarAction)
        row->addWidget(_sidebarAction);
    row->addWidget(_collapseButton);
}

// Rebuilds the title row from left to right: the sidebar action with its gap if collapsed, the
// title, then the actions. Clearing it first prevents double entries.
void MacShellScaffold::placeSidebarAction()
{
    clearLayout(_titleRow);
    if (_collapsed && _sidebarAction) {
        // Moving a widget to another parent hides it, which is why show() follows; the same holds
        // for the actions below.
        _sidebarAction->setParent(_titleBar);
        _titleRow->addWidget(_sidebarAction);
        _titleRow->addSpacing(4);
        _sidebarAction->show();
    } else if (_sidebarAction && _sidebarAction->parentWidget() != _header) {
        _sidebarAction->setParent(_header);
        layoutHeader();
        _sidebarAction->show();
    }
    _titleRow->addWidget(_title, 1);
    if (_actions) {
        _actions->setParent(_titleBar);
        _titleRow->addWidget(_actions);
        _actions->show();
    }
}

bool MacShellScaffold::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested first, so the list is not built for other events. A watched object
    // that is no widget casts to null and matches nothing. Returning true stops the double click
    // here.
    if (event->type() == QEvent::MouseButtonDblClick && zoomAreas().contains(qobject_cast<QWidget *>(watched))) {
        Q_EMIT zoomRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
