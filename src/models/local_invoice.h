#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One VAT invoice of a company's register, output (direction 1) or input (any other value).
struct LocalInvoice {
    qint64 id = 0;
    qint64 direction = 1;
    QString period;
    QString invoiceDate;
    QString invoiceNo;
    QString invoiceCode;
    QString counterpart;
    double amount = 0;    // without tax
    double taxAmount = 0;
    QString resume;
    std::optional<qint64> voucherId;
    QString buyerTaxId;
    QString goodsName;
    double taxRate = 0;
    QString pdfPath;
    QString issueStatus;

    // A row of local_invoices; NULL text reads as "", a NULL number as 0, a NULL direction as 1.
    static LocalInvoice fromRow(const QVariantMap &row);

    double amountWithTax() const { return amount + taxAmount; }

    bool operator==(const LocalInvoice &) const = default;
};
