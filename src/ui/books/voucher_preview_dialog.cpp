/*
 * Lays out a read-only voucher card and shows it, or a short notice that the voucher is gone, in a
 * ModalSheet. Both coroutines build their content, give it to a sheet over the context and wait on
 * the sheet's latch, so an awaiting caller goes on only after the sheet has closed.
 */
#include "ui/books/voucher_preview_dialog.h"

#include "widgets/mac_button.h"
#include "widgets/modal_sheet.h"
#include "widgets/plain_label.h"
#include "widgets/voucher_entries_table.h"

#include <QFrame>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

// The sheet adds its own padding around the content; the card as a whole takes 80 %.
static constexpr int kVoucherPreviewCardPadding = 24;

VoucherPreviewDialog::VoucherPreviewDialog(const LocalVoucher &voucher, QSize windowSize, QWidget *parent)
    : QWidget(parent), _voucher(voucher), _close(new MacButton(QStringLiteral("关闭"), MacButtonStyle::secondary))
{
    setObjectName(QStringLiteral("voucherPreviewDialog"));
    // A window 1000 wide gives 800 - 48 = 752 of content, which the sheet's padding of 24 on each
    // side brings back to 800. The minimums of 320 and 240 win in small windows, where the card
    // may then take more than 80 %.
    setFixedSize(std::max(320, int(windowSize.width() * 0.8) - 2 * kVoucherPreviewCardPadding),
                 std::max(240, int(windowSize.height() * 0.8) - 2 * kVoucherPreviewCardPadding));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *heading = new QHBoxLayout;
    auto *title = new QLabel(voucher.voucherWord + u'-' + QString::number(voucher.voucherNo));
    title->setObjectName(QStringLiteral("booksPreviewTitle"));
    heading->addWidget(title, 1);
    heading->addWidget(_close);
    column->addLayout(heading);

    auto *meta = new QLabel(metaText());
    meta->setObjectName(QStringLiteral("booksPreviewMeta"));
    column->addWidget(meta);
    auto *summary = new QLabel(voucher.resume);
    summary->setObjectName(QStringLiteral("booksPreviewSummary"));
    summary->setWordWrap(true);
    column->addWidget(summary);

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("booksPreviewBox"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new VoucherEntriesTable(voucher.entries, true));
    scroll->viewport()->setAutoFillBackground(false); // the box's surface shows below the lines
    boxLayout->addWidget(scroll);
    column->addWidget(box, 1);
}

QString VoucherPreviewDialog::metaText() const
{
    // Only an audit status of 1 reads as audited; every other value shows 未审核.
    return QStringLiteral("日期 ") + _voucher.date + QStringLiteral(" · 期间 ") + _voucher.period + QStringLiteral(" · ")
        + (_voucher.auditStatus == 1 ? QStringLiteral("已审核") : QStringLiteral("未审核"));
}

// Without a context the call ends at once and shows nothing. The dialog keeps its own copy of the
// voucher, so it does not depend on this coroutine's parameter.
QCoro::Task<> VoucherPreviewDialog::open(QWidget *context, LocalVoucher voucher)
{
    if (!context)
        co_return;
    auto *dialog = new VoucherPreviewDialog(voucher, context->window()->size());
    auto *sheet = new ModalSheet(context, dialog, false);
    // The press handler holds a QPointer, which turns null when the sheet is destroyed, so a press
    // that comes late does nothing.
    QPointer<ModalSheet> guard(sheet);
    dialog->closeButton()->setOnPressed([guard] {
        if (guard)
            guard->dismiss();
    });
    // Nothing after the wait touches the dialog or the sheet, since neither can be relied on to
    // exist once the sheet has closed.
    AsyncLatch closed = sheet->whenClosed();
    co_await closed;
}

QCoro::Task<> showVoucherMissingNotice(QWidget *context)
{
    if (!context)
        co_return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("voucherMissingNotice"));
    content->setFixedWidth(360);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(wrappedLabel(QStringLiteral("凭证"), "dialogTitle", content));
    column->addWidget(wrappedLabel(QStringLiteral("凭证不存在或已删除"), "dialogBody", content));
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *close = new MacButton(QStringLiteral("关闭"), MacButtonStyle::primary, content);
    actions->addWidget(close);
    column->addLayout(actions);
    auto *sheet = new ModalSheet(context, content, true);
    QPointer<ModalSheet> guard(sheet);
    // Guarded in the same way as the close button of the voucher preview.
    close->setOnPressed([guard] {
        if (guard)
            guard->dismiss();
    });
    AsyncLatch closed = sheet->whenClosed();
    co_await closed;
}
