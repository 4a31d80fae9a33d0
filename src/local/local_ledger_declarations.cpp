/*
 * Keeps the data behind tax declarations: partners, report files and employee rows, all through
 * DeclareStore inside withDb. Partners belong to a tax id, while report files and employee lists
 * are also addressed by period.
 */
#include "local/local_ledger.h"

QCoro::Task<std::vector<DeclarePartnerItem>> LocalLedger::listDeclarePartners(QString taxId)
{
    return withDb([taxId](SqliteDatabase &db) { return DeclareStore::listPartners(db, taxId); });
}

// The list is moved into the callback, and since the lambda is not mutable it reaches DeclareStore
// as const.
QCoro::Task<void> LocalLedger::replaceDeclarePartners(std::vector<DeclarePartnerItem> partners, QString taxId)
{
    return withDb([partners = std::move(partners), taxId](SqliteDatabase &db) {
        DeclareStore::replacePartners(db, partners, taxId);
    });
}

QCoro::Task<std::vector<DeclareReportFile>> LocalLedger::listDeclareReports(QString period, QString taxId)
{
    return withDb([period, taxId](SqliteDatabase &db) { return DeclareStore::listReports(db, period, taxId); });
}

// All five arguments are QString and are passed on in this same order, so a swapped name and path
// would go unnoticed by the compiler.
QCoro::Task<void> LocalLedger::upsertDeclareReport(QString fileName, QString filePath, QString period,
                                                   QString reportType, QString taxId)
{
    return withDb([=](SqliteDatabase &db) { DeclareStore::upsertReport(db, fileName, filePath, period, reportType, taxId); });
}

QCoro::Task<void> LocalLedger::clearDeclareReport(QString period, QString reportType, QString taxId)
{
    return withDb([=](SqliteDatabase &db) { DeclareStore::clearReport(db, period, reportType, taxId); });
}

QCoro::Task<std::vector<IitEmployeeRow>> LocalLedger::listIitEmployees(QString period, QString taxId)
{
    return withDb([period, taxId](SqliteDatabase &db) { return DeclareStore::listIitEmployees(db, period, taxId); });
}

QCoro::Task<void> LocalLedger::replaceIitEmployees(std::vector<IitEmployeeRow> employees, QString period, QString taxId)
{
    return withDb([employees = std::move(employees), period, taxId](SqliteDatabase &db) {
        DeclareStore::replaceIitEmployees(db, employees, period, taxId);
    });
}

// No period or tax id is passed beside the row, unlike replaceIitEmployees, so the employee value
// itself has to carry whatever places it.
QCoro::Task<void> LocalLedger::upsertIitEmployee(IitEmployeeRow employee)
{
    return withDb([employee](SqliteDatabase &db) { DeclareStore::upsertIitEmployee(db, employee); });
}
