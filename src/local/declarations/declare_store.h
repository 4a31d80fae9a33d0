#pragma once

#include "models/declare_partner_item.h"
#include "models/declare_report_file.h"
#include "models/iit_employee_row.h"

#include <QString>

#include <vector>

class SqliteDatabase;

// What a tax declaration needs of a company, kept as the callers hand it over: its partners, the
// statement files of a period and the income-tax roster of a month. Tax ids, periods and text fields
// are stored trimmed; nothing else is checked.
namespace DeclareStore {

// In order of insertion.
std::vector<DeclarePartnerItem> listPartners(SqliteDatabase &db, const QString &taxId);
// Replaces the company's partners in one transaction; of two partners with one ID number the later stays.
void replacePartners(SqliteDatabase &db, const std::vector<DeclarePartnerItem> &partners, const QString &taxId);

std::vector<DeclareReportFile> listReports(SqliteDatabase &db, const QString &period, const QString &taxId);
// One row per company, period and report type; the file an earlier row named is not touched.
void upsertReport(SqliteDatabase &db, const QString &fileName, const QString &filePath, const QString &period,
                  const QString &reportType, const QString &taxId);
void clearReport(SqliteDatabase &db, const QString &period, const QString &reportType, const QString &taxId);

// In order of insertion.
std::vector<IitEmployeeRow> listIitEmployees(SqliteDatabase &db, const QString &period, const QString &taxId);
// Replaces the company's roster of the month in one transaction, rows in the order given.
void replaceIitEmployees(SqliteDatabase &db, const std::vector<IitEmployeeRow> &employees, const QString &period,
                         const QString &taxId);
// One row per company, month and ID number; a new row id on every write.
void upsertIitEmployee(SqliteDatabase &db, const IitEmployeeRow &employee);

} // namespace DeclareStore
