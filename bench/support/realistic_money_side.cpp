/*
 * Fills the tables beside the vouchers with rows computed from loop counters alone, without any
 * random draw, so each month gets the same pattern and each run the same rows. The remainders of
 * the counter decide which rows are the special ones a check can find. writeInto calls it last,
 * within its transaction and for full books only, and it opens no transaction itself.
 */
#include "support/realistic_books.h"

#include "local/db/sqlite_database.h"
#include "util/period_util.h"

#include <QStringList>
#include <QVariant>

// Per month 300 bank flows (four in five written off), 60 open items, 200 invoices and a roster of
// 30 with two owners; ten staff loans of the year before; 40 other companies in the same books.
void RealisticBooks::writeMoneySide(SqliteDatabase &db) const
{
    const QString created = QStringLiteral("2024-01-01T00:00:00.000");
    // A mix of companies, personal names, a tax office and an expense claim. As the list has six
    // entries and the direction follows i % 2, each party keeps to one direction in the flows and
    // invoices; a list of odd length would change that.
    const QStringList parties = {"杭州星河科技有限公司", "张三", "上海云帆有限公司", "李四", "国家税务总局杭州市税务局", "王五报销"};
    for (const QString &month : PeriodUtil::monthsOfYear(year)) {
        for (int i = 0; i < 300; ++i) {
            const QString date = month + QStringLiteral("-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            // Amounts run from 500 to 11563, as i * 37 stays below 40000 here. A null voucher_id
            // marks the 60 flows a month that are not written off.
            db.insert(QStringLiteral("local_bank_flows"),
                      {{"tax_id", taxId}, {"trade_date", date}, {"direction", 1 + i % 2}, {"amount", 500.0 + (i * 37) % 40000},
                       {"counterpart", parties[i % parties.size()]}, {"resume", i % 7 == 0 ? QStringLiteral("股东借款") : QStringLiteral("货款")},
                       {"voucher_id", i % 5 == 0 ? QVariant() : QVariant(i + 1)}, {"created_at", created}});
        }
        for (int i = 0; i < 60; ++i) {
            // Gives 20 advances and 40 other receivables a month. The remaining amount equals the
            // full amount, so nothing has been settled yet.
            const bool advance = i % 3 == 0;
            db.insert(QStringLiteral("local_open_items"),
                      {{"tax_id", taxId}, {"item_type", advance ? QStringLiteral("advance") : QStringLiteral("other_recv")},
                       {"class_id", advance ? QStringLiteral("2203") : QStringLiteral("1221")},
                       {"class_name", advance ? QStringLiteral("预收账款") : QStringLiteral("其他应收款")}, {"amount", 1000.0 + i},
                       {"remaining", 1000.0 + i}, {"period", month}, {"counterpart", parties[i % parties.size()]},
                       {"resume", i % 4 == 0 ? QStringLiteral("员工借款") : QStringLiteral("往来")}, {"created_at", created},
                       {"updated_at", created}});
        }
        for (int i = 0; i < 200; ++i) {
            // The month in front keeps invoice numbers distinct across the year. Rate and tax
            // amount repeat the same i % 3 test and must change together: i = 1 gives 101 at 0.13,
            // a tax of 13.13.
            db.insert(QStringLiteral("local_invoices"),
                      {{"tax_id", taxId}, {"direction", 1 + i % 2}, {"period", month}, {"invoice_date", QString(month + QStringLiteral("-10"))},
                       {"invoice_no", QString(month + QString::number(i))}, {"counterpart", parties[i % parties.size()]}, {"amount", 100.0 + i},
                       {"goods_name", QStringLiteral("服务费")}, {"tax_rate", i % 3 == 0 ? 0.06 : 0.13},
                       {"tax_amount", (100.0 + i) * (i % 3 == 0 ? 0.06 : 0.13)},
                       {"issue_status", i % 10 == 0 ? QStringLiteral("待认证") : QStringLiteral("已认证")},
                       {"voucher_id", i % 4 == 0 ? QVariant() : QVariant(i + 1)}, {"created_at", created}});
        }
        for (int i = 0; i < 30; ++i) {
            // The same 30 names and IDs return every month, the first two as shareholders.
            db.insert(QStringLiteral("local_iit_employees"),
                      {{"tax_id", taxId}, {"period", month}, {"xm", QStringLiteral("员工%1").arg(i)},
                       {"zzhm", QStringLiteral("ID%1").arg(i)}, {"sfgy", i < 2 ? QStringLiteral("股东") : QStringLiteral("雇员")}});
        }
    }
    // Loans to staff still open from the spring of the year before.
    const QString yearBefore = QString::number(year - 1) + QStringLiteral("-03");
    // The borrowers are numbers 0 to 9 of the roster above, so loans and roster can be matched by
    // name. For 2024 the period is "2023-03".
    for (int i = 0; i < 10; ++i) {
        db.insert(QStringLiteral("local_open_items"),
                  {{"tax_id", taxId}, {"item_type", QStringLiteral("other_recv")}, {"class_id", QStringLiteral("1221")},
                   {"class_name", QStringLiteral("其他应收款")}, {"amount", 2000.0 + i}, {"remaining", 2000.0 + i},
                   {"period", yearBefore}, {"counterpart", QStringLiteral("员工%1").arg(i)}, {"resume", QStringLiteral("员工借款")},
                   {"created_at", created}, {"updated_at", created}});
    }
    for (int i = 0; i < 40; ++i) {
        // Padding to four digits gives every company a tax id of equal length, from PEER0000 to
        // PEER0039.
        db.insert(QStringLiteral("local_companies"), {{"tax_id", QStringLiteral("9133010000PEER%1").arg(i, 4, 10, QLatin1Char('0'))},
                                                      {"company_name", QStringLiteral("杭州第%1贸易有限公司").arg(i)},
                                                      {"created_at", created}});
    }
}
