#pragma once

#include "models/local_invoice.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// What "保存" of the invoice editor hands back: the texts as typed, the period as the month read
// ("2026/3" → "2026-03") and the amounts as read.
struct InvoiceEditValues {
    qint64 direction = 1;
    QString invoiceNo;
    QString invoiceCode;
    QString invoiceDate;
    QString period;
    QString counterpart;
    double amount = 0;
    double taxAmount = 0;
    QString remark;
};

// "编辑发票" over the context's window, filled from the invoice (an empty period from
// `fallbackPeriod`, an empty date from the period's first day). An amount that does not read keeps
// the dialog open with "金额格式不正确", a period that is no month with "期间格式应为 YYYY-MM". None
// for "取消" or when the window goes away.
QCoro::Task<std::optional<InvoiceEditValues>> showInvoiceEditor(QWidget *context, LocalInvoice invoice,
                                                               QString fallbackPeriod);
