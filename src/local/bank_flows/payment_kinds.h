#pragma once

#include <QString>

struct BankFlowItem;
struct OpenItem;

// The payment kinds shared by a bank flow's match type and an open item's item type (payroll_net,
// si_personal, si_company, iit, vat, stamp, urban, surcharge, cit, other_tax, tax_fine, late_fee;
// for flows also tax_fee, several taxes paid at once). Pure functions.
namespace PaymentKinds {

inline const QString payrollNet = QStringLiteral("payroll_net");
inline const QString siPersonal = QStringLiteral("si_personal");
inline const QString siCompany = QStringLiteral("si_company");
inline const QString iit = QStringLiteral("iit");
inline const QString vat = QStringLiteral("vat");
inline const QString stamp = QStringLiteral("stamp");
inline const QString urban = QStringLiteral("urban");
inline const QString surcharge = QStringLiteral("surcharge");
inline const QString cit = QStringLiteral("cit");
inline const QString otherTax = QStringLiteral("other_tax");
inline const QString taxFine = QStringLiteral("tax_fine");
inline const QString lateFee = QStringLiteral("late_fee");
inline const QString taxFee = QStringLiteral("tax_fee");

// The kind a flow's summary and counterpart suggest, or "" when none does.
QString inferBankFlowMatchType(const QString &resume, const QString &counterpart);
// The kind given with the flow (trimmed), else the inferred one.
QString flowKind(const BankFlowItem &flow);
// Points (0, 25 or 30) when the lower-cased flow text names the item's kind.
int openItemKeywordScore(const QString &itemType, const QString &lowerFlowText);
// Not fully written off and more than 0.009 left to pay.
bool isActive(const OpenItem &item);
// "YYYY-MM" of the month after the period; "" when the text is no such period.
QString nextPeriod(const QString &period);

} // namespace PaymentKinds
