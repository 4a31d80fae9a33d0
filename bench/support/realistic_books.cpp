/*
 * Builds a repeatable year of vouchers from a seed and writes it as database rows. The chart is
 * made in memory first, and voucher lines point at its subjects instead of copying them, so it
 * must stay alive and unchanged while the months are written. Each month takes its random vouchers
 * first, then the rare ones, then the carry voucher, which needs the profit-and-loss sums gathered
 * from the other two. Amounts stay whole cents until they are stored as text. Fixed assets and the
 * money side follow inside the same transaction.
 */
#include "support/realistic_books.h"

#include "local/assets/fixed_asset_register.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"

#include <QHash>
#include <QStringList>

#include <cstdlib>

#include <random>
#include <vector>

namespace {

// The "-" in a name separates its levels; writeChart splits on it.
struct Subject {
    QString code;
    QString name;
};

// The vectors are groups to draw from at random, the single subjects are used by name. Lines keep
// pointers to both, so a group must not grow once vouchers are being made: a reallocation would
// leave those pointers dangling.
struct Chart {
    std::vector<Subject> banks, customers, suppliers, goods, revenue, cost, selling, admin, finance, taxes, payroll;
    Subject cash{"1001", "库存现金"}, inputVat{"2221001", "应交税费-应交增值税-进项税额"},
        outputVat{"2221002", "应交税费-应交增值税-销项税额"}, profit{"3103", "本年利润"},
        assets{"1601", "固定资产"}, depreciation{"1602", "累计折旧"}, entertainment{"5602099", "管理费用-业务招待费"},
        nonOperating{"5711", "营业外支出"}, deferred{"1801", "长期待摊费用"}, allowance{"1407", "存货跌价准备"},
        prepaid{"1123", "预付账款"}, advances{"2203", "预收账款"}, badDebt{"1231", "坏账准备"}, creditLoss{"5702", "信用减值损失"};
};

// Numbers the codes from 1 with three padded digits: parent "1002" and i = 8 give "1002008". Up to
// 999 children keep the same code length.
std::vector<Subject> children(const QString &parent, const QString &parentName, const QString &childName, int count)
{
    std::vector<Subject> subjects;
    for (int i = 1; i <= count; ++i)
        subjects.push_back({parent + QString::number(i).rightJustified(3, QLatin1Char('0')),
                            parentName + QLatin1Char('-') + childName + QString::number(i)});
    return subjects;
}

Chart makeChart()
{
    Chart chart;
    chart.banks = children("1002", "银行存款", "账户", 8);
    chart.customers = children("1122", "应收账款", "客户", 90);
    chart.suppliers = children("2202", "应付账款", "供应商", 80);
    chart.goods = children("1405", "库存商品", "商品", 40);
    chart.revenue = children("5001", "主营业务收入", "品类", 10);
    chart.cost = children("5401", "主营业务成本", "品类", 10);
    chart.selling = children("5601", "销售费用", "明细", 10);
    chart.admin = children("5602", "管理费用", "明细", 20);
    chart.finance = children("5603", "财务费用", "明细", 3);
    chart.taxes = children("5403", "税金及附加", "税种", 5);
    chart.payroll = children("2211", "应付职工薪酬", "明细", 3);
    return chart;
}

void writeChart(SqliteDatabase &db, const QString &taxId, const Chart &chart)
{
    const auto add = [&](const Subject &subject) {
        const QStringList names = subject.name.split(QLatin1Char('-'));
        // Replaces on conflict, so a subject already in the table does not stop the write. Codes
        // of up to four characters are level 1, longer ones level 2. Only the first two name parts
        // are stored: the input VAT subject keeps "应交税费" and "应交增值税", and a name without "-"
        // leaves the second part empty.
        db.insert(QStringLiteral("local_company_subjects"),
                  {{"tax_id", taxId},
                   {"class_id", subject.code},
                   {"class_level", subject.code.size() <= 4 ? 1 : 2},
                   {"class_name_one", names.value(0)},
                   {"class_name_two", names.value(1)}},
                  SqlConflict::replace);
    };
    for (const auto *group : {&chart.banks, &chart.customers, &chart.suppliers, &chart.goods, &chart.revenue, &chart.cost,
                              &chart.selling, &chart.admin, &chart.finance, &chart.taxes, &chart.payroll})
        for (const Subject &subject : *group)
            add(subject);
    for (const Subject &subject : {chart.cash, chart.inputVat, chart.outputVat, chart.profit, chart.assets, chart.depreciation,
                                   chart.entertainment, chart.nonOperating, chart.deferred, chart.allowance, chart.prepaid,
                                   chart.advances, chart.badDebt, chart.creditLoss})
        add(subject);
}

// One voucher line: side 0 is debit, 1 is credit. The cents may be negative, as in the red
// reversal, and the subject belongs to the chart.
struct Line {
    const Subject *subject;
    int side;
    qint64 cents;
};

// Draws balanced vouchers of two to six lines. Every draw advances the one random engine, so
// adding, removing or reordering a draw changes all vouchers after it, and with them the data that
// timings are compared on.
class Generator {
public:
    Generator(const Chart &chart, unsigned seed) : _chart(chart), _random(seed) {}

