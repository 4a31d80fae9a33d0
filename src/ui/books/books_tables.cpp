#include "ui/books/books_tables.h"

#include "models/subject_balance_totals.h"
#include "util/amount.h"
#include "widgets/app_theme.h"

#include <QFontMetricsF>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace books_tables {

using Weight = BooksCell::Weight;
using Align = BooksCell::Align;

constexpr double kBalanceThreshold = 0.0000001;
constexpr double kTotalFill = 0.55;
const QString kTotalLabel = QStringLiteral("合  计");

// Codes are digits, all of one width in the table's font: the longest is the widest, and measuring
// it alone keeps a long book's layout from measuring every row.
void keepLongest(QString &longest, const QString &code)
{
    if (code.size() > longest.size())
        longest = code;
}

// The summaries of the opening and total rows, which stay whole when an entry's summary is cut.
QStringList rowLabels()
{
    return {QStringLiteral("期初余额"), QStringLiteral("本期合计"), QStringLiteral("本年合计")};
}

// The least width of a column whose cells show whole: its header and its widest text, in the
// heaviest weight the column uses.
double wholeColumn(const QString &header, QStringList texts, const QFont &font = appFont(13, QFont::Bold))
{
    texts << header;
    return wholeTextColumnWidth(texts, font);
}

// The most a giving-way column takes where the table scrolls all the same: this many characters of
// its text, so that one long name does not push the figures out of view.
constexpr int kCharactersWhenScrolling = 12;

// As wide as the widest of a column's texts, measured up to the limit above: a long book's texts
// are measured only until one reaches it, and each text once (a general ledger repeats a subject's
// name on each of its rows, and measuring a text costs far more than looking it up).
class TextWidthMeter {
public:
    explicit TextWidthMeter(const QFont &font)
        : _metrics(font), _limit(_metrics.horizontalAdvance(QString(kCharactersWhenScrolling, QChar(0x4E2D))))
    {
    }

    void add(const QString &text)
    {
        if (_widest >= _limit || text == _last)
            return;
        _last = text;
        if (_measured.contains(text))
            return;
        _measured.insert(text);
        _widest = std::min(_limit, std::max(_widest, _metrics.horizontalAdvance(text)));
    }
    double width() const { return std::ceil(_widest) + 2 * StickyHeaderTable::kCellPaddingX; }

private:
    QFontMetricsF _metrics;
    double _limit;
    double _widest = 0;
    QString _last;
    QSet<QString> _measured;
};

// A text column that gives way first: down to `least` where that spares a sideways scroll, and
// where the table scrolls all the same, only down to its texts' width (its title whole at least),
// which the scroll shows at no further cost.
TableColumnWidth textColumnGivingWay(const QString &header, double share, double least, const TextWidthMeter &texts)
{
    return TableColumnWidth::flexGivingWayToFit(share, least, std::max(wholeColumn(header, {}), texts.width()));
}

// A subject's name gives way down to two characters and the ellipsis, so that every row keeps the
// start of its name beside the first figures. Measured in the title's font, at the text scale in
// effect.
TableColumnWidth subjectNameColumn(const QString &header, double share, const TextWidthMeter &names, double least = 0)
{
    const double twoCharacters = wholeColumn(QStringLiteral("科目…"), {});
    return textColumnGivingWay(header, share, std::max(least, twoCharacters), names);
}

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

// The text under the amount column (0 to 5) of a ledger row: debit and credit under 期初 on the
// opening row, else under 本期; then the balance by side.
QString ledgerAmountText(int column, bool opening, double debit, double credit, double balance)
{
    switch (column) {
    case 0: return opening ? twoDecimalTextOrBlank(debit) : QString();
    case 1: return opening ? twoDecimalTextOrBlank(credit) : QString();
    case 2: return opening ? QString() : twoDecimalTextOrBlank(debit);
    case 3: return opening ? QString() : twoDecimalTextOrBlank(credit);
    case 4: return balance > kBalanceThreshold ? twoDecimalTextOrBlank(balance) : QString();
    default: return balance < -kBalanceThreshold ? twoDecimalTextOrBlank(-balance) : QString();
    }
}

// The widest of many amount texts, measured a batch at a time so that the texts of a long book are
// never all held at once.
class AmountWidthMeter {
public:
    AmountWidthMeter() : _batch(amountHeads()) {}

