/*
 * Builds the display strings of vouchers, times and users from stored fields alone, keeping no
 * state.
 */
#include "ui/vouchers/voucher_texts.h"

namespace voucher_texts {

QString voucherName(const LocalVoucher &voucher)
{
    return voucher.voucherWord + QLatin1Char('-') + QString::number(voucher.voucherNo);
}

QString timeLabel(const QString &stored)
{
    QString label = stored;
    const qsizetype t = label.indexOf(QLatin1Char('T'));
    // Only the first T is replaced; text without one passes unchanged.
    if (t >= 0)
        label[t] = QLatin1Char(' ');
    const qsizetype dot = label.indexOf(QLatin1Char('.'));
    return dot >= 0 ? label.left(dot) : label;
}

QString deletedAtLabel(const QString &stored)
{
    // Text of blanks alone counts as no time; other text is passed on untrimmed.
    return stored.trimmed().isEmpty() ? QStringLiteral("—") : timeLabel(stored);
}

QString operatorName(const std::optional<UserInfo> &user)
{
    if (!user)
        return QStringLiteral("本地用户");
    if (!user->email.isEmpty())
        return user->email;
    if (!user->phone.isEmpty())
        return user->phone;
    return QStringLiteral("UID ") + QString::number(user->uid);
}

} // namespace voucher_texts