    std::vector<Line> voucher()
    {
        // Both bounds are inclusive, so the seven kinds are equally likely and payroll is the
        // default for 6.
        switch (pick(0, 6)) {
        case 0: return sale();
        case 1: return purchase();
        case 2: return twoLines(pickOf(_chart.suppliers), pickOf(_chart.banks), amount(500, 80000));
        case 3: return twoLines(pickOf(_chart.banks), pickOf(_chart.customers), amount(500, 90000));
        case 4: return expenses();
        case 5: return twoLines(pickOf(_chart.cost), pickOf(_chart.goods), amount(200, 60000));
        default: return payroll();
        }
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_random); }
    // The bounds are in whole currency units and the result in cents: amount(500, 80000) lies
    // between 50000 and 8000000.
    qint64 amount(qint64 low, qint64 high) { return std::uniform_int_distribution<qint64>(low * 100, high * 100)(_random); }
    // The group must not be empty, since the upper bound would then be -1.
    const Subject *pickOf(const std::vector<Subject> &group) { return &group[size_t(pick(0, int(group.size()) - 1))]; }

    static std::vector<Line> twoLines(const Subject *debit, const Subject *credit, qint64 cents)
    {
        return {{debit, 0, cents}, {credit, 1, cents}};
    }

    std::vector<Line> sale()
    {
        std::vector<Line> lines;
        const Subject *receiving = pick(0, 1) ? pickOf(_chart.customers) : pickOf(_chart.banks);
        qint64 total = 0;
        const int items = pick(1, 3);
        for (int i = 0; i < items; ++i) {
            const qint64 net = amount(100, 40000);
            // Integer division drops the fraction of a cent: a net of 10050 gives a VAT of 1306.
            // The total adds the same truncated figure, so both sides still agree.
            const qint64 vat = net * 13 / 100;
            lines.push_back({pickOf(_chart.revenue), 1, net});
            lines.push_back({&_chart.outputVat, 1, vat});
            total += net + vat;
        }
        // The receiving side goes in front because balanced() takes the first line as the debit.
        lines.insert(lines.begin(), Line{receiving, 0, total});
        // One, two or three items make 3, 5 or 7 lines. Only the last case is cut, losing the VAT
        // line of its third item, which is why the debit has to be summed again.
        lines.resize(std::min<size_t>(lines.size(), 6));
        return balanced(lines);
    }

    std::vector<Line> purchase()
    {
        const qint64 net = amount(100, 30000);
        const qint64 vat = net * 13 / 100;
        // The supplier is credited with the sum of the two debits, so the voucher balances however
        // the VAT was truncated.
        return {{pickOf(_chart.goods), 0, net}, {&_chart.inputVat, 0, vat}, {pickOf(_chart.suppliers), 1, net + vat}};
    }

    std::vector<Line> expenses()
    {
        std::vector<Line> lines;
        qint64 total = 0;
        const int items = pick(1, 4);
        for (int i = 0; i < items; ++i) {
            // One line in four is a selling expense; of the rest one in six is a finance expense,
            // so finance gets 1/8 and admin 5/8 of the lines.
            const auto &group = pick(0, 3) == 0 ? _chart.selling : (pick(0, 5) == 0 ? _chart.finance : _chart.admin);
            const qint64 cents = amount(10, 5000);
            lines.push_back({pickOf(group), 0, cents});
            total += cents;
        }
        // Four in five are paid from a bank account, one in five in cash. With up to four expenses
        // the voucher has at most five lines.
        lines.push_back({pick(0, 4) ? pickOf(_chart.banks) : &_chart.cash, 1, total});
        return lines;
    }

    std::vector<Line> payroll()
    {
        const qint64 cents = amount(5000, 90000);
        return {{pickOf(_chart.admin), 0, cents}, {pickOf(_chart.payroll), 1, cents}};
    }

