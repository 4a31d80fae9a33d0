#pragma once

#include "local/db/sqlite_database.h"

#include <QString>

// The records beside the vouchers that LedgerFixture does not write (fixed assets, declaration
// files, closed months), with plain bound inserts into a real ledger file for one company.
class CheckRecords {
public:
    CheckRecords(SqliteDatabase &db, QString taxId) : _db(db), _taxId(std::move(taxId)) {}

    void asset(const QString &name, double originalValue, double accumulated, const QString &status = QStringLiteral("active"))
    {
        _db.insert(QStringLiteral("local_fixed_assets"), {{"tax_id", _taxId},
                                                          {"asset_no", QStringLiteral("GD-%1").arg(++_assets, 4, 10, QLatin1Char('0'))},
                                                          {"name", name},
                                                          {"category_id", QStringLiteral("office")},
                                                          {"category_label", QStringLiteral("办公设备")},
                                                          {"original_value", originalValue},
                                                          {"useful_years", 5},
                                                          {"start_use_date", QStringLiteral("2023-01-10")},
                                                          {"asset_class_id", QStringLiteral("1601")},
                                                          {"asset_class_name", QStringLiteral("固定资产")},
                                                          {"expense_class_id", QStringLiteral("5602")},
                                                          {"expense_class_name", QStringLiteral("管理费用")},
                                                          {"accumulated_depreciation", accumulated},
                                                          {"status", status},
                                                          {"created_at", QStringLiteral("2024-01-01T00:00:00.000")}});
    }

    void declareReport(const QString &period, const QString &reportType, const QString &path)
    {
        _db.insert(QStringLiteral("local_declare_reports"),
                   {{"tax_id", _taxId}, {"period", period}, {"report_type", reportType}, {"file_path", path}});
    }

    void closeMonth(const QString &period)
    {
        _db.insert(QStringLiteral("local_periods"), {{"tax_id", _taxId}, {"period", period}, {"closed", 1},
                                                     {"closed_at", QStringLiteral("2024-04-01T00:00:00.000")}});
    }

private:
    SqliteDatabase &_db;
    QString _taxId;
    int _assets = 0;
};

#include "support/agent_ledger_fixture.h"

// Checks run through the real runner on a real ledger file seeded with vouchers and records, and
// compared row by row: (arguments, period) → message or its first line, the whole summary as JSON.
class LedgerChecksTest : public AgentLedgerTest {
protected:
    void write(std::function<void(LedgerFixture &books, CheckRecords &records)> fill)
    {
        auto task = ledger.withDb([fill = std::move(fill), id = taxId](SqliteDatabase &db) {
            LedgerFixture books(db, id);
            CheckRecords records(db, id);
            fill(books, records);
        });
        await(std::move(task));
    }

    struct Row {
        const char *args; // the step's arguments as JSON
        const char *period;
        QString message;  // the whole message, or its first line when firstLineOnly
        QString summary;
        bool firstLineOnly = false;
    };

    void expectRows(const std::vector<Row> &rows)
    {
        for (const Row &row : rows) {
            const AgentStepLocalResult result = check(args(row.args), QString::fromUtf8(row.period));
            EXPECT_TRUE(result.ok) << row.args << row.period;
            const QString message = row.firstLineOnly ? result.message.section(QLatin1Char('\n'), 0, 0) : result.message;
            EXPECT_EQ(message, row.message) << row.args << " " << row.period;
            EXPECT_EQ(result.summary.toJsonText(), row.summary) << row.args << " " << row.period;
        }
    }

    // Books of their own for one situation: the company's tax id names the situation.
    void writeCompany(const char *company, std::function<void(LedgerFixture &books, CheckRecords &records)> fill)
    {
        taxId = QString::fromUtf8(company);
        write(std::move(fill));
    }

    struct CompanyRow {
        const char *company;
        Row row;
    };

    void expectCompanyRows(const std::vector<CompanyRow> &rows)
    {
        for (const CompanyRow &row : rows) {
            SCOPED_TRACE(row.company);
            taxId = QString::fromUtf8(row.company);
            expectRows({row.row});
        }
    }
};
