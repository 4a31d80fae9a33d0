/*
 * Builds the voucher form, keeps its entry rows in step with the widgets and yields a checked
 * draft. The rows live in _lines, where Line::side holds the chosen side and the text fields hold
 * the rest; draft gathers both. Saving runs submit, which checks a draft and either shows the
 * refusal as a toast or stores the draft and closes. openVoucherEditor wraps this for callers: it
 * opens the dialog, waits for it to close and returns the stored draft, if there is one.
 */
#include "ui/vouchers/voucher_editor_dialog.h"

#include "local/local_ledger.h"
#include "ui/vouchers/choice_chip.h"
#include "ui/vouchers/voucher_texts.h"
#include "util/period_util.h"
#include "util/user_error.h"
#include "widgets/dialog_outcome.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/sheet_scroll_area.h"
#include "widgets/top_toast.h"
#include "widgets/year_month_period_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

VoucherEditorDialog::VoucherEditorDialog(const std::optional<LocalVoucher> &existing, const QString &defaultPeriod,
                                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("voucherEditorDialog"));
    setModal(true);
    _title = existing ? QStringLiteral("修改凭证 ") + voucher_texts::voucherName(*existing)
                      : QStringLiteral("手工录入凭证");
    setWindowTitle(_title);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 20, 0, 16);
    outer->setSpacing(12);
    auto *heading = new QLabel(_title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setContentsMargins(24, 0, 24, 0);
    outer->addWidget(heading);

    auto *body = new QWidget;
    // The content width of 520 plus the two side margins of 24 gives 568, so the fields keep the
    // full 520.
    body->setFixedWidth(kContentWidth + 48);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(12);

    auto *dateRow = new QHBoxLayout;
    _date = new MacTextField(body);
    _date->setLabel(QStringLiteral("业务年月"));
    _date->setHint(QStringLiteral("YYYY-MM（入库为属期末日）"));
    _calendar = new MacIconButton(MacIcon::calendar, 18, QStringLiteral("选择年月"), body);
    connect(_calendar, &QAbstractButton::clicked, this, [this] { pickMonth(); });
    dateRow->addWidget(_date, 1);
    dateRow->addWidget(_calendar, 0, Qt::AlignBottom);
    column->addLayout(dateRow);

    _resume = new MacTextField(body);
    _resume->setLabel(QStringLiteral("摘要"));
    column->addWidget(_resume);

    _linesColumn = new QVBoxLayout;
    _linesColumn->setSpacing(14);
    column->addLayout(_linesColumn);

    _addLine = new MacButton(QStringLiteral("＋ 增加分录行"), MacButtonStyle::plain, body);
    _addLine->setOnPressed([this] { addLine(); });
    column->addWidget(_addLine, 0, Qt::AlignLeft);
    column->addStretch();
    // The content column scrolls when the window is too short for it.
    outer->addWidget(new SheetScrollArea(body, this), 1);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(24, 0, 24, 0);
    actions->setSpacing(10);
    actions->addStretch();
    _cancel = new MacButton(QStringLiteral("取消"), MacButtonStyle::secondary, this);
    _cancel->setOnPressed([this] { reject(); });
    _save = new MacButton(QStringLiteral("保存"), MacButtonStyle::primary, this);
    _save->setOnPressed([this] { submit(); });
    for (MacButton *button : {_cancel, _save}) {
        button->setFixedButtonHeight(36);
        actions->addWidget(button);
    }
    outer->addLayout(actions);

    // Starting values come from the voucher once; later changes of the screen do not reach here.
    const bool hasDate = existing && !existing->date.isEmpty();
    _date->setText(hasDate ? existing->date : voucher_dates::defaultDateForPeriod(defaultPeriod));
    _resume->setText(existing ? existing->resume : QString());
    // A voucher without entries gets the same two starting lines as a new one. They name an
    // account but carry no amount, so draft keeps them and readAmounts refuses them until amounts
    // are typed or the lines are replaced.
    if (existing && !existing->entries.empty()) {
        // A side other than 0 is taken as credit, since the chips stand for just 0 and 1.
        for (const LocalVoucherEntry &entry : existing->entries)
            appendLine(entry.classId, entry.className, entry.amount, entry.classSide == 0 ? 0 : 1);
    } else {
        appendLine(QStringLiteral("1001"), QStringLiteral("库存现金"), QString(), 0);
        appendLine(QStringLiteral("1002"), QStringLiteral("银行存款"), QString(), 1);
    }
    renumber();
}