    // A sale cut to six lines is balanced again on its first line.
    static std::vector<Line> balanced(std::vector<Line> lines)
    {
        // Expects the debit at index 0 and credits in all the other lines; the amount already on
        // the first line is overwritten.
        qint64 credit = 0;
        for (size_t i = 1; i < lines.size(); ++i)
            credit += lines[i].cents;
        lines[0].cents = credit;
        return lines;
    }

    const Chart &_chart;
    std::mt19937 _random;
};

struct RareVoucher {
    QString resume;
    std::vector<Line> lines;
};

// The month's vouchers of the rarer kinds every month has a few of: a red reversal, a fine, a
// business dinner, the amortisation of a fit-out (paid in January), a write-down of goods, a
// prepayment, an advance received and partly recognised, and a bad-debt provision.
std::vector<RareVoucher> rareVouchers(const Chart &chart, int month)
{
    const Subject *customer = &chart.customers.front();
    const Subject *bank = &chart.banks.front();
    // Amounts are in cents, so 128000 is 1280.00. The reversal carries its minus on both sides and
    // keeps debit and credit where a normal sale has them. Each entry balances by itself, because
    // nothing corrects these lines later.
    std::vector<RareVoucher> vouchers{
        {QStringLiteral("红字冲销多记收入"), {{customer, 0, -50000}, {&chart.revenue.front(), 1, -50000}}},
        {QStringLiteral("税收滞纳金罚款"), {{&chart.nonOperating, 0, 30000}, {bank, 1, 30000}}},
        {QStringLiteral("招待客户餐费"), {{&chart.entertainment, 0, 128000}, {bank, 1, 128000}}},
        {QStringLiteral("摊销办公室装修费"), {{&chart.admin.front(), 0, 100000}, {&chart.deferred, 1, 100000}}},
        {QStringLiteral("计提存货跌价准备"), {{&chart.nonOperating, 0, 20000}, {&chart.allowance, 1, 20000}}},
        {QStringLiteral("预付供应商货款"), {{&chart.prepaid, 0, 300000}, {bank, 1, 300000}}},
        {QStringLiteral("预收客户货款"), {{bank, 0, 500000}, {&chart.advances, 1, 500000}}},
        {QStringLiteral("预收款确认收入"), {{&chart.advances, 0, 200000}, {&chart.revenue.front(), 1, 200000}}},
        {QStringLiteral("计提坏账准备"), {{&chart.creditLoss, 0, 10000}, {&chart.badDebt, 1, 10000}}},
    };
    // January therefore has ten rare vouchers, the other months nine. The 24000.00 paid here is
    // the balance that the monthly 1000.00 draws on.
    if (month == 1)
        vouchers.push_back({QStringLiteral("支付办公室装修费"), {{&chart.deferred, 0, 2400000}, {bank, 1, 2400000}}});
    return vouchers;
}

QString amountText(qint64 cents, bool grouped)
{
    // Negative amounts are written without a comma, whatever the caller asked for.
    if (cents < 0)
        return QLatin1Char('-') + amountText(-cents, false);
    QString text = QString::number(cents / 100) + QLatin1Char('.') + QString::number(cents % 100).rightJustified(2, QLatin1Char('0'));
    // From 1000.00 upwards one comma goes before the last three whole digits: 12345678 becomes
    // "123456.78", and inserting at 9 - 6 = 3 gives "123,456.78".
    if (grouped && cents >= 100000)
        text.insert(text.size() - 6, QLatin1Char(','));
    return text;
}

} // namespace

void RealisticBooks::writeAssets(SqliteDatabase &db) const
{
    static const char *categories[] = {"building", "machine", "vehicle", "electronics", "furniture", "other"};
    // An engine of its own keeps the vouchers the same however many assets are asked for.
    std::mt19937 random(seed + 1);
    for (int i = 0; i < fixedAssets; ++i) {
        // Months run from 1 to 12 and the day is fixed at the 15th, so the date is valid in any
        // month.
        const int month = 1 + int(random() % 12);
        FixedAssets::upsert(db, {.taxId = taxId,
                                 .categoryId = QString::fromLatin1(categories[i % 6]),
                                 .name = QStringLiteral("资产") + QString::number(i + 1),
                                 .originalValue = double(1000 + random() % 200000),
                                 .startUseDate = QString::number(year - 1) + QLatin1Char('-')
                                                 + QString::number(month).rightJustified(2, QLatin1Char('0'))
                                                 + QStringLiteral("-15")});
    }
}

