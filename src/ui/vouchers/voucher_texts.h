#pragma once

#include "models/local_voucher.h"
#include "models/user_info.h"

#include <QString>

#include <optional>

// The small texts the vouchers screen and its detail pane share.
namespace voucher_texts {

// 记-N: the voucher's word, "-" and its number.
QString voucherName(const LocalVoucher &voucher);

// A stored local time for reading: the first "T" becomes a blank and the fraction is cut off
// (2025-03-01T10:20:30.123 → 2025-03-01 10:20:30).
QString timeLabel(const QString &stored);

// The recycle-bin time of the list: "—" when there is none, else timeLabel.
QString deletedAtLabel(const QString &stored);

// The name every change of the screen is written under in the audit log: the e-mail, else the
// phone, else "UID <uid>"; "本地用户" when nobody is signed in.
QString operatorName(const std::optional<UserInfo> &user);

} // namespace voucher_texts
