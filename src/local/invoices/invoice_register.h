#pragma once

#include "models/local_invoice.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class SqliteDatabase;

// Which invoices of a company to list. Of the period filters the first that applies wins: period,
// then periods, then periodPrefix.
struct InvoiceQuery {
    QString taxId;
    std::optional<qint64> direction;
    QString keyword;
    QString period;
    QStringList periods;
    QString periodPrefix;
};

// The values of the invoice edit dialog.
struct InvoiceEdit {
    qint64 invoiceId = 0;
    QString taxId;
    qint64 direction = 1;
    QString invoiceNo;
    QString invoiceCode;
    QString invoiceDate; // blank: the first day of the period
    QString period;
    QString counterpart;
    double amount = 0;
    double taxAmount = 0;
    QString remark;
};

// The company's VAT invoice register in local_invoices. Nothing here adds an invoice.
namespace InvoiceRegister {

// Latest date first, then latest id.
std::vector<LocalInvoice> list(SqliteDatabase &db, const InvoiceQuery &query);
// Rewrites the columns the dialog edits and keeps the others (voucher link, buyer, goods, tax rate,
// PDF and issue state). Fails with "请填写发票号码", "请填写所属期" or "发票不存在"; returns the id.
qint64 update(SqliteDatabase &db, const InvoiceEdit &edit);
// A missing id is no error.
void remove(SqliteDatabase &db, qint64 invoiceId);

} // namespace InvoiceRegister
