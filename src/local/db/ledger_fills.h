#pragma once

class SqliteDatabase;

// What a newer step of the file format records from then on, filled once from the rows an older
// build wrote, inside the migration's transaction. Every read steps through its rows, so the fill
// holds one row at a time whatever the size of the books.
namespace LedgerFills {

// local_flow_bookings, as the current build would have kept it through the same history:
// - one row for each write-off whose audit row names a voucher still in the books ("流水#<flow> 核销
//   <label> <amount> → 凭证#<voucher>", the write-off's own record until now), even when its flow was
//   deleted since, so that the item it paid is given back when it goes;
// - for a flow linked to a voucher of its task's group ("<task>#<group>"), one row for every voucher
//   of that group, live or in the recycle bin (an import again over the bin moved the link to its
//   own voucher, the first import's voucher books the same line); for a flow linked to another
//   voucher no write-off of it wrote (the rest of an automatic write-off), a row for what the
//   write-offs of the flow left of its amount, or what that voucher credits when that is less.
// A row counts while its voucher is live: an older build kept a binned write-off's payment, so its
// item is owed that again now. Then each flow is linked to a live voucher that books it when live
// vouchers book all of it (the link it had when that one still does), else it waits.
// local_vouchers.import_id: the vouchers of one task written one after another with one timestamp,
// each group once, are one import, named by its first voucher's id.
void fillFlowBookingsAndImportIds(SqliteDatabase &db);

// What an earlier build's fill of local_flow_bookings left out, on a file it brought to that step
// (and kept since with its own steps, which kept the rows as this build does):
// - the rows of vouchers in the recycle bin counted still: each item is owed again what they paid;
// - no row for a write-off of a flow deleted before the fill: its row, as the fill above writes it;
// - the group rule: a flow whose link or rows name a voucher of its task's group is booked by every
//   voucher of that group (the first set of a task imported again over the bin had none), a flow
//   deleted since too (its group named by its rows, its amount by the group's row);
// - the rest of an automatic write-off booked for what the write-offs left, beyond what its voucher
//   credits: brought down to that, as the fill above books it;
// - links it never settled: each flow linked as the fill above links it.
// On a file whose rows this build wrote (or filled) it changes nothing. A flow whose group vouchers
// the file no longer ties to it (the older build purged the one it was linked to) stays as it is.
void completeEarlierFill(SqliteDatabase &db);

} // namespace LedgerFills
