/*
 * Builds a modal sheet of check boxes and suspends the calling coroutine until the sheet has
 * closed. The ticks, the button label and the result share one heap-held `ReopenSelection`: a
 * toggle edits its list and rewires the confirm button, and pressing that button copies the list
 * into the result and dismisses the sheet. Cancel dismisses without writing a result, so the
 * coroutine returns what was confirmed, or nothing.
 */
#include "ui/close/reopen_months_dialog.h"

#include "util/local_timestamp.h"
#include "widgets/mac_button.h"
#include "widgets/mac_check_box.h"
#include "widgets/modal_sheet.h"
#include "widgets/plain_label.h"
#include "widgets/sheet_scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int kReopenDialogWidth = 360;
constexpr int kReopenListMaxHeight = 320;

// `periods` follows the ticks while the sheet is open. `confirmed` stays unset until the confirm
// button is pressed, which is how a choice is told apart from a dismissal.
struct ReopenSelection {
    QStringList periods;
    std::optional<QStringList> confirmed;
};

QString reopenConfirmLabel(const QStringList &periods)
{
    return QStringLiteral("反结账 ") + QString::number(periods.size()) + QStringLiteral(" 个月");
}

// One month: a check box titled with the period, "结账于 …" (to the minute) under it when known.
QWidget *reopenMonthRow(const PeriodCloseInfo &info, bool ticked, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(2);
    auto *box = new MacCheckBox(info.period, row);
    box->setObjectName(QStringLiteral("reopenMonthBox"));
    QFont font = box->font();
    font.setWeight(QFont::DemiBold);
    box->setFont(font);
    // Set before the dialog connects `toggled`, so the initial tick does not run the selection
    // handler; the selection starts from `preselected` instead.
    box->setChecked(ticked);
    column->addWidget(box);
    if (!info.closedAt.isEmpty()) {
        QLabel *closedAt = plainLabel(QStringLiteral("结账于 ") + localTimestampToMinute(info.closedAt), "dialogBody", row);
        // Indents the line by the box and its gap, so it starts under the period text and not
        // under the box.
        closedAt->setContentsMargins(MacCheckBox::kBoxSize + MacCheckBox::kGap, 0, 0, 0);
        column->addWidget(closedAt);
    }
    return row;
}

} // namespace

QCoro::Task<std::optional<QStringList>> showReopenMonthsDialog(QWidget *context, std::vector<PeriodCloseInfo> candidates,
                                                               QStringList preselected)
{
    if (!context)
        co_return std::nullopt;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("reopenMonthsDialog"));
    content->setFixedWidth(kReopenDialogWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(wrappedLabel(QStringLiteral("月度反结账"), "dialogTitle", content));
    column->addWidget(wrappedLabel(QStringLiteral("可多选；将按从新到旧依次反结账，并作废对应结转/折旧凭证。"), "dialogBody", content));

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    auto selection = std::make_shared<ReopenSelection>();
    selection->periods = preselected;
    std::sort(candidates.begin(), candidates.end(),
              [](const PeriodCloseInfo &a, const PeriodCloseInfo &b) { return a.period > b.period; });
    auto *cancel = new MacButton(QStringLiteral("取消"), MacButtonStyle::secondary, content);
    auto *confirm = new MacButton(reopenConfirmLabel(selection->periods), MacButtonStyle::primary, content);
    // The button handlers are created before the sheet exists, so they share the pointer through
    // the heap. A plain QPointer would be captured by copy while still null and would never see
    // the sheet.
    auto guard = std::make_shared<QPointer<ModalSheet>>(); // set once the content is complete
    auto refreshConfirm = [selection, confirm, guard] {
        confirm->setText(reopenConfirmLabel(selection->periods));
        if (selection->periods.isEmpty()) {
            confirm->setOnPressed(nullptr);
            return;
        }
        confirm->setOnPressed([selection, guard] {
            // Copied before the dismissal, because the coroutine waiting for the sheet reads
            // `confirmed` once it has closed.
            selection->confirmed = selection->periods;
            if (*guard)
                (*guard)->dismiss();
        });
    };
    for (const PeriodCloseInfo &info : candidates) {
        QWidget *row = reopenMonthRow(info, selection->periods.contains(info.period), list);
        auto *box = row->findChild<MacCheckBox *>();
        const QString period = info.period;
        QObject::connect(box, &QAbstractButton::toggled, box, [selection, period, refreshConfirm](bool ticked) {
            // Removing first keeps a period in the list at most once. Unticking one of three
            // months leaves two, and the button then reads "反结账 2 个月".
            selection->periods.removeAll(period);
            if (ticked)
                selection->periods.append(period);
            refreshConfirm();
        });
        rows->addWidget(row);
    }
    rows->addStretch(1);
    auto *scroll = new SheetScrollArea(list, content);
    list->adjustSize();
    // A short list gets just the height it needs and a long one scrolls: a hint of 200 gives 200,
    // a hint of 500 gives 320.
    scroll->setFixedHeight(std::min(kReopenListMaxHeight, list->sizeHint().height()));
    column->addWidget(scroll);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 8, 0, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);
    auto *sheet = new ModalSheet(context, content, true);
    *guard = sheet;
    cancel->setOnPressed([guard] {
        if (*guard)
            (*guard)->dismiss();
    });
    // No toggle has run yet, so the handler for the initial ticks is installed here.
    refreshConfirm();

    AsyncLatch closed = sheet->whenClosed();
    co_await closed;
    co_return selection->confirmed;
}
