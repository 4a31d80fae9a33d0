/*
 * Builds an invoice from a table row by way of JSON, leaving defaults and kind checks to the json
 * readers.
 */
#include "models/local_invoice.h"

#include "models/json_read.h"

LocalInvoice LocalInvoice::fromRow(const QVariantMap &row)
{
    const QJsonObject json = json::fromRow(row);
    // Only a missing direction becomes 1; a stored 0 stays 0. `voucherId` stays empty on NULL,
    // which keeps "no voucher" apart from an id of 0.
    return LocalInvoice{
        .id = json::integer(json, "id"),
        .direction = json::integer(json, "direction", 1),
        .period = json::text(json, "period"),
        .invoiceDate = json::text(json, "invoice_date"),
        .invoiceNo = json::text(json, "invoice_no"),
        .invoiceCode = json::text(json, "invoice_code"),
        .counterpart = json::text(json, "counterpart"),
        .amount = json::real(json, "amount"),
        .taxAmount = json::real(json, "tax_amount"),
        .resume = json::text(json, "resume"),
        .voucherId = json::optionalInteger(json, "voucher_id"),
        .buyerTaxId = json::text(json, "buyer_tax_id"),
        .goodsName = json::text(json, "goods_name"),
        .taxRate = json::real(json, "tax_rate"),
        .pdfPath = json::text(json, "pdf_path"),
        .issueStatus = json::text(json, "issue_status"),
    };
}
