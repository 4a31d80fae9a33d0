/*
 * Shows a modal form for one invoice and returns the edited values, or none if it was abandoned.
 * showInvoiceEditor() builds the widgets, opens the sheet and waits for it to close. Pressing "保存"
 * reads and checks the form, stores the result in an outcome shared with the waiting coroutine and
 * then dismisses the sheet; a failed check shows a toast and leaves the sheet open. Closing by
 * "取消" or Escape stores nothing.
 */
#include "ui/invoices/invoice_edit_dialog.h"

#include "ui/vouchers/choice_chip.h"
#include "util/amount.h"
#include "util/period_util.h"
#include "util/typed_amount.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/modal_sheet.h"
#include "widgets/sheet_scroll_area.h"
#include "widgets/top_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kInvoiceEditorWidth = 460;

// The text fields in their order on the form.
enum class InvoiceEditorField { number, code, date, period, counterpart, amount, taxAmount, remark };

// The editor's widgets, read when "保存" is pressed.
struct InvoiceEditorForm {
    // These pointers own nothing: the widgets belong to the content's tree, and copies of the form
    // are usable only while that tree lives.
    QWidget *content = nullptr;
    ChoiceChip *input = nullptr;
    ChoiceChip *output = nullptr;
    QList<MacTextField *> fields;
    MacButton *cancel = nullptr;
    MacButton *save = nullptr;

    // The enum value is the index into the list, so the order of the enum and of the specs in
    // buildInvoiceEditor() must match. Swapping two specs alone would silently read one field as
    // another.
    QString text(InvoiceEditorField field) const { return fields.at(int(field))->text(); }
};


// Takes the period already resolved by the caller, which may differ from an empty one in the
// invoice.
InvoiceEditorForm buildInvoiceEditor(const LocalInvoice &invoice, const QString &period)
{
    InvoiceEditorForm form;
    form.content = new QWidget;
    form.content->setObjectName(QStringLiteral("invoiceEditor"));
    form.content->setFixedWidth(kInvoiceEditorWidth);
    auto *column = new QVBoxLayout(form.content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("编辑发票"), form.content);
    title->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(title);

    auto *directions = new QHBoxLayout;
    directions->setSpacing(8);
    form.input = new ChoiceChip(QStringLiteral("进项"), form.content);
    form.output = new ChoiceChip(QStringLiteral("销项"), form.content);
    // -1 marks an input invoice and 1 an output invoice. Another value leaves both chips unchosen.
    form.input->setChosen(invoice.direction == -1);
    form.output->setChosen(invoice.direction == 1);
    ChoiceChip *input = form.input;
    ChoiceChip *output = form.output;
    // Both chips are set by hand, so one click leaves exactly one chosen, even when the chip
    // clicked was chosen already.
    QObject::connect(input, &QAbstractButton::clicked, input, [input, output] {
        input->setChosen(true);
        output->setChosen(false);
    });
    QObject::connect(output, &QAbstractButton::clicked, output, [input, output] {
        output->setChosen(true);
        input->setChosen(false);
    });
    directions->addWidget(input);
    directions->addWidget(output);
    directions->addStretch(1);
    column->addLayout(directions);

    // A missing date is proposed as the first of the month: period 2024-03 gives 2024-03-01.
    const QString date = invoice.invoiceDate.isEmpty() ? period + QStringLiteral("-01") : invoice.invoiceDate;
    // Listed in the order of InvoiceEditorField, because the loop below appends the fields in this
    // order and they are later looked up by position.
    const struct {
        QString label, hint, text;
    } specs[] = {
        {QStringLiteral("发票号码"), {}, invoice.invoiceNo},
        {QStringLiteral("发票代码（可选）"), {}, invoice.invoiceCode},
        {QStringLiteral("开票日期"), QStringLiteral("YYYY-MM-DD"), date},
        {QStringLiteral("所属期"), QStringLiteral("YYYY-MM"), period},
        {QStringLiteral("对方单位"), {}, invoice.counterpart},
        {QStringLiteral("不含税金额"), {}, twoDecimalText(invoice.amount)},
        {QStringLiteral("税额"), {}, twoDecimalText(invoice.taxAmount)},
        {QStringLiteral("备注"), {}, invoice.resume},
    };
    // The fields scroll between the title and the buttons when the window is short.
    auto *body = new QWidget;
    auto *fieldsColumn = new QVBoxLayout(body);
    fieldsColumn->setContentsMargins(0, 0, 0, 0);
    fieldsColumn->setSpacing(10);
    for (const auto &spec : specs) {
        auto *field = new MacTextField(body);
        field->setLabel(spec.label);
        field->setHint(spec.hint);
        field->setText(spec.text);
        fieldsColumn->addWidget(field);
        form.fields.append(field);
    }
    // The stretch gives spare height to the scrolling part, while the title and buttons keep
    // theirs.
    column->addWidget(new SheetScrollArea(body, form.content), 1);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 6, 0, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    form.cancel = new MacButton(QStringLiteral("取消"), MacButtonStyle::secondary, form.content);
    form.save = new MacButton(QStringLiteral("保存"), MacButtonStyle::primary, form.content);
    actions->addWidget(form.cancel);
    actions->addWidget(form.save);
    column->addLayout(actions);
    return form;
}

