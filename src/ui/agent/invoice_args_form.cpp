/*
 * Lets the user check and correct the arguments of an invoice before an agent step goes on with
 * them. The constructor fills the controls from the prefill map; the choice boxes show a text but
 * carry the answer's own value as item data. On confirmation refusal() reads the controls into a
 * fresh map and either names the first problem, which leaves the sheet open, or completes the map.
 * That map is stored in _submitted before the dialog finishes, and the opener reads it from there.
 */
#include "ui/agent/invoice_args_form.h"

#include "agent/tools/invoice_args.h"
#include "util/typed_amount.h"
#include "widgets/mac_choice_box.h"
#include "widgets/mac_text_field.h"
#include "widgets/plain_label.h"
#include "widgets/sheet_scroll_area.h"
#include "widgets/top_toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString invoiceRatePercentText(double rate)
{
    return QString::number(rate * 100, 'g', 6) + QLatin1Char('%');
}

// Compares with a tolerance, because a rate that was computed or parsed may differ from the
// offered one in its last bits: 0.06 and 0.0600000000001 match, 0.06 and 0.065 do not. Returns -1
// when no entry matches.
int invoiceRateIndex(const MacChoiceBox *choice, double rate)
{
    for (int i = 0; i < choice->count(); ++i) {
        if (std::abs(choice->itemData(i).toDouble() - rate) < 1e-9)
            return i;
    }
    return -1;
}

} // namespace

InvoiceArgsForm::InvoiceArgsForm(const QString &sellerName, const OrderedJsonMap &prefill, QWidget *parent)
    : AgentStepDialog(QStringLiteral("填写开票信息"), QStringLiteral("确认填写"), kContentWidth, parent)
{
    setObjectName(QStringLiteral("invoiceArgsForm"));
    auto *fields = new QWidget;
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(plainLabel(QStringLiteral("销方：") + sellerName, "agentSellerLine", fields));

    _buyerName = addTextField(column, QStringLiteral("购方名称"), prefill.value(invoice_args::buyerName).toText());
    _buyerTaxId =
        addTextField(column, QStringLiteral("购方税号（企业必填）"), prefill.value(invoice_args::buyerTaxId).toText());
    _buyerType = addChoice(column, QStringLiteral("购方类型"));
    _buyerType->addItem(QStringLiteral("企业"), invoice_args::enterpriseBuyer);
    _buyerType->addItem(QStringLiteral("个人"), invoice_args::personBuyer);
    // findData gives -1 for a missing or unknown type; raising it to 0 selects the first entry,
    // the enterprise buyer, so the box never starts without a selection.
    _buyerType->setCurrentIndex(std::max(0, _buyerType->findData(prefill.value(invoice_args::buyerType).toText())));
    _kind = addChoice(column, QStringLiteral("票种"));
    _kind->addItem(QStringLiteral("数电普票"), invoice_args::ordinaryKind);
    _kind->addItem(QStringLiteral("数电专票"), invoice_args::specialKind);
    _kind->setCurrentIndex(std::max(0, _kind->findData(prefill.value(invoice_args::kind).toText())));
    _total = addTextField(column, QStringLiteral("价税合计"), prefill.value(invoice_args::total).toText());
    // A hint for on-screen keyboards only. It does not restrict what can be typed, so refusal()
    // still has to parse the text.
    _total->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _rate = addChoice(column, QStringLiteral("税率"));
    for (const double rate : invoice_args::rateChoices)
        _rate->addItem(invoiceRatePercentText(rate), rate);
    // Only a missing key falls back to the first offered rate. A rate of 0 that is present in the
    // prefill stays 0.
    const double rate = prefill.contains(invoice_args::taxRate) ? prefill.value(invoice_args::taxRate).toDouble()
                                                                : invoice_args::rateChoices.front();
    // Has to come before the selection below, which looks the rate up again and would otherwise
    // get -1 for a rate outside the offered ones.
    if (invoiceRateIndex(_rate, rate) < 0)
        _rate->addItem(invoiceRatePercentText(rate), rate);
    _rate->setCurrentIndex(invoiceRateIndex(_rate, rate));
    _goodsName = addTextField(column, QStringLiteral("货物/劳务名称"), prefill.value(invoice_args::goodsName).toText());

    // The fields scroll between the title and the buttons when the window is short.
    content()->addWidget(new SheetScrollArea(fields, this), 1);
    _buyerName->lineEdit()->setFocus();
}

// The column must already be installed on a widget, since that widget becomes the field's parent.
MacTextField *InvoiceArgsForm::addTextField(QVBoxLayout *column, const QString &label, const QString &text)
{
    auto *field = new MacTextField(column->parentWidget());
    field->setLabel(label);
    field->setText(text);
    column->addWidget(field);
    return field;
}

// The column receives the wrapper holding caption and box, while the caller gets the box itself.
// The caption is a separate label here, so the box is given its accessible name and made the
// caption's buddy explicitly.
MacChoiceBox *InvoiceArgsForm::addChoice(QVBoxLayout *column, const QString &label)
{
    // Captioned like the text fields: the caption above the box, the same gap between them.
    auto *captioned = new QWidget(column->parentWidget());
    auto *pair = new QVBoxLayout(captioned);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(MacTextField::kLabelGap);
    QLabel *caption = plainLabel(label, "macFieldLabel", captioned);
    auto *choice = new MacChoiceBox(captioned);
    choice->setAccessibleName(label);
    caption->setBuddy(choice);
    pair->addWidget(caption);
    pair->addWidget(choice);
    column->addWidget(captioned);
    return choice;
}

// The values are gathered in a local map, so a refused attempt leaves _submitted untouched. It is
// set before finish(), because the result is read from the form once it closes.
void InvoiceArgsForm::onConfirm()
{
    OrderedJsonMap values;
    if (const std::optional<QString> message = refusal(values)) {
        showTopToast(this, *message);
        return;
    }
    _submitted = std::move(values);
    finish(true);
}

// Runs the checks from the top and stops at the first failure: an empty name together with an
// unreadable total reports only the name. Nothing is written to the map until the checks have
// passed, so a refusal leaves it as it came in.
std::optional<QString> InvoiceArgsForm::refusal(OrderedJsonMap &values) const
{
    const QString buyerName = _buyerName->text().trimmed();
    if (buyerName.isEmpty())
        return QStringLiteral("请填写购方名称");
    const std::optional<double> total = readTypedAmount(_total->text());
    if (!total)
        return QStringLiteral("金额格式不正确");
    if (*total <= 0)
        return QStringLiteral("请填写价税合计");
    const QString buyerType = _buyerType->currentData().toString();
    const QString buyerTaxId = _buyerTaxId->text().trimmed();
    // A personal buyer may leave the number blank; an empty text is then handed back under its
    // key.
    if (buyerType == invoice_args::enterpriseBuyer && buyerTaxId.isEmpty())
        return QStringLiteral("企业购方请填写税号");
    const QString goodsName = _goodsName->text().trimmed();
    values.set(invoice_args::buyerName, buyerName);
    values.set(invoice_args::buyerTaxId, buyerTaxId);
    values.set(invoice_args::buyerType, buyerType);
    values.set(invoice_args::kind, _kind->currentData().toString());
    values.set(invoice_args::total, *total);
    values.set(invoice_args::taxRate, _rate->currentData().toDouble());
    // A blank goods name is no reason to refuse; the default name takes its place.
    values.set(invoice_args::goodsName, goodsName.isEmpty() ? invoice_args::defaultGoodsName : goodsName);
    return std::nullopt;
}
