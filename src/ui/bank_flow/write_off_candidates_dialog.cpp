/*
 * Builds the sheet that asks which open item an outgoing flow settles and suspends the coroutine
 * until that sheet closes. The candidate rows and the cancel button report through two shared
 * slots: one holds the choice, the other a guarded pointer to the sheet. A press on a row fills
 * the first and dismisses through the second, while cancel only dismisses. Whatever the choice
 * slot holds once the sheet has closed is the result.
 */
#include "ui/bank_flow/write_off_candidates_dialog.h"

#include "util/amount.h"
#include "widgets/mac_button.h"
#include "widgets/modal_sheet.h"
#include "widgets/plain_label.h"
#include "widgets/record_list.h"
#include "widgets/record_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kCandidatesWidth = 440;
constexpr int kCandidatesListMaxHeight = 320;

} // namespace

QCoro::Task<std::optional<OpenItem>> showWriteOffCandidates(QWidget *context, BankFlowItem flow,
                                                            std::vector<OpenItemMatchCandidate> candidates)
{
    if (!context)
        co_return std::nullopt;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("writeOffCandidates"));
    content->setFixedWidth(kCandidatesWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(wrappedLabel(QStringLiteral("核销流水 ") + twoDecimalText(flow.amount), "dialogTitle", content));
    // A summary of nothing but spaces counts as empty and shows the dash; any other is shown
    // untrimmed.
    const QString resume = flow.resume.trimmed().isEmpty() ? QStringLiteral("—") : flow.resume;
    column->addWidget(wrappedLabel(QStringLiteral("摘要：") + resume, "dialogBody", content));

    // The row handlers share ownership of this slot, so it does not depend on the coroutine's
    // frame alone. It stays empty unless a row is pressed.
    auto chosen = std::make_shared<std::optional<OpenItem>>();
    auto guard = std::make_shared<QPointer<ModalSheet>>(); // set once the content is complete
    auto *list = new RecordList(content);
    list->setLoading(false);
    std::vector<QWidget *> rows;
    for (const OpenItemMatchCandidate &candidate : candidates) {
        const OpenItem &item = candidate.item;
        auto *row = new RecordRow(item.typeLabel() + QStringLiteral("  余额 ") + twoDecimalText(item.remaining),
                                  item.period + QStringLiteral(" · ") + item.className);
        row->addSubtitleLine(candidate.reason);
        row->setObjectName(QStringLiteral("writeOffCandidate"));
        row->addTrailingWidget(plainLabel(QString::number(candidate.score), "recordAmount"));
        // The choice is stored before the dismissal, because closing is what lets the waiting
        // coroutine go on and read it.
        row->setOnPressed([chosen, guard, item] {
            *chosen = item;
            if (*guard)
                (*guard)->dismiss();
        });
        rows.push_back(row);
    }
    int rowsHeight = 16; // the card's margins and border
    // Each row adds its height hint and one pixel: three rows of 60 give 16 + 3 * 61 = 199, while
    // five give 321 and are capped at 320.
    for (QWidget *row : rows)
        rowsHeight += row->sizeHint().height() + 1;
    list->setRows(rows);
    list->setFixedHeight(std::min(kCandidatesListMaxHeight, rowsHeight));
    column->addWidget(list);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 6, 0, 0);
    actions->addStretch(1);
    auto *cancel = new MacButton(QStringLiteral("取消"), MacButtonStyle::secondary, content);
    actions->addWidget(cancel);
    column->addLayout(actions);

    auto *sheet = new ModalSheet(context, content, true);
    *guard = sheet;
    cancel->setOnPressed([guard] {
        if (*guard)
            (*guard)->dismiss();
    });
    // From here on only the latch and the choice are used, so nothing touches the widgets after
    // the sheet has closed.
    AsyncLatch closed = sheet->whenClosed();
    co_await closed;
    co_return *chosen;
}
