#pragma once

#include "models/detail_ledger_rows.h"
#include "models/ledger_book_rows.h"
#include "models/subject_balance_row.h"
#include "ui/books/books_table_model.h"
#include "widgets/sticky_header_table.h"

#include <memory>
#include <vector>

// An account book laid out for StickyHeaderTable: header, cells and column widths. The six amount
// columns share one width, exactly that of their widest text (figures and titles), and never
// narrow; the other columns give way first, the name or summary before the rest. Amounts show two
// decimals, no thousands separators and nothing for exactly zero; a balance shows under 期末借方
// above 0.0000001 and under 期末贷方 below -0.0000001.
struct BooksTable {
    QStringList header;
    std::shared_ptr<const BooksRowSource> rows;
    TableColumnWidths widths;
    TableColumnWidth amountWidth;
};

BooksTable layoutGeneralLedger(const std::vector<GeneralLedgerRow> &rows);
// The cells are made from the given rows when shown; the table keeps the rows.
BooksTable layoutDetailLedger(std::shared_ptr<const DetailLedgerRows> rows);
// The rows and the total over those without a shown descendant, as the last row.
BooksTable layoutSubjectBalance(const std::vector<SubjectBalanceRow> &rows);
