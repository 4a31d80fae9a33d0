#pragma once

#include "models/local_voucher.h"

#include <QString>

#include <optional>
#include <vector>

// One printed line of a voucher form.
struct VoucherPrintRow {
    QString summary;
    QString subject; // code and name
    std::optional<double> debit;
    std::optional<double> credit;

    bool operator==(const VoucherPrintRow &) const = default;
};

// One printed 记账凭证 form. A voucher of more than five lines continues on further forms, each
// carrying the whole voucher's totals.
struct VoucherForm {
    static constexpr int kRows = 5;

    QString companyName;
    QString date;
    QString voucherNumber; // 记-12
    int attachmentCount = 0;
    std::vector<VoucherPrintRow> rows; // at most kRows
    double debitTotal = 0;
    double creditTotal = 0;
    QString amountInWords;
    QString preparer;
    int formIndex = 1; // from 1
    int formCount = 1;

    // 记-12, or 记-12(2/3) for a voucher of several forms.
    QString displayNo() const;
};

// The amount in Chinese capitals, rounded to cents: 1005 → 壹仟零伍元整, -12.34 → 负壹拾贰元叁角肆分.
// Beyond 亿 the groups of four digits go on with 万亿, 亿亿 and so on, so no digit is dropped.
QString amountToChineseUpper(double amount);

// The forms of one voucher: debit lines first, then the others, each group in line order.
std::vector<VoucherForm> splitVoucherForms(const LocalVoucher &voucher, const QString &companyName,
                                           const QString &preparer);
