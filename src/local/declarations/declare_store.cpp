/*
 * Reads and writes three tables of declaration data through SqliteDatabase: partners, report files
 * and the monthly income-tax roster. Tax ids, periods and report types are trimmed both when
 * stored and when searched for, so " A1 " and "A1" name the same rows. Reads turn rows into model
 * records by column name. Writes insert with SqlConflict::replace, which leaves it to the tables'
 * unique keys to decide what counts as the same entry. The two list replacements delete and refill
 * inside one transaction, and the roster one passes each row through the single-row upsert.
 */
#include "local/declarations/declare_store.h"

#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "util/local_timestamp.h"

namespace {

// Trims first and tests afterwards, so a text of spaces counts as blank: "  " gives the fallback,
// " x " gives "x". The fallback is read as UTF-8 because some callers pass Chinese literals.
QString orDefault(const QString &text, const char *fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QString::fromUtf8(fallback) : trimmed;
}

// Record must offer a static fromLocalRow that takes the row's column map. The records keep the
// order of the query, and no rows give an empty vector.
template <class Record> std::vector<Record> recordsOf(const SqlRows &rows)
{
    std::vector<Record> records;
    records.reserve(rows.size());
    for (const SqlRow &row : rows)
        records.push_back(Record::fromLocalRow(row.toMap()));
    return records;
}

} // namespace

namespace DeclareStore {

std::vector<DeclarePartnerItem> listPartners(SqliteDatabase &db, const QString &taxId)
{
    return recordsOf<DeclarePartnerItem>(
        db.query(QStringLiteral("SELECT * FROM local_declare_partners WHERE tax_id = ? ORDER BY id"), {taxId.trimmed()}));
}

// The taxId argument decides whose partners these are. An empty list leaves the company with none.
void replacePartners(SqliteDatabase &db, const std::vector<DeclarePartnerItem> &partners, const QString &taxId)
{
    const QString company = taxId.trimmed();
    inTransaction(db, [&] {
        // The delete has to come before the inserts, or it would take the new rows with it.
        // Sharing their transaction keeps a failed insert from leaving a half-filled list.
        db.execute(QStringLiteral("DELETE FROM local_declare_partners WHERE tax_id = ?"), {company});
        // Taken once, so all partners of one replacement carry the same time.
        const QString now = localTimestampNow();
        for (const DeclarePartnerItem &partner : partners) {
            db.insert(QStringLiteral("local_declare_partners"),
                      {
                          {QStringLiteral("tax_id"), company},
                          {QStringLiteral("name"), partner.name.trimmed()},
                          {QStringLiteral("sfz"), partner.sfz.trimmed()},
                          {QStringLiteral("phone"), partner.phone.trimmed()},
                          {QStringLiteral("email"), partner.email.trimmed()},
                          {QStringLiteral("join_date"), partner.joinDate.trimmed()},
                          {QStringLiteral("salary"), partner.salary},
                          {QStringLiteral("position"), orDefault(partner.position, "合伙人")},
                          {QStringLiteral("updated_at"), now},
                      },
                      SqlConflict::replace);
        }
    });
}

// Without an ORDER BY the order of the rows is up to SQLite; a caller that needs one must sort.
std::vector<DeclareReportFile> listReports(SqliteDatabase &db, const QString &period, const QString &taxId)
{
    return recordsOf<DeclareReportFile>(db.query(
        QStringLiteral("SELECT * FROM local_declare_reports WHERE tax_id = ? AND period = ?"), {taxId.trimmed(), period.trimmed()}));
}

// On a key conflict SQLite deletes the old row and inserts this one, so a column not listed here
// gets its default instead of keeping its old value. The path and file name are bound as given,
// without trimming.
void upsertReport(SqliteDatabase &db, const QString &fileName, const QString &filePath, const QString &period,
                  const QString &reportType, const QString &taxId)
{
    db.insert(QStringLiteral("local_declare_reports"),
              {
                  {QStringLiteral("tax_id"), taxId.trimmed()},
                  {QStringLiteral("period"), period.trimmed()},
                  {QStringLiteral("report_type"), reportType.trimmed()},
                  {QStringLiteral("file_path"), filePath},
                  {QStringLiteral("file_name"), fileName},
                  {QStringLiteral("updated_at"), localTimestampNow()},
              },
              SqlConflict::replace);
}

// Removes the record only and leaves the file it names on disk. When no row matches, nothing
// happens and no error is raised.
void clearReport(SqliteDatabase &db, const QString &period, const QString &reportType, const QString &taxId)
{
    db.execute(QStringLiteral("DELETE FROM local_declare_reports WHERE tax_id = ? AND period = ? AND report_type = ?"),
               {taxId.trimmed(), period.trimmed(), reportType.trimmed()});
}

std::vector<IitEmployeeRow> listIitEmployees(SqliteDatabase &db, const QString &period, const QString &taxId)
{
    return recordsOf<IitEmployeeRow>(db.query(
        QStringLiteral("SELECT * FROM local_iit_employees WHERE tax_id = ? AND period = ? ORDER BY id"),
        {taxId.trimmed(), period.trimmed()}));
}

// An empty list clears the company's month. Other months of the same company stay, since the
// delete matches both tax id and period.
void replaceIitEmployees(SqliteDatabase &db, const std::vector<IitEmployeeRow> &employees, const QString &period,
                         const QString &taxId)
{
    const QString company = taxId.trimmed();
    const QString month = period.trimmed();
    inTransaction(db, [&] {
        db.execute(QStringLiteral("DELETE FROM local_iit_employees WHERE tax_id = ? AND period = ?"), {company, month});
        // Each row is copied because its key fields are overwritten below and the caller's list is
        // const. The arguments win over what the row carries, so a roster read from one month can
        // be handed in to fill another.
        for (IitEmployeeRow employee : employees) {
            employee.id.reset();
            employee.taxId = company;
            employee.period = month;
            upsertIitEmployee(db, employee);
        }
    });
}

// Takes the company and month from the row itself, so a caller must have set both. The row's id is
// not written; the database assigns one.
void upsertIitEmployee(SqliteDatabase &db, const IitEmployeeRow &employee)
{
    // As a conflicting row is replaced whole, employee must hold the complete record: an amount
    // left at its initial value overwrites the stored one.
    db.insert(QStringLiteral("local_iit_employees"),
              {
                  {QStringLiteral("tax_id"), employee.taxId.trimmed()},
                  {QStringLiteral("period"), employee.period.trimmed()},
                  {QStringLiteral("xm"), employee.xm.trimmed()},
                  {QStringLiteral("zzlx"), orDefault(employee.zzlx, "居民身份证")},
                  {QStringLiteral("zzhm"), employee.zzhm.trimmed()},
                  {QStringLiteral("lxdh"), employee.lxdh.trimmed()},
                  {QStringLiteral("rzsgrq"), employee.rzsgrq.trimmed()},
                  {QStringLiteral("sfgy"), orDefault(employee.sfgy, "雇员")},
                  {QStringLiteral("sre"), employee.sre},
                  {QStringLiteral("jbylaobxf"), employee.jbylaobxf},
                  {QStringLiteral("jbylbxf"), employee.jbylbxf},
                  {QStringLiteral("sybxf"), employee.sybxf},
                  {QStringLiteral("zfgjj"), employee.zfgjj},
                  {QStringLiteral("source"), orDefault(employee.source, "manual")},
                  {QStringLiteral("role"), orDefault(employee.role, "employee")},
                  {QStringLiteral("updated_at"), localTimestampNow()},
              },
              SqlConflict::replace);
}

} // namespace DeclareStore
