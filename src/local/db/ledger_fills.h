#pragma once

class SqliteDatabase;

// What a newer step of the file format records from then on, filled once from the rows an older
// build wrote, inside the migration's transaction.
namespace LedgerFills {

// local_flow_bookings: one row for each write-off whose audit row names a flow and a voucher still
// in the books ("流水#<flow> 核销 <label> <amount> → 凭证#<voucher>", the write-off's own record
// until now), and one for each flow linked to a voucher that no write-off of it wrote, booking what
// the write-offs of the flow left of its amount. Every row counts as settled, as an older build
// kept a voucher's settlements in the recycle bin too. local_vouchers.import_id: the vouchers of one
// task written with one timestamp are one import, named by its first voucher's id.
void fillFlowBookingsAndImportIds(SqliteDatabase &db);

} // namespace LedgerFills