// Builds one row of widgets, wires its buttons and adds it at the end. The caption stays empty
// until the caller runs renumber, which the constructor does once after its last line.
void VoucherEditorDialog::appendLine(const QString &classId, const QString &className, const QString &amount, int side)
{
    Line line;
    line.row = new QWidget(this);
    auto *rowColumn = new QVBoxLayout(line.row);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    line.caption = new QLabel(line.row);
    line.caption->setObjectName(QStringLiteral("voucherLineCaption"));
    line.debit = new ChoiceChip(QStringLiteral("借"), line.row);
    line.credit = new ChoiceChip(QStringLiteral("贷"), line.row);
    line.remove = new MacIconButton(MacIcon::xmark, 14, QStringLiteral("删除行"), line.row);
    head->addWidget(line.caption);
    head->addSpacing(6);
    head->addWidget(line.debit);
    head->addWidget(line.credit);
    head->addStretch();
    head->addWidget(line.remove);
    rowColumn->addLayout(head);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(8);
    line.classId = new MacTextField(line.row);
    line.classId->setLabel(QStringLiteral("科目编码"));
    line.className = new MacTextField(line.row);
    line.className->setLabel(QStringLiteral("科目名称"));
    line.amount = new MacTextField(line.row);
    line.amount->setLabel(QStringLiteral("金额"));
    line.classId->setText(classId);
    line.className->setText(className);
    line.amount->setText(amount);
    fields->addWidget(line.classId, 3);
    fields->addWidget(line.className, 4);
    fields->addWidget(line.amount, 3);
    rowColumn->addLayout(fields);

    // Buttons find their line by its row widget, as lines above may go.
    QWidget *row = line.row;
    // Looked up at press time: when the first of three lines is removed, the last moves from index
    // 2 to 1. A row no longer in _lines gives -1, which setSide and removeLine ignore.
    auto indexOf = [this, row] {
        for (std::size_t i = 0; i < _lines.size(); ++i) {
            if (_lines[i].row == row)
                return int(i);
        }
        return -1;
    };
    connect(line.debit, &QAbstractButton::clicked, this, [this, indexOf] { setSide(indexOf(), 0); });
    connect(line.credit, &QAbstractButton::clicked, this, [this, indexOf] { setSide(indexOf(), 1); });
    connect(line.remove, &QAbstractButton::clicked, this, [this, indexOf] { removeLine(indexOf()); });

    line.side = side;
    // Added before setSide is called, which would ignore an index past the end of _lines.
    _lines.push_back(line);
    _linesColumn->addWidget(line.row);
    // The row was made with the dialog as parent and the layout moves it into the scrolled body; a
    // change of parent hides a widget, so the show comes afterwards.
    line.row->show();
    setSide(int(_lines.size()) - 1, side);
}

void VoucherEditorDialog::addLine()
{
    // From the two starting lines on the sides alternate: 借 for the third, 贷 for the fourth...
    const int side = _lines.size() % 2 == 1 ? 1 : 0;
    appendLine(QString(), QString(), QString(), side);
    renumber();
}

void VoucherEditorDialog::removeLine(int index)
{
    // The form keeps at least two lines; renumber also hides the remove buttons once two are left.
    if (_lines.size() <= 2 || index < 0 || index >= int(_lines.size()))
        return;
    // The row holds the button being pressed: it goes once the press is over.
    QWidget *row = _lines[std::size_t(index)].row;
    row->hide();
    _linesColumn->removeWidget(row);
    row->deleteLater();
    // A Line holds plain pointers, so erasing it deletes no widget; the deleteLater above takes
    // care of the row and its children.
    _lines.erase(_lines.begin() + index);
    renumber();
}

