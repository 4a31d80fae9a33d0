/*
 * Shows one receipt as a row with an icon, two lines of text and a menu button, and passes clicks
 * on to the callbacks it was given. The texts are made in the constructor from the receipt, of
 * which the tile keeps its own copy. A left click on the row and the first menu entry run the same
 * callback.
 */
#include "ui/receipts/receipt_tile.h"

#include "util/local_timestamp.h"
#include "widgets/app_theme.h"
#include "widgets/elided_label.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

ReceiptTile::ReceiptTile(const LocalBankReceipt &receipt, Actions actions, QWidget *parent)
    : QWidget(parent), _receipt(receipt), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("receiptTile"));
    setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(18, 10, 12, 10);
    line->setSpacing(12);

    auto *icon = new QLabel(this);
    icon->setPixmap(mac_icons::pixmap(MacIcon::document, 22, MacColors::of(this).textSecondary, devicePixelRatioF()));
    line->addWidget(icon, 0, Qt::AlignVCenter);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    _title = new ElidedLabel(receipt.displayName(), 14, QFont::DemiBold, this);
    _subtitle = new ElidedLabel(subtitle(receipt), 12, QFont::Normal, this);
    _subtitle->setTone(ElidedLabel::Tone::secondary);
    text->addWidget(_title);
    text->addWidget(_subtitle);
    line->addLayout(text, 1);

    _menu = new QMenu(this);
    // The entries point into the member _actions, not into the parameter, which has been moved
    // from. The pointers hold as long as the tile does, because the member is part of it.
    const std::pair<QString, std::function<void()> *> entries[] = {
        {QStringLiteral("打开"), &_actions.open},
        {QStringLiteral("在文件夹中显示"), &_actions.reveal},
        {QStringLiteral("备注 / 调整期间"), &_actions.edit},
        {QStringLiteral("删除"), &_actions.remove},
    };
    for (const auto &entry : entries) {
        std::function<void()> *action = entry.second;
        connect(_menu->addAction(entry.first), &QAction::triggered, this, [action] {
            // Calling an empty std::function throws, so an entry without a callback does nothing.
            if (*action)
                (*action)();
        });
    }
    _menuButton = new MacIconButton(MacIcon::chevronDown, 16, QStringLiteral("更多操作"), this);
    // The menu takes a global position; this one is the button's lower left corner, so it drops
    // down from there.
    connect(_menuButton, &QAbstractButton::clicked, this,
            [this] { _menu->popup(_menuButton->mapToGlobal(QPoint(0, _menuButton->height()))); });
    line->addWidget(_menuButton, 0, Qt::AlignVCenter);
}

QString ReceiptTile::subtitle(const LocalBankReceipt &receipt)
{
    QString text = QStringLiteral("期间 ") + receipt.period;
    // With period "2025-03", file "a.pdf" and remark "rent" the text is "期间 2025-03 · rent · 归档于
    // …". An empty remark, or one equal to "a.pdf", leaves out the middle part.
    if (!receipt.resume.isEmpty() && receipt.resume != receipt.fileName)
        text += QStringLiteral(" · ") + receipt.resume;
    return text + QStringLiteral(" · 归档于 ") + archivedTime(receipt.createdAt);
}

QString ReceiptTile::archivedTime(const QString &createdAt)
{
    return localTimestampToMinute(createdAt);
}

QString ReceiptTile::titleText() const
{
    return _title->text();
}

QString ReceiptTile::subtitleText() const
{
    return _subtitle->text();
}

void ReceiptTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), MacColors::of(this).surface);
}

void ReceiptTile::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // taking the press makes the release come here
}

void ReceiptTile::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // After a press Qt sends the release here even when the pointer has left the tile. Testing the
    // position lets the user cancel by dragging off before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _actions.open)
        _actions.open();
}