// The values of the form, or none after telling the user that an amount or the period does not read.
std::optional<InvoiceEditValues> readInvoiceEditor(const InvoiceEditorForm &form)
{
    // Both amounts are read before either is judged, and one toast covers both. The test asks
    // whether a number was read, not what it is, so 0 passes.
    const std::optional<double> amount = readTypedAmount(form.text(InvoiceEditorField::amount));
    const std::optional<double> taxAmount = readTypedAmount(form.text(InvoiceEditorField::taxAmount));
    if (!amount || !taxAmount) {
        showTopToast(form.content, QStringLiteral("金额格式不正确"));
        return std::nullopt;
    }
    // An empty period goes on for the ledger to ask for; any other text must be a month.
    const QString typedPeriod = form.text(InvoiceEditorField::period).trimmed();
    // An empty result for non-empty text means it could not be read as a month. The normalised
    // form is what gets returned, not the text as typed.
    const QString period = PeriodUtil::normalize(typedPeriod);
    if (!typedPeriod.isEmpty() && period.isEmpty()) {
        showTopToast(form.content, QStringLiteral("期间格式应为 YYYY-MM"));
        return std::nullopt;
    }
    InvoiceEditValues values;
    // Only the input chip is asked, so a form with neither chip chosen gives 1.
    values.direction = form.input->isChosen() ? -1 : 1;
    // The number, code, date, counterpart and remark are passed on as typed, without trimming or
    // checks here.
    values.invoiceNo = form.text(InvoiceEditorField::number);
    values.invoiceCode = form.text(InvoiceEditorField::code);
    values.invoiceDate = form.text(InvoiceEditorField::date);
    values.period = period;
    values.counterpart = form.text(InvoiceEditorField::counterpart);
    values.amount = *amount;
    values.taxAmount = *taxAmount;
    values.remark = form.text(InvoiceEditorField::remark);
    return values;
}

} // namespace

// The invoice and the fallback period are taken by value, so they stay valid while the coroutine
// waits.
QCoro::Task<std::optional<InvoiceEditValues>> showInvoiceEditor(QWidget *context, LocalInvoice invoice,
                                                               QString fallbackPeriod)
{
    if (!context)
        co_return std::nullopt;
    // The invoice's own period comes first; the fallback serves only when that is empty.
    const QString period = invoice.period.isEmpty() ? fallbackPeriod : invoice.period;
    const InvoiceEditorForm form = buildInvoiceEditor(invoice, period);
    // Only "取消" throws the input away; a click beside the card does not.
    auto *sheet = new ModalSheet(context, form.content, false);
    // Escape ends the dialog like "取消": the outcome stays empty and the caller receives none.
    sheet->setClosesOnEscape(true);
    QPointer<ModalSheet> guard(sheet);
    // Shared because the save handler writes it and this coroutine reads it after the sheet has
    // closed; the shared pointer keeps it alive for whichever of them lasts longer.
    auto outcome = std::make_shared<std::optional<InvoiceEditValues>>();
    form.cancel->setOnPressed([guard] {
        if (guard)
            guard->dismiss();
    });
    // The form is captured by copy, as the handler needs its widget pointers at press time. Each
    // press overwrites the outcome, and only a successful read closes the sheet, so a wrong amount
    // can be corrected and saved again.
    form.save->setOnPressed([guard, outcome, form] {
        *outcome = readInvoiceEditor(form);
        if (*outcome && guard)
            guard->dismiss();
    });
    AsyncLatch closed = sheet->whenClosed();
    co_await closed;
    // Read only after the close, when the handler has had its last chance to write.
    co_return *outcome;
}
