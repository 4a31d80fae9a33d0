/*
 * Lays out one voucher as a column of widgets and turns its button presses into signals. The
 * constructor does the whole build from the voucher, the log and two flags; there is no update
 * path, so a changed voucher needs a new pane. Small helpers choose the state and hint texts,
 * while buildButtons, buildAttachment and buildLogs supply the larger parts. A button member is
 * set as its button is built, so a null member means that the voucher's situation has no such
 * button.
 */
#include "ui/vouchers/voucher_detail_pane.h"

#include "ui/vouchers/voucher_texts.h"
#include "widgets/app_theme.h"
#include "widgets/elided_lines_label.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icons.h"
#include "widgets/plain_label.h"
#include "widgets/voucher_entries_table.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The text can be selected with the mouse, so a number, a path or a log line can be copied from
// the pane.
QLabel *textLabel(const QString &text, const char *objectName, QWidget *parent)
{
    QLabel *label = wrappedLabel(text, objectName, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Date and period come first in both tabs; the rest tells when the voucher was deleted or whether
// it is audited. Status 1 alone reads as 已审核 and other values as 未审核, the same test that hintFor
// and buildButtons use.
QString stateLine(const LocalVoucher &voucher, bool inTrash)
{
    const QString head = QStringLiteral("日期 ") + voucher.date + QStringLiteral(" · 期间 ") + voucher.period;
    if (inTrash)
        return head + QStringLiteral(" · 删除于 ") + voucher_texts::timeLabel(voucher.deletedAt);
    return head + QStringLiteral(" · ") + (voucher.auditStatus == 1 ? QStringLiteral("已审核") : QStringLiteral("未审核"));
}

// The order of the tests decides which reason is shown when several hold: the recycle bin comes
// before a closed period, and that before the audit. An audited voucher of a closed month thus
// shows the 已结账 text.
QString hintFor(const LocalVoucher &voucher, bool inTrash, bool periodClosed)
{
    if (inTrash)
        return QStringLiteral("回收站凭证：可恢复，或彻底删除（不可恢复）");
    // The ledger's own words: reversing the audit would not help here.
    if (periodClosed)
        return QStringLiteral("期间 ") + voucher.period + QStringLiteral(" 已结账，不可增改凭证");
    if (voucher.auditStatus == 1)
        return QStringLiteral("已审核凭证不可直接修改，请先反审核");
    // Nothing stands in the way of a change; the constructor adds no hint label for an empty text.
    return {};
}

} // namespace

VoucherDetailPane::VoucherDetailPane(const LocalVoucher &voucher, const std::vector<AuditLogItem> &logs, bool inTrash,
                                     QWidget *parent, bool periodClosed)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("voucherDetailPane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kSideMargins / 2, 16, kSideMargins / 2, 0);
    column->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(textLabel(voucher_texts::voucherName(voucher), "voucherDetailTitle", this));
    titleRow->addStretch();
    buildButtons(titleRow, voucher, inTrash, periodClosed);
    column->addLayout(titleRow);

    if (const QString hint = hintFor(voucher, inTrash, periodClosed); !hint.isEmpty())
        column->addWidget(textLabel(hint, "voucherDetailHint", this));
    column->addWidget(textLabel(stateLine(voucher, inTrash), "voucherDetailHint", this));
    if (!voucher.postingId.isEmpty())
        column->addWidget(textLabel(QStringLiteral("来源分录任务 ") + voucher.postingId, "voucherDetailLine", this));
    column->addWidget(buildAttachment(voucher));

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    column->addWidget(textLabel(QStringLiteral("摘要"), "voucherDetailCaption", this));
    // A summary of blanks counts as none and shows the placeholder.
    const QString resume = voucher.resume.trimmed();
    column->addWidget(textLabel(resume.isEmpty() ? QStringLiteral("（无摘要）") : resume, "voucherDetailLine", this));

    // The lines and the log fill the rest and scroll; the table keeps its minimum width.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("voucherDetailScroll"));
    // The body follows the width of the scroll area; without this it would stay at its own
    // preferred size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("voucherDetailBody"));
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 4, 0, 16);
    bodyColumn->setSpacing(10);
    _table = new VoucherEntriesTable(voucher.entries, false, body);
    bodyColumn->addWidget(_table);
    bodyColumn->addWidget(textLabel(QStringLiteral("审计日志"), "voucherDetailCaption", body));
    bodyColumn->addWidget(buildLogs(logs));
    bodyColumn->addStretch();
    // Set once the body has its layout, as QScrollArea requires; the area then owns the body.
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

// Fills one of two sets: two buttons in the recycle bin, five for a live voucher. The members of
// the other set stay null.
void VoucherDetailPane::buildButtons(QHBoxLayout *row, const LocalVoucher &voucher, bool inTrash, bool periodClosed)
{
    if (inTrash) {
        _restore = addButton(row, QStringLiteral("恢复"), MacButtonStyle::secondary, true,
                             &VoucherDetailPane::restoreRequested);
        _purge = addButton(row, QStringLiteral("彻底删除"), MacButtonStyle::surface, true,
                           &VoucherDetailPane::purgeRequested);
        return;
    }
    const bool audited = voucher.auditStatus == 1;
    // 修改 and 删除 need both an unaudited voucher and an open month. With status 1 in an open month
    // they are off while 反审核 can still be pressed; once the status has changed, a newly built pane
    // has them on.
    const bool changeable = !audited && !periodClosed;
    _print = addButton(row, QStringLiteral("打印"), MacButtonStyle::surface, true, &VoucherDetailPane::printRequested);
    _export = addButton(row, QStringLiteral("导出PDF"), MacButtonStyle::surface, true,
                        &VoucherDetailPane::exportRequested);
    _edit = addButton(row, QStringLiteral("修改"), MacButtonStyle::surface, changeable, &VoucherDetailPane::editRequested);
    _audit = addButton(row, audited ? QStringLiteral("反审核") : QStringLiteral("审核"), MacButtonStyle::secondary, true,
                       &VoucherDetailPane::auditRequested);
    _delete = addButton(row, QStringLiteral("删除"), MacButtonStyle::surface, changeable,
                        &VoucherDetailPane::trashRequested);
}

// Takes the signal as a member pointer, so one helper serves both button sets. The handler emits
// that signal on this pane; a button that is not enabled gets no handler, so pressing it emits
// nothing.
MacButton *VoucherDetailPane::addButton(QHBoxLayout *row, const QString &label, MacButtonStyle style, bool enabled,
                                        void (VoucherDetailPane::*signal)())
{
    auto *button = new MacButton(label, style, this);
    button->setFixedButtonHeight(32);
    if (enabled)
        button->setOnPressed([this, signal] { Q_EMIT(this->*signal)(); });
    row->addWidget(button);
    return button;
}

QWidget *VoucherDetailPane::buildAttachment(const LocalVoucher &voucher)
{
    // A path of blanks counts as no attachment: the hint label is returned and _openAttachment
    // stays null.
    if (voucher.attachmentPath.trimmed().isEmpty())
        return textLabel(QStringLiteral("暂无原始附件（智能分录生成的凭证会自动归档）"), "voucherDetailHint", this);
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("voucherAttachmentBox"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *icon = new QLabel(box);
    // The tertiary grey is the same in both looks, so the icon needs no redraw on a theme change.
    icon->setPixmap(mac_icons::pixmap(MacIcon::paperclip, 18, MacColors::of(this).textTertiary, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // An attachment with a path but no name still counts as archived, so the name falls back to
    // 已归档.
    const QString name = voucher.attachmentName.isEmpty() ? QStringLiteral("已归档") : voucher.attachmentName;
    texts->addWidget(textLabel(QStringLiteral("原始凭证：") + name, "voucherDetailLine", box));
    auto *path = new ElidedLinesLabel(voucher.attachmentPath, 2, box);
    path->setObjectName(QStringLiteral("voucherDetailHint"));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(path);
    row->addLayout(texts, 1);
    _openAttachment = new MacButton(QStringLiteral("打开对照"), MacButtonStyle::secondary, box);
    _openAttachment->setFixedButtonHeight(30);
    // The signal carries no path; the receiver has to know which voucher the pane shows.
    _openAttachment->setOnPressed([this] { Q_EMIT openAttachmentRequested(); });
    row->addWidget(_openAttachment, 0, Qt::AlignVCenter);
    return box;
}

// Shows the entries in the order given, without sorting them; an empty log gives a single
// placeholder line.
QWidget *VoucherDetailPane::buildLogs(const std::vector<AuditLogItem> &logs)
{
    auto *list = new QWidget(this);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (logs.empty())
        column->addWidget(textLabel(QStringLiteral("暂无操作记录"), "voucherDetailHint", list));
    for (const AuditLogItem &log : logs) {
        const QString who = log.operatorName.isEmpty() ? QStringLiteral("本地用户") : log.operatorName;
        auto *entry = new QWidget(list);
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        lines->addWidget(textLabel(log.actionLabel() + QStringLiteral(" · ") + who, "voucherLogTitle", entry));
        lines->addWidget(textLabel(log.summary, "voucherDetailLine", entry));
        lines->addWidget(textLabel(voucher_texts::timeLabel(log.createdAt), "voucherDetailHint", entry));
        column->addWidget(entry);
    }
    return list;
}