qint64 RealisticBooks::writeInto(SqliteDatabase &db) const
{
    const Chart chart = makeChart();
    Generator generator(chart, seed);
    qint64 lineCount = 0;
    inTransaction(db, [&] {
        writeChart(db, taxId, chart);
        const QString voucherInsert(QStringLiteral(
            "INSERT INTO local_vouchers (tax_id, period, voucher_word, voucher_no, date_record, resume, audit_status,"
            " voided, created_at) VALUES (?, ?, '记', ?, ?, ?, ?, 0, ?)"));
        const QString lineInsert(QStringLiteral(
            "INSERT INTO local_voucher_entries (voucher_id, tax_id, line_no, class_id, class_name, class_side, amount,"
            " resume) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // Writes one voucher with its lines, repeating the voucher's text on each line. The day is
        // 1 + number % 28, from 01 to 28, so it exists in February too: number 27 falls on the
        // 28th and number 28 on the 1st.
        const auto write = [&](const QString &period, int number, const QString &resume, const std::vector<Line> &lines) {
            const QString date = period + QStringLiteral("-") + QString::number(1 + number % 28).rightJustified(2, QLatin1Char('0'));
            // Statements are prepared once and reused by the connection.
            db.execute(voucherInsert, {taxId, period, number, date, resume, number % 3 == 0 ? 1 : 0,
                                       QString(date + QStringLiteral("T09:00:00.000"))});
            // Must be read before the first line is inserted, as that insert sets a new last id.
            const qint64 voucherId = db.lastInsertId();
            int lineNo = 0;
            for (const Line &line : lines) {
                ++lineNo;
                // The comma form is asked for when number + lineNo is divisible by 7, so readers
                // of the amounts meet both spellings.
                db.execute(lineInsert, {voucherId, taxId, lineNo, line.subject->code, line.subject->name, line.side,
                                        amountText(line.cents, (number + lineNo) % 7 == 0), resume});
                ++lineCount;
            }
        };

        const int perMonth = vouchers / 12;
        for (int month = 1; month <= 12; ++month) {
            const QString period = QString::number(year) + QLatin1Char('-') + QString::number(month).rightJustified(2, QLatin1Char('0'));
            const std::vector<RareVoucher> rare = fullBooks ? rareVouchers(chart, month) : std::vector<RareVoucher>{};
            // Leaves room for the rare vouchers and one carry voucher. With 10000 vouchers
            // perMonth is 833, so eleven months hold 833 and December takes the remaining 837.
            // Without the carry each month has one voucher fewer. Full books need at least 132
            // vouchers, or January's count falls below zero.
            const int count = (month == 12 ? vouchers - perMonth * 11 - 1 : perMonth - 1) - int(rare.size());
            QHash<const Subject *, qint64> profitAndLoss; // net debit of each P&L code this month
            // The sums are keyed by the subject's address, which works because each code has a
            // single Subject in the chart.
            const auto writeCounted = [&](int number, const QString &resume, const std::vector<Line> &lines) {
                for (const Line &line : lines)
                    if (line.subject->code.startsWith(QLatin1Char('5')))
                        profitAndLoss[line.subject] += line.side == 0 ? line.cents : -line.cents;
                write(period, number, resume, lines);
            };
            for (int number = 1; number <= count; ++number)
                writeCounted(number, QStringLiteral("业务往来"), generator.voucher());
            for (size_t i = 0; i < rare.size(); ++i)
                writeCounted(count + 1 + int(i), rare[i].resume, rare[i].lines);
            // The month's carry voucher: every P&L code back to zero against the current-year profit.
            std::vector<Line> carry;
            qint64 net = 0;
            // Stops at five codes, which with the profit line makes six lines at most.
            for (auto it = profitAndLoss.cbegin(); it != profitAndLoss.cend() && carry.size() < 5; ++it) {
                if (it.value() == 0)
                    continue;
                // Each code is booked on the side opposite its balance. Net debits of 30000 and
                // -50000 give a credit of 30000 and a debit of 50000; net is then -20000, so
                // profit is credited with 20000 and both sides come to 50000.
                carry.push_back({it.key(), it.value() > 0 ? 1 : 0, std::abs(it.value())});
                net += it.value();
            }
            if (monthEndCarry && !carry.empty()) {
                carry.push_back({&chart.profit, net > 0 ? 0 : 1, std::abs(net)});
                // Goes through write, not writeCounted, and takes the number right after the rare
                // vouchers, so the month's numbering has no gap.
                write(period, count + int(rare.size()) + 1, period + QStringLiteral("月末损益结转"), carry);
            }
        }
        writeAssets(db);
        if (fullBooks)
            writeMoneySide(db);
    });
    return lineCount;
}
