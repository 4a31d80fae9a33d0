#pragma once

#include <QString>

// The sixteen items of the direct-method cash flow statement; every amount kept under one of them
// is positive or zero, the item says whether it was received or paid.
enum class CashFlowItem {
    salesIn,
    otherOpIn,
    purchaseOut,
    payrollOut,
    taxOut,
    otherOpOut,
    investRecoverIn,
    investIncomeIn,
    disposeAssetIn,
    investPayOut,
    buyAssetOut,
    borrowIn,
    capitalIn,
    repayPrincipalOut,
    repayInterestOut,
    dividendOut,
};
inline constexpr int cashFlowItemCount = 16;

class CashFlowRules {
public:
    // Cash on hand, bank deposits and other monetary funds, by code or name. The relay report's cash
    // view uses the same test.
    static bool isCashSubject(const QString &classId, const QString &className);
    // VAT and other tax lines, which a cash movement is not split onto while other counterparts exist.
    static bool isTaxCounterpart(const QString &classId, const QString &className);
    // The item of a cash movement against a counterpart code, by the code and a text (the
    // counterpart's name, or the voucher's summary when it has no usable counterpart).
    static CashFlowItem classifyCashFlow(const QString &classId, const QString &text, bool inflow);
};