    void add(const QString &text)
    {
        if (text.isEmpty())
            return;
        _batch << text;
        if (_batch.size() >= kBatch)
            measureBatch();
    }
    // As wide as the widest figure: the room a wider column would take is the names' to have.
    TableColumnWidth width()
    {
        measureBatch();
        return TableColumnWidth::whole(std::ceil(_widest) + 2 * StickyHeaderTable::kCellPaddingX);
    }

private:
    static constexpr qsizetype kBatch = 4096;

    void measureBatch()
    {
        _widest = std::max(_widest, widestAmountText(_batch, 13));
        _batch.clear();
    }

    QStringList _batch;
    double _widest = 0;
};

// The six amounts of a ledger row; every text also widens the columns.
void appendLedgerAmounts(BooksRow &row, AmountWidthMeter &meter, bool opening, double debit, double credit,
                         double balance, Weight weight)
{
    for (int column = 0; column < 6; ++column) {
        row.cells.push_back(amount(ledgerAmountText(column, opening, debit, credit, balance), weight));
        meter.add(row.cells.back().text);
    }
}

void setAmountColumns(BooksTable &table, int first, AmountWidthMeter &meter)
{
    table.amountWidth = meter.width();
    for (int column = first; column < first + 6; ++column)
        table.widths[column] = table.amountWidth;
}

// The cells of the detail ledger, made from its rows when shown.
class DetailLedgerCells : public BooksRowSource {
public:
    explicit DetailLedgerCells(std::shared_ptr<const DetailLedgerRows> rows) : _rows(std::move(rows)) {}

    int rowCount() const override { return int(_rows->size()); }

    BooksCell cell(int row, int column) const override
    {
        const DetailLedgerRows::Entry &held = _rows->entry(std::size_t(row));
        const bool entry = held.kind == DetailLedgerRowKind::entry;
        const Weight strong = entry ? Weight::regular : Weight::semiBold;
        // The amounts read the held numbers; only the text columns need the row made whole.
        if (column >= 3)
            return amount(ledgerAmountText(column - 3, held.kind == DetailLedgerRowKind::opening, held.debit,
                                           held.credit, held.balance),
                          strong);
        const DetailLedgerRow line = (*_rows)[std::size_t(row)];
        switch (column) {
        case 0: return text(entry ? line.date : QString(), strong);
        case 1: {
            BooksCell voucher = text(entry ? line.voucherNo : QString(), strong);
            voucher.link = entry && line.voucherId.has_value();
            return voucher;
        }
        default: return text(line.resume, entry ? Weight::regular : Weight::bold);
        }
    }

    double fill(int row) const override
    {
        const DetailLedgerRowKind kind = _rows->entry(std::size_t(row)).kind;
        return kind == DetailLedgerRowKind::periodTotal || kind == DetailLedgerRowKind::yearTotal ? kTotalFill : 0;
    }

private:
    std::shared_ptr<const DetailLedgerRows> _rows;
};

} // namespace books_tables

BooksTable layoutGeneralLedger(const std::vector<GeneralLedgerRow> &rows)
{
    using namespace books_tables;
    BooksTable table;
    table.header = QStringList{QStringLiteral("科目编码"), QStringLiteral("科目名称"), QStringLiteral("期间"),
                               QStringLiteral("摘要")}
        + amountHeads();
    std::vector<BooksRow> cellRows;
    cellRows.reserve(rows.size());
    QString longestCode;
    AmountWidthMeter meter;
    TextWidthMeter names(appFont(13, QFont::DemiBold));
    for (const GeneralLedgerRow &line : rows) {
        const bool opening = line.kind == GeneralLedgerRowKind::opening;
        BooksRow row;
        row.fill = opening ? 0 : kTotalFill;
        row.cells.reserve(10);
        const Weight label = opening ? Weight::semiBold : Weight::regular;
        const Weight figures = opening ? Weight::regular : Weight::semiBold;
        keepLongest(longestCode, line.classId);
        row.cells.push_back(text(line.classId, label));
        row.cells.push_back(text(line.className, label));
        names.add(line.className);
        row.cells.push_back(amount(line.period, figures));
        row.cells.back().align = Align::left;
        row.cells.push_back(text(line.summary, opening ? Weight::semiBold : Weight::bold));
        appendLedgerAmounts(row, meter, opening, line.debit, line.credit, line.balance, figures);
        cellRows.push_back(std::move(row));
    }
    table.rows = std::make_shared<BooksCellRows>(std::move(cellRows));
    table.widths = {{0, TableColumnWidth::whole(wholeColumn(table.header[0], {longestCode}))},
                    {1, subjectNameColumn(table.header[1], 2.4, names)},
                    {2, TableColumnWidth::whole(
                            wholeColumn(table.header[2], {QStringLiteral("2024-12")}, amountFont(13)))},
                    {3, TableColumnWidth::whole(wholeColumn(table.header[3], rowLabels()))}};
    setAmountColumns(table, 4, meter);
    return table;
}

