/*
 * Builds the two modal sheets that come before an invoice is issued: the choice of buyer kind,
 * then the form for that kind. Both follow the same path: the content column is built, a
 * ModalSheet is opened over the context, and the coroutine waits on the sheet's closed latch. The
 * button handlers write into a shared optional before they dismiss the sheet, and the coroutine
 * returns that optional once it wakes. It starts empty, so a sheet closed in any other way gives
 * none. Form input passes through readIssueForm(), and a refusal leaves the sheet open.
 */
#include "ui/invoices/invoice_issue_dialogs.h"

#include "util/typed_amount.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/modal_sheet.h"
#include "widgets/plain_label.h"
#include "widgets/top_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <variant>

namespace {

constexpr int kIssueDialogWidth = 420;
// Used twice: as the text the goods field starts with, and as the value sent when that field is
// cleared.
const QString kDefaultGoodsName = QStringLiteral("技术服务费");
// No VAT rate of the mainland is higher.
constexpr double kHighestVatRate = 0.17;

// The issue form's fields; a person's form has no tax-id field.
struct IssueFormFields {
    MacTextField *buyerName = nullptr;
    MacTextField *buyerTaxId = nullptr;
    MacTextField *goods = nullptr;
    MacTextField *amount = nullptr;
    MacTextField *rate = nullptr;
};

// What the form sends, or the first refusal in the order of the fields.
std::variant<InvoiceIssueValues, QString> readIssueForm(const IssueFormFields &fields)
{
    // The checks return at the first failure, so the user is told of one problem at a time, from
    // the top of the form down.
    InvoiceIssueValues values;
    values.buyerName = fields.buyerName->text().trimmed();
    values.buyerTaxId = fields.buyerTaxId ? fields.buyerTaxId->text().trimmed() : QString();
    if (values.buyerName.isEmpty())
        return QStringLiteral("请填写购方名称");
    // The null field pointer is what marks a person's form; an enterprise's form has the field and
    // must have it filled.
    if (fields.buyerTaxId && values.buyerTaxId.isEmpty())
        return QStringLiteral("开给企业须填写购方税号");
    const std::optional<double> amount = readTypedAmount(fields.amount->text());
    if (!amount)
        return QStringLiteral("金额格式不正确");
    // Zero is refused as well as negative amounts.
    if (*amount <= 0)
        return QStringLiteral("不含税金额须大于 0");
    // A blank rate is no rate: sent as 0 it would issue a tax-free invoice nobody asked for.
    const std::optional<double> rate = readTypedAmount(fields.rate->text());
    // The order matters: `!rate` has to be tested before `*rate` is read. A typed 0 passes, unlike
    // a blank, and the upper limit is compared with the fraction, not with the percentage as
    // typed.
    if (fields.rate->text().trimmed().isEmpty() || !rate || *rate < 0 || taxRateFraction(*rate) > kHighestVatRate)
        return QStringLiteral("税率格式不正确");
    const QString goodsName = fields.goods->text().trimmed();
    values.goodsName = goodsName.isEmpty() ? kDefaultGoodsName : goodsName;
    values.amount = *amount;
    values.taxRate = taxRateFraction(*rate);
    return values;
}

// Creates the fixed-width content widget with its title and hands its layout back through
// `column`, so that the caller can append its own rows. The widget has no parent here; both
// callers pass it on to a ModalSheet.
QWidget *issueDialogContent(const char *objectName, const QString &title, QVBoxLayout *&column)
{
    auto *content = new QWidget;
    content->setObjectName(QString::fromLatin1(objectName));
    content->setFixedWidth(kIssueDialogWidth);
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(wrappedLabel(title, "dialogTitle", content));
    return content;
}

// The column is already installed on the content widget, so its parentWidget() is that widget and
// the field is created as its child.
MacTextField *issueField(QVBoxLayout *column, const QString &label, const QString &text, const QString &hint = {})
{
    auto *field = new MacTextField(column->parentWidget());
    field->setLabel(label);
    field->setHint(hint);
    field->setText(text);
    column->addWidget(field);
    return field;
}

} // namespace

