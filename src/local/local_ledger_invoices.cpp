/*
 * Lists, edits and deletes invoices through InvoiceRegister, each in its own withDb callback.
 */
#include "local/local_ledger.h"

QCoro::Task<std::vector<LocalInvoice>> LocalLedger::listInvoices(InvoiceQuery query)
{
    return withDb([query](SqliteDatabase &db) { return InvoiceRegister::list(db, query); });
}

// Forwards to InvoiceRegister::update and returns the number it gives back.
QCoro::Task<qint64> LocalLedger::upsertInvoice(InvoiceEdit edit)
{
    return withDb([edit](SqliteDatabase &db) { return InvoiceRegister::update(db, edit); });
}

QCoro::Task<void> LocalLedger::deleteInvoice(qint64 invoiceId)
{
    return withDb([invoiceId](SqliteDatabase &db) { InvoiceRegister::remove(db, invoiceId); });
}
