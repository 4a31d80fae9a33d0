/*
 * Turns a voucher into the text and figures of its printed forms, without any drawing. The entries
 * are sorted and reduced to printable rows, summed over the whole voucher, and then dealt out in
 * fives to copies of one base form. The total in words is built from the decimal text in groups of
 * four digits, highest group first.
 */
#include "documents/voucher_print_forms.h"

#include "util/amount.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace voucher_print_forms_detail {

const QChar kDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};

// A group of four digits (1 to 9999): inner zeros write one 零, leading and trailing ones nothing.
QString sectionText(QStringView fourDigits)
{
    static const QString units[] = {QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QString()};
    QString text;
    bool started = false;
    bool zeroPassed = false;
    for (int i = 0; i < 4; ++i) {
        const int digit = fourDigits[i].digitValue();
        if (digit == 0) {
            // A zero counts only after a digit has been written, and its 零 waits for the next
            // non-zero digit. So 1005 gives 壹仟零伍, 0050 gives 伍拾 and 1200 gives 壹仟贰佰.
            zeroPassed = started;
            continue;
        }
        if (zeroPassed)
            text += kDigits[0];
        text += kDigits[digit];
        text += units[i];
        started = true;
        zeroPassed = false;
    }
    return text;
}

// 万 and 亿 alternate upwards: "", 万, 亿, 万亿, 亿亿, 万亿亿 ...
QString groupUnit(int group)
{
    QString unit = group % 2 == 1 ? QStringLiteral("万") : QString();
    for (int i = 0; i < group / 2; ++i)
        unit += u'亿';
    return unit;
}

// The integer part's digits, without leading zeros.
QString integerText(const QString &digits)
{
    QStringList groups; // lowest first
    for (qsizetype end = digits.size(); end > 0; end -= 4) {
        const qsizetype begin = std::max<qsizetype>(0, end - 4);
        // Cut from the right and padded to four digits: 12345 becomes "2345" and "0001".
        groups << digits.mid(begin, end - begin).rightJustified(4, u'0');
    }
    QString joined;
    for (int group = int(groups.size()) - 1; group >= 0; --group) {
        const int value = groups[group].toInt();
        // A group of zeros writes neither digits nor unit. For 100000005 the middle group is
        // skipped, and the lowest, being below 1000, brings its own 零: 壹亿零伍.
        if (value == 0)
            continue;
        QString text = sectionText(groups[group]) + groupUnit(group);
        // The digits have no leading zeros, so every group below the top one has a higher one.
        if (value < 1000 && group + 1 < groups.size())
            text.prepend(kDigits[0]);
        joined += text;
    }
    // Runs of 零 shrink to one; a trailing one goes.
    QString collapsed;
    for (const QChar c : joined) {
        if (c == kDigits[0] && collapsed.endsWith(kDigits[0]))
            continue;
        collapsed += c;
    }
    if (collapsed.endsWith(kDigits[0]))
        collapsed.chop(1);
    return collapsed;
}

