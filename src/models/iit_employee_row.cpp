/*
 * Converts payroll employee rows between server JSON, local database rows and the ordered payload
 * sent back, and decides which rows stand for real people. Local rows go through the server
 * reader, so both sources share the same keys and defaults. Hire dates are normalised both on
 * reading and on sending, which also covers a date set on the row in between.
 */
#include "models/iit_employee_row.h"

#include "models/json_read.h"
#include "models/roster_placeholder.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString orDefault(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// Whole words are matched exactly, while a fragment matches anywhere: "加班工资" is rejected through
// "工资" although it is not in the word list.
bool isHeaderOrTotalWord(const QString &name)
{
    static const QStringList words = {
        "姓名", "员工姓名", "职工姓名", "员工", "职工", "序号", "工号", "部门", "备注",
        "合计", "小计", "总计", "应发", "实发", "计税", "应发工资", "实发工资", "计税工资",
        "养老", "养老保险", "基本养老保险", "医疗", "医疗保险", "医保", "失业", "失业保险",
        "工伤", "生育", "公积金", "住房公积金", "社保", "个人社保", "个税", "代扣个税", "个人所得税",
    };
    static const QStringList fragments = {"保险", "公积金", "工资", "代扣"};
    if (words.contains(name))
        return true;
    for (const QString &fragment : fragments) {
        if (name.contains(fragment))
            return true;
    }
    return false;
}

// Two-digit years turn over at 70: 69 is 2069 and 70 is 1970.
int yearFromShort(int value)
{
    return value <= 69 ? 2000 + value : 1900 + value;
}

} // namespace

IitEmployeeRow IitEmployeeRow::fromServerJson(const QJsonObject &json)
{
    // A default-constructed row supplies the fallbacks, so they are defined only by the member
    // initialisers.
    const IitEmployeeRow defaults;
    return IitEmployeeRow{
        .id = json::optionalInteger(json, "id"),
        .taxId = json::text(json, "tax_id"),
        .period = json::text(json, "period"),
        .xm = json::text(json, "xm"),
        .zzlx = json::text(json, "zzlx", defaults.zzlx),
        .zzhm = json::text(json, "zzhm"),
        .lxdh = json::text(json, "lxdh"),
        .rzsgrq = normalizeHireDate(json::text(json, "rzsgrq")),
        .sfgy = json::text(json, "sfgy", defaults.sfgy),
        .sre = json::real(json, "sre"),
        .jbylaobxf = json::real(json, "jbylaobxf"),
        .jbylbxf = json::real(json, "jbylbxf"),
        .sybxf = json::real(json, "sybxf"),
        .zfgjj = json::real(json, "zfgjj"),
        .source = json::text(json, "source", defaults.source),
        .role = json::text(json, "role", defaults.role),
    };
}

IitEmployeeRow IitEmployeeRow::fromLocalRow(const QVariantMap &row)
{
    return fromServerJson(json::fromRow(row));
}

// The id, tax id and period are left out. Blank role, document type, sfgy and source go out as
// their defaults, and the id number as whatever knownIdNumber returns for it.
OrderedJsonMap IitEmployeeRow::toOrderedServerJson() const
{
    const IitEmployeeRow defaults;
    return {
        {"role", orDefault(role, defaults.role)},
        {"xm", xm.trimmed()},
        {"zzlx", orDefault(zzlx, defaults.zzlx)},
        {"zzhm", RosterPlaceholder::knownIdNumber(zzhm)},
        {"lxdh", lxdh.trimmed()},
        {"rzsgrq", normalizeHireDate(rzsgrq)},
        {"sfgy", orDefault(sfgy, defaults.sfgy)},
        {"sre", sre},
        {"jbylaobxf", jbylaobxf},
        {"jbylbxf", jbylbxf},
        {"sybxf", sybxf},
        {"zfgjj", zfgjj},
        {"source", orDefault(source, defaults.source)},
    };
}

QJsonObject IitEmployeeRow::toServerJson() const
{
    return toOrderedServerJson().toJsonObject();
}

bool IitEmployeeRow::isUsablePayrollPerson() const
{
    const QString name = xm.trimmed();
    if (name.isEmpty() || isHeaderOrTotalWord(name))
        return false;
    // A known id number is enough even when all amounts are zero; without one, at least one amount
    // must be positive.
    if (!RosterPlaceholder::knownIdNumber(zzhm).isEmpty())
        return true;
    return sre > 0 || jbylaobxf > 0 || jbylbxf > 0 || sybxf > 0 || zfgjj > 0;
}

// Gives "YYYY-MM-DD" when the text can be read as a date, and otherwise the trimmed input, so
// unreadable text is kept for the user.
QString normalizeHireDate(const QString &text)
{
    const QString input = text.trimmed();
    if (input.isEmpty())
        return {};

    QString cleaned = input;
    // "2024年3月5日" becomes "2024-3-5" once the day sign is removed below.
    for (const QString separator : {"/", ".", "年", "月"})
        cleaned.replace(separator, "-");
    // Blanks vanish too, so "2024 03 05" turns into eight digits and takes the branch for them.
    cleaned.remove(QStringLiteral("日")).remove(QChar(' '));
    // Dashes at either end, as from "2024.3.5.", would add empty parts to the split.
    while (cleaned.startsWith('-'))
        cleaned.remove(0, 1);
    while (cleaned.endsWith('-'))
        cleaned.chop(1);

    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    if (eightDigits.match(cleaned).hasMatch())
        return cleaned.left(4) + '-' + cleaned.mid(4, 2) + '-' + cleaned.right(2);

    const QStringList parts = cleaned.split('-');
    if (parts.size() != 3)
        return input;
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        // A time after the date ends up here: "2024-03-05 00:00:00" has "0500:00:00" as its last
        // part and comes back as given.
        if (!ok)
            return input;
    }
    const auto [a, b, c] = numbers;

    int year = 0, month = 0, day = 0;
    if (parts[0].size() == 4) {
        year = a, month = b, day = c;
    } else if (parts[2].size() == 4) {
        year = c;
        // With the year last, the month is taken first unless that number exceeds 12: "5/3/2024"
        // is May 3, while "15/3/2024" is March 15.
        if (a <= 12)
            month = a, day = b;
        else
            day = a, month = b;
    } else if (parts[0].size() > 2 || parts[2].size() > 2) {
        // Without a four-digit year, an outer part longer than two digits fits no known order.
        return input;
    } else if (a > 12) {
        // A first number above 12 cannot be a month, so it is the year: "24-3-5" is 2024-03-05.
        year = yearFromShort(a), month = b, day = c;
    } else {
        // Otherwise the order is month, day, year, so "3-5-24" is also 2024-03-05.
        month = a, day = b, year = yearFromShort(c);
    }

    // Impossible dates such as "2024-2-30" come back as typed instead of being rolled over.
    if (year < 1900 || year > 2100 || !QDate::isValid(year, month, day))
        return input;
    return QStringLiteral("%1-%2-%3").arg(year).arg(month, 2, 10, QChar('0')).arg(day, 2, 10, QChar('0'));
}
