#pragma once

#include <QString>

#include <array>

// The arguments of a blue invoice as the invoice form hands them back and the step reports them,
// shared by the tool that prefills the form and the form itself.
namespace invoice_args {

inline const QString buyerName = QStringLiteral("gmf_nsrmc");
inline const QString buyerTaxId = QStringLiteral("gmf_nsrsbh");
inline const QString buyerType = QStringLiteral("gmf_lx");
inline const QString kind = QStringLiteral("fplxdm");
inline const QString total = QStringLiteral("jshj");
inline const QString taxRate = QStringLiteral("tax_rate");
inline const QString goodsName = QStringLiteral("goods_name");

inline const QString enterpriseBuyer = QStringLiteral("0");
inline const QString personBuyer = QStringLiteral("1");
inline const QString ordinaryKind = QStringLiteral("030");
inline const QString specialKind = QStringLiteral("032");
inline const QString defaultGoodsName = QStringLiteral("技术服务费");

// The rates the form offers, as fractions; the first is also the rate when none is given.
inline constexpr std::array<double, 5> rateChoices{0.01, 0.03, 0.06, 0.09, 0.13};

} // namespace invoice_args
