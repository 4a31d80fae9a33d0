#include "ui/books/books_tables.h"

#include "models/subject_balance_totals.h"
#include "util/amount.h"

namespace books_tables {

using Weight = BooksCell::Weight;
using Align = BooksCell::Align;

constexpr double kBalanceThreshold = 0.0000001;
constexpr double kMinimumAmountWidth = 96;
constexpr double kTotalFill = 0.55;

const QStringList &amountHeads()
{
    static const QStringList heads = {QStringLiteral("期初借方"), QStringLiteral("期初贷方"),
                                      QStringLiteral("本期借方"), QStringLiteral("本期贷方"),
                                      QStringLiteral("期末借方"), QStringLiteral("期末贷方")};
    return heads;
}

BooksCell text(const QString &value, Weight weight = Weight::regular, Align align = Align::left)
{
    return {value, weight, align, false, false};
}

BooksCell amount(const QString &value, Weight weight)
{
    return {value, weight, Align::right, true, false};
}

// The four amounts under 期初 or 本期 and the balance by side; every text also widens the columns.
void appendLedgerAmounts(BooksRow &row, QStringList &widthTexts, bool opening, double debit, double credit,
                         double balance, Weight weight)
{
    const QString debitText = twoDecimalTextOrBlank(debit);
    const QString creditText = twoDecimalTextOrBlank(credit);
    const QString debitBalance = balance > kBalanceThreshold ? twoDecimalTextOrBlank(balance) : QString();
    const QString creditBalance = balance < -kBalanceThreshold ? twoDecimalTextOrBlank(-balance) : QString();
    row.cells.push_back(amount(opening ? debitText : QString(), weight));
    row.cells.push_back(amount(opening ? creditText : QString(), weight));
    row.cells.push_back(amount(opening ? QString() : debitText, weight));
    row.cells.push_back(amount(opening ? QString() : creditText, weight));
    row.cells.push_back(amount(debitBalance, weight));
    row.cells.push_back(amount(creditBalance, weight));
    widthTexts << debitText << creditText << debitBalance << creditBalance;
}

void setAmountColumns(BooksTable &table, int first, const QStringList &widthTexts)
{
    table.amountWidth = amountColumnWidthFor(widthTexts, kMinimumAmountWidth);
    for (int column = first; column < first + 6; ++column)
        table.widths[column] = table.amountWidth;
}

} // namespace books_tables

BooksTable layoutGeneralLedger(const std::vector<GeneralLedgerRow> &rows)
{
    using namespace books_tables;
    BooksTable table;
    table.header = QStringList{QStringLiteral("科目编码"), QStringLiteral("科目名称"), QStringLiteral("期间"),
                               QStringLiteral("摘要")}
        + amountHeads();
    table.rows.reserve(rows.size());
    QStringList widthTexts = amountHeads();
    widthTexts.reserve(widthTexts.size() + qsizetype(rows.size()) * 4);
    for (const GeneralLedgerRow &line : rows) {
        const bool opening = line.kind == GeneralLedgerRowKind::opening;
        BooksRow row;
        row.fill = opening ? 0 : kTotalFill;
        row.cells.reserve(10);
        const Weight label = opening ? Weight::semiBold : Weight::regular;
        const Weight figures = opening ? Weight::regular : Weight::semiBold;
        row.cells.push_back(text(line.classId, label));
        row.cells.push_back(text(line.className, label));
        row.cells.push_back(amount(line.period, figures));
        row.cells.back().align = Align::left;
        row.cells.push_back(text(line.summary, opening ? Weight::semiBold : Weight::bold));
        appendLedgerAmounts(row, widthTexts, opening, line.debit, line.credit, line.balance, figures);
        table.rows.push_back(std::move(row));
    }
    table.widths = {{0, TableColumnWidth::fixed(110)},
                    {1, TableColumnWidth::flex(2.4)},
                    {2, TableColumnWidth::fixed(88)},
                    {3, TableColumnWidth::fixed(88)}};
    setAmountColumns(table, 4, widthTexts);
    table.minimumWidth = 1100;
    return table;
}

BooksTable layoutDetailLedger(const std::vector<DetailLedgerRow> &rows)
{
    using namespace books_tables;
    BooksTable table;
    table.header = QStringList{QStringLiteral("日期"), QStringLiteral("凭证号"), QStringLiteral("摘要")} + amountHeads();
    table.rows.reserve(rows.size());
    QStringList widthTexts = amountHeads();
    widthTexts.reserve(widthTexts.size() + qsizetype(rows.size()) * 4);
    for (const DetailLedgerRow &line : rows) {
        const bool entry = line.kind == DetailLedgerRowKind::entry;
        const Weight strong = entry ? Weight::regular : Weight::semiBold;
        BooksRow row;
        row.fill = line.kind == DetailLedgerRowKind::periodTotal || line.kind == DetailLedgerRowKind::yearTotal ? kTotalFill : 0;
        row.cells.reserve(9);
        row.cells.push_back(text(entry ? line.date : QString(), strong));
        BooksCell voucher = text(entry ? line.voucherNo : QString(), strong);
        voucher.link = entry && line.voucherId.has_value();
        row.cells.push_back(voucher);
        row.cells.push_back(text(line.resume, entry ? Weight::regular : Weight::bold));
        appendLedgerAmounts(row, widthTexts, line.kind == DetailLedgerRowKind::opening, line.debit, line.credit,
                            line.balance, strong);
        table.rows.push_back(std::move(row));
    }
    table.widths = {{0, TableColumnWidth::fixed(100)}, {1, TableColumnWidth::fixed(90)}, {2, TableColumnWidth::flex(3)}};
    setAmountColumns(table, 3, widthTexts);
    table.minimumWidth = 980;
    return table;
}

BooksTable layoutSubjectBalance(const std::vector<SubjectBalanceRow> &rows)
{
    using namespace books_tables;
    BooksTable table;
    table.header = QStringList{QStringLiteral("级次"), QStringLiteral("科目编码"), QStringLiteral("科目名称")} + amountHeads();
    table.rows.reserve(rows.size() + 1);
    QStringList widthTexts = amountHeads();
    const auto appendAmounts = [&widthTexts](BooksRow &row, const SubjectBalanceRow &line, Weight weight) {
        for (double value : {line.openingDebit, line.openingCredit, line.periodDebit, line.periodCredit,
                             line.closingDebit, line.closingCredit}) {
            const QString shown = twoDecimalTextOrBlank(value);
            row.cells.push_back(amount(shown, weight));
            widthTexts << shown;
        }
    };
    for (const SubjectBalanceRow &line : rows) {
        BooksRow row;
        row.cells.reserve(9);
        row.cells.push_back(text(QString::number(line.effectiveLevel()), Weight::regular, Align::center));
        row.cells.push_back(text(line.classId));
        row.cells.push_back(text(line.name));
        appendAmounts(row, line, Weight::regular);
        table.rows.push_back(std::move(row));
    }
    BooksRow total;
    total.fill = 1;
    total.cells = {text({}), text({}), text(QStringLiteral("合  计"), Weight::bold)};
    appendAmounts(total, subjectBalanceTotal(rows), Weight::bold);
    table.rows.push_back(std::move(total));
    table.widths = {{0, TableColumnWidth::fixed(52)}, {1, TableColumnWidth::fixed(110)}, {2, TableColumnWidth::flex(3)}};
    setAmountColumns(table, 3, widthTexts);
    table.minimumWidth = 960;
    return table;
}