BooksTable layoutDetailLedger(std::shared_ptr<const DetailLedgerRows> rows)
{
    using namespace books_tables;
    BooksTable table;
    table.header = QStringList{QStringLiteral("日期"), QStringLiteral("凭证号"), QStringLiteral("摘要")} + amountHeads();
    AmountWidthMeter meter;
    for (std::size_t row = 0; row < rows->size(); ++row) {
        const DetailLedgerRows::Entry &line = rows->entry(row);
        const bool opening = line.kind == DetailLedgerRowKind::opening;
        for (int column = 0; column < 6; ++column)
            meter.add(ledgerAmountText(column, opening, line.debit, line.credit, line.balance));
    }
    TextWidthMeter summaries(appFont(13));
    for (const QString &summary : rows->resumes())
        summaries.add(summary);
    table.rows = std::make_shared<DetailLedgerCells>(std::move(rows));
    table.widths = {{0, TableColumnWidth::whole(wholeColumn(table.header[0], {QStringLiteral("2024-12-31")}))},
                    {1, TableColumnWidth::whole(wholeColumn(table.header[1], {QStringLiteral("记-99999")}))},
                    {2, textColumnGivingWay(table.header[2], 3, wholeColumn(table.header[2], rowLabels()), summaries)}};
    setAmountColumns(table, 3, meter);
    return table;
}

BooksTable layoutSubjectBalance(const std::vector<SubjectBalanceRow> &rows)
{
    using namespace books_tables;
    BooksTable table;
    table.header = QStringList{QStringLiteral("级次"), QStringLiteral("科目编码"), QStringLiteral("科目名称")} + amountHeads();
    std::vector<BooksRow> cellRows;
    cellRows.reserve(rows.size() + 1);
    QString longestCode;
    AmountWidthMeter meter;
    TextWidthMeter names(appFont(13));
    const auto appendAmounts = [&meter](BooksRow &row, const SubjectBalanceRow &line, Weight weight) {
        for (double value : {line.openingDebit, line.openingCredit, line.periodDebit, line.periodCredit,
                             line.closingDebit, line.closingCredit}) {
            const QString shown = twoDecimalTextOrBlank(value);
            row.cells.push_back(amount(shown, weight));
            meter.add(shown);
        }
    };
    for (const SubjectBalanceRow &line : rows) {
        BooksRow row;
        row.cells.reserve(9);
        row.cells.push_back(text(QString::number(line.effectiveLevel()), Weight::regular, Align::center));
        keepLongest(longestCode, line.classId);
        row.cells.push_back(text(line.classId));
        row.cells.push_back(text(line.name));
        names.add(line.name);
        appendAmounts(row, line, Weight::regular);
        cellRows.push_back(std::move(row));
    }
    BooksRow total;
    total.fill = 1;
    total.cells = {text({}), text({}), text(kTotalLabel, Weight::bold)};
    appendAmounts(total, subjectBalanceTotal(rows), Weight::bold);
    cellRows.push_back(std::move(total));
    table.rows = std::make_shared<BooksCellRows>(std::move(cellRows));
    table.widths = {{0, TableColumnWidth::fixed(52, wholeColumn(table.header[0], {QStringLiteral("5")}))},
                    {1, TableColumnWidth::whole(wholeColumn(table.header[1], {longestCode}))},
                    {2, subjectNameColumn(table.header[2], 3, names, wholeColumn(kTotalLabel, {}))}};
    setAmountColumns(table, 3, meter);
    return table;
}
