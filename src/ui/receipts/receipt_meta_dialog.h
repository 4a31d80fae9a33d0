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

// "编辑归档信息" over the context's window; none for "取消" or when the window goes away.
QCoro::Task<std::optional<ReceiptMetaValues>> showReceiptMetaEditor(QWidget *context, LocalBankReceipt receipt);