QCoro::Task<std::optional<InvoiceBuyerKind>> pickInvoiceBuyerKind(QWidget *context)
{
    // Without a context there is no window to open over, which counts as a cancelled choice.
    if (!context)
        co_return std::nullopt;
    QVBoxLayout *column = nullptr;
    QWidget *content = issueDialogContent("invoiceBuyerKind", QStringLiteral("选择开票对象"), column);
    column->addWidget(wrappedLabel(
        QStringLiteral("开具由服务端对接税局数电开票。未开通或鉴权失败时直接返回错误，客户端不做本地开票。"), "dialogBody",
        content));
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 8, 0, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *cancel = new MacButton(QStringLiteral("取消"), MacButtonStyle::secondary, content);
    auto *enterprise = new MacButton(QStringLiteral("开给企业"), MacButtonStyle::primary, content);
    auto *person = new MacButton(QStringLiteral("开给个人"), MacButtonStyle::primary, content);
    actions->addWidget(cancel);
    actions->addWidget(enterprise);
    actions->addWidget(person);
    column->addLayout(actions);

    auto *sheet = new ModalSheet(context, content, true);
    // The sheet may be destroyed while a handler still exists, so the handlers reach it only
    // through this guard.
    QPointer<ModalSheet> guard(sheet);
    // Shared between the coroutine and the button handlers, so it stays valid whichever of them
    // goes first.
    auto answer = std::make_shared<std::optional<InvoiceBuyerKind>>();
    // Makes one press handler per answer. The answer is stored before dismiss(), because closing
    // the sheet is what lets the coroutine go on and read it.
    auto choose = [guard, answer](std::optional<InvoiceBuyerKind> kind) {
        return [guard, answer, kind] {
            *answer = kind;
            if (guard)
                guard->dismiss();
        };
    };
    cancel->setOnPressed(choose(std::nullopt));
    enterprise->setOnPressed(choose(InvoiceBuyerKind::enterprise));
    person->setOnPressed(choose(InvoiceBuyerKind::person));
    // Everything after this waits for the sheet to close; the buttons only store an answer and ask
    // for the dismissal.
    AsyncLatch closed = sheet->whenClosed();
    co_await closed;
    co_return *answer;
}

QCoro::Task<std::optional<InvoiceIssueValues>> showInvoiceIssueForm(QWidget *context, InvoiceBuyerKind kind,
                                                                   QString startRate)
{
    if (!context)
        co_return std::nullopt;
    const bool person = kind == InvoiceBuyerKind::person;
    QVBoxLayout *column = nullptr;
    QWidget *content = issueDialogContent(
        "invoiceIssueForm", person ? QStringLiteral("开具发票 · 个人") : QStringLiteral("开具发票 · 企业"), column);
    IssueFormFields fields;
    fields.buyerName = issueField(column, QStringLiteral("购方名称"), {});
    // Leaving the pointer null for a person both drops the row from the form and switches off the
    // tax-id check in readIssueForm().
    fields.buyerTaxId = person ? nullptr : issueField(column, QStringLiteral("购方税号"), {});
    fields.goods = issueField(column, QStringLiteral("货物或应税劳务名称"), kDefaultGoodsName);
    fields.amount = issueField(column, QStringLiteral("不含税金额"), {});
    fields.rate = issueField(column, QStringLiteral("税率（%）"), startRate, QStringLiteral("如 13 或 1"));
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 6, 0, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *cancel = new MacButton(QStringLiteral("取消"), MacButtonStyle::secondary, content);
    auto *submit = new MacButton(QStringLiteral("提交开具"), MacButtonStyle::primary, content);
    actions->addWidget(cancel);
    actions->addWidget(submit);
    column->addLayout(actions);

    auto *sheet = new ModalSheet(context, content, false);
    sheet->setClosesOnEscape(true);
    QPointer<ModalSheet> guard(sheet);
    // Filled only by a submit whose input was accepted; cancel and Escape leave it empty.
    auto outcome = std::make_shared<std::optional<InvoiceIssueValues>>();
    cancel->setOnPressed([guard] {
        if (guard)
            guard->dismiss();
    });
    // Captures by value: the field pointers, the content, the guard and the shared outcome are
    // copied, so the handler does not refer to the coroutine's locals.
    submit->setOnPressed([=] {
        std::variant<InvoiceIssueValues, QString> read = readIssueForm(fields);
        // A refusal returns before the outcome is set or the sheet dismissed, so the typed texts
        // stay in place for correction.
        if (const QString *refusal = std::get_if<QString>(&read)) {
            showTopToast(content, *refusal);
            return;
        }
        *outcome = std::get<InvoiceIssueValues>(std::move(read));
        if (guard)
            guard->dismiss();
    });
    fields.buyerName->lineEdit()->setFocus();
    AsyncLatch closed = sheet->whenClosed();
    co_await closed;
    co_return *outcome;
}