void VoucherEditorDialog::setSide(int index, int side)
{
    if (index < 0 || index >= int(_lines.size()))
        return;
    Line &line = _lines[std::size_t(index)];
    // This is the value draft reads; the chips mirror it, so pressing the chosen chip again leaves
    // it chosen.
    line.side = side;
    line.debit->setChosen(side == 0);
    line.credit->setChosen(side == 1);
}

void VoucherEditorDialog::renumber()
{
    for (std::size_t i = 0; i < _lines.size(); ++i) {
        _lines[i].caption->setText(QStringLiteral("分录 ") + QString::number(i + 1));
        // Set on all rows, because going from three lines to two must also hide the buttons of the
        // rows that remain, and a third line brings them back.
        _lines[i].remove->setVisible(_lines.size() > 2);
    }
}

VoucherDraft VoucherEditorDialog::draft() const
{
    VoucherDraft draft;
    for (const Line &line : _lines) {
        EntryDraft entry{line.classId->text().trimmed(), line.className->text().trimmed(), line.side,
                         line.amount->text().trimmed()};
        // The side does not count: a row without account and amount is left out whichever chip is
        // chosen. A row with just an account stays in and is judged by readAmounts.
        if (entry.classId.isEmpty() && entry.className.isEmpty() && entry.amount.isEmpty())
            continue;
        draft.lines.push_back(entry);
    }
    draft.date = voucher_dates::normalizeVoucherDate(_date->text());
    draft.resume = _resume->text().trimmed();
    return draft;
}

void VoucherEditorDialog::submit()
{
    // The ledger's own line and balance rules, read with the books' amount reader, are checked here
    // too, so a refused voucher keeps what was typed instead of closing the dialog.
    VoucherDraft typed = draft();
    // The draft is a copy, so readAmounts rewrites its amounts while the fields keep the typed
    // text. It comes before the balance check, which then gets 1200.00 for a typed 1,200.00.
    try {
        if (const std::optional<QString> refusal = typed.readAmounts())
            throw UserError(*refusal);
        LocalLedger::assertBalanced(typed.toEntries(QString()));
    } catch (const UserError &error) {
        showTopToast(this, error.message());
        return;
    }
    // Stored before accept, because the close lets the callback in openEditor read submitted.
    _result = std::move(typed);
    accept();
}

QCoro::Task<> VoucherEditorDialog::pickMonth()
{
    QPointer<VoucherEditorDialog> self(this);
    auto picker = showYearMonthPeriodPicker(this, QStringLiteral("选择业务年月"), _date->text());
    const std::optional<QString> chosen = co_await picker;
    // The dialog may be gone by the time the picker closes, so the guard is tested before a member
    // is touched. A cancelled picker leaves the date as it was.
    if (!self || !chosen)
        co_return;
    // Picking February 2024 puts that month's last day, the 29th, in the field.
    self->_date->setText(PeriodUtil::periodEndDate(*chosen));
}

namespace {

// Kept out of the coroutine so no lambda lives in its frame.
std::shared_ptr<DialogOutcome<VoucherDraft>> openEditor(QWidget *context, const std::optional<LocalVoucher> &existing,
                                                        const QString &defaultPeriod)
{
    auto *dialog = new VoucherEditorDialog(existing, defaultPeriod, context ? context->window() : nullptr);
    // The result code is ignored: submitted holds a draft after an accepted 保存 and is empty after
    // a cancel.
    return openDialogForOutcome<VoucherDraft>(dialog, [dialog](int) { return dialog->submitted(); });
}

} // namespace

// The voucher and the period are taken by value, so they live in the coroutine's own frame and do
// not depend on the caller's variables during the wait.
QCoro::Task<std::optional<VoucherDraft>> openVoucherEditor(QWidget *context, std::optional<LocalVoucher> existing,
                                                           QString defaultPeriod)
{
    std::shared_ptr<DialogOutcome<VoucherDraft>> outcome = openEditor(context, existing, defaultPeriod);
    co_await outcome->closed;
    // Read from the shared outcome rather than the dialog, which need not exist any longer.
    co_return outcome->value;
}
