#pragma once

#include "ui/agent/agent_step_dialog.h"
#include "util/ordered_json_map.h"

#include <optional>

class MacChoiceBox;
class MacTextField;
class QVBoxLayout;

// "填写开票信息": the arguments of a blue invoice, prefilled from the agent's step, checked on
// "确认填写" (refusals in the top toast, the form stays open) and handed back under the keys of
// invoice_args.h. A rate the form does not offer is shown as an extra entry of the rate choice,
// so nothing is returned that the user did not see.
class InvoiceArgsForm : public AgentStepDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 460;

    // prefill: the texts, the buyer type, the kind and the rate (a fraction) under the answer's keys.
    InvoiceArgsForm(const QString &sellerName, const OrderedJsonMap &prefill, QWidget *parent = nullptr);

    MacTextField *buyerNameField() const { return _buyerName; }
    MacTextField *buyerTaxIdField() const { return _buyerTaxId; }
    MacChoiceBox *buyerTypeChoice() const { return _buyerType; }
    MacChoiceBox *kindChoice() const { return _kind; }
    MacTextField *totalField() const { return _total; }
    MacChoiceBox *rateChoice() const { return _rate; }
    MacTextField *goodsNameField() const { return _goodsName; }

    // The arguments "确认填写" handed back; none after "取消".
    const std::optional<OrderedJsonMap> &submitted() const { return _submitted; }

protected:
    void onConfirm() override;

private:
    // The first failed check's message, or the map to hand back.
    std::optional<QString> refusal(OrderedJsonMap &values) const;
    MacTextField *addTextField(QVBoxLayout *column, const QString &label, const QString &text);
    MacChoiceBox *addChoice(QVBoxLayout *column, const QString &label);

    MacTextField *_buyerName;
    MacTextField *_buyerTaxId;
    MacChoiceBox *_buyerType;
    MacChoiceBox *_kind;
    MacTextField *_total;
    MacChoiceBox *_rate;
    MacTextField *_goodsName;
    std::optional<OrderedJsonMap> _submitted;
};