std::vector<VoucherPrintRow> printRows(const LocalVoucher &voucher)
{
    std::vector<LocalVoucherEntry> entries = voucher.entries;
    // Entries on the same side with equal line numbers keep the order they have in the voucher,
    // which is why the sort is a stable one.
    std::stable_sort(entries.begin(), entries.end(), [](const LocalVoucherEntry &a, const LocalVoucherEntry &b) {
        if (a.isDebit() != b.isDebit())
            return a.isDebit();
        return a.lineNo < b.lineNo;
    });
    std::vector<VoucherPrintRow> rows;
    rows.reserve(entries.size());
    for (const LocalVoucherEntry &entry : entries) {
        VoucherPrintRow row;
        const QString summary = entry.resume.trimmed();
        // An entry with a blank summary shows the voucher's own.
        row.summary = summary.isEmpty() ? voucher.resume.trimmed() : summary;
        row.subject = QString(entry.classId + u' ' + entry.className).trimmed();
        const double amount = parseAmount(entry.amount);
        // Exactly one side is set; the other stays without a value, which prints as an empty cell.
        if (entry.isDebit())
            row.debit = amount;
        else
            row.credit = amount;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace voucher_print_forms_detail

QString VoucherForm::displayNo() const
{
    if (formCount <= 1)
        return voucherNumber;
    return voucherNumber + u'(' + QString::number(formIndex) + u'/' + QString::number(formCount) + u')';
}

QString amountToChineseUpper(double amount)
{
    namespace detail = voucher_print_forms_detail;
    // Rounded before the sign is looked at, so a tiny negative amount such as -0.001 becomes 零元整
    // and gets no 负.
    const double rounded = roundedToCents(amount);
    if (rounded < 0)
        return QStringLiteral("负") + amountToChineseUpper(-rounded);
    // Infinity and NaN have no digits to spell out, so they end here as well.
    if (rounded == 0 || !std::isfinite(rounded))
        return QStringLiteral("零元整");
    // The two-decimal text holds every digit exactly, however large the amount.
    const QString text = QString::number(rounded, 'f', 2);
    const qsizetype dot = text.indexOf(u'.');
    const int jiao = text[dot + 1].digitValue();
    const int fen = text[dot + 2].digitValue();
    const QString integer = detail::integerText(text.left(dot));
    // Below one yuan the integer text is empty and 零 stands in. So 0.05 gives 零元零伍分: the second 零
    // holds the place of the missing 角.
    QString words = (integer.isEmpty() ? QString(detail::kDigits[0]) : integer) + u'元';
    if (jiao == 0 && fen == 0)
        return words + u'整';
    if (jiao > 0)
        words += detail::kDigits[jiao] + QStringLiteral("角");
    else
        words += detail::kDigits[0];
    if (fen > 0)
        words += detail::kDigits[fen] + QStringLiteral("分");
    return words;
}

std::vector<VoucherForm> splitVoucherForms(const LocalVoucher &voucher, const QString &companyName,
                                           const QString &preparer)
{
    std::vector<VoucherPrintRow> rows = voucher_print_forms_detail::printRows(voucher);
    double debit = 0;
    double credit = 0;
    for (const VoucherPrintRow &row : rows) {
        debit += row.debit.value_or(0);
        credit += row.credit.value_or(0);
    }
    VoucherForm base;
    base.companyName = companyName;
    base.date = voucher.date;
    base.voucherNumber = voucher.voucherWord + u'-' + QString::number(voucher.voucherNo);
    base.attachmentCount = voucher.attachmentPath.trimmed().isEmpty() ? 0 : 1;
    base.debitTotal = roundedToCents(debit);
    base.creditTotal = roundedToCents(credit);
    // The words follow the debit total, and the credit total only when the debit total is not
    // above zero.
    base.amountInWords = amountToChineseUpper(base.debitTotal > 0 ? base.debitTotal : base.creditTotal);
    base.preparer = preparer;

    // Division rounded up, with one form at least: no rows give max(1, 4 / 5 = 0) = 1, five give 9
    // / 5 = 1 and six give 10 / 5 = 2.
    const int count = std::max(1, int((rows.size() + VoucherForm::kRows - 1) / VoucherForm::kRows));
    std::vector<VoucherForm> forms(std::size_t(count), base);
    for (int k = 0; k < count; ++k) {
        VoucherForm &form = forms[std::size_t(k)];
        form.formIndex = k + 1;
        form.formCount = count;
        const std::size_t begin = std::size_t(k) * VoucherForm::kRows;
        const std::size_t end = std::min(rows.size(), begin + VoucherForm::kRows);
        // The ranges of the forms do not overlap, so each row is moved only once. The last form
        // may hold fewer than five; the page layout fills it up with blank rows.
        for (std::size_t i = begin; i < end; ++i)
            form.rows.push_back(std::move(rows[i]));
    }
    return forms;
}
