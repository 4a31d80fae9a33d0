#pragma once

#include "models/local_bank_receipt.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The period and remark as typed in "编辑归档信息".
struct ReceiptMetaValues {
    QString period;
    QString remark;
};

// "编辑归档信息" over the context's window, the period handed back as the month read ("2025年4月" →
// "2025-04"); a period that is no month keeps it open with "期间格式应为 YYYY-MM". None for "取消"
// or when the window goes away.
QCoro::Task<std::optional<ReceiptMetaValues>> showReceiptMetaEditor(QWidget *context, LocalBankReceipt receipt);
