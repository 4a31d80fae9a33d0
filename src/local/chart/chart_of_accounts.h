#pragma once

#include "models/subject_item.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class SqliteDatabase;

// What the account books need to know of a code: its level (1 to 5), display name and class.
struct SubjectMeta {
    int level = 1;
    QString name;
    qint64 classType = 0;

    bool operator==(const SubjectMeta &) const = default;
};

// A subject offered by the ledger books screen.
struct LedgerSubject {
    QString classId;
    QString name; // may be empty

    // "code name", or the code alone when there is no name.
    QString label() const;

    bool operator==(const LedgerSubject &) const = default;
};

// The chart of a company: the standard (base) subjects published per accounting standard, and
// the company's own subjects. Plain synchronous code over an open ledger; every function fails
// with SqlError except subjectMetaMap.
namespace ChartOfAccounts {

// Active base subjects, by code; with a standard, those of that standard and of every standard (0).
std::vector<SubjectItem> listLocalBaseSubjects(SqliteDatabase &db, std::optional<qint64> standard = std::nullopt);
// Active subjects of the trimmed tax id, by code.
std::vector<SubjectItem> listLocalCompanySubjects(SqliteDatabase &db, const QString &taxId);

// Replace the whole table (every standard) or one company's rows in one transaction; items with a
// blank code are skipped. A blank tax id changes nothing.
void replaceBaseSubjects(SqliteDatabase &db, const std::vector<SubjectItem> &items);
void replaceCompanySubjects(SqliteDatabase &db, const QString &taxId, const std::vector<SubjectItem> &items);

// Code → level, name and class of the base chart, overlaid by the company's own subjects. Never
// fails: an error ends the building and the map built so far is returned.
QMap<QString, SubjectMeta> subjectMetaMap(SqliteDatabase *db, const QString &taxId);

// The codes a code rolls up into: the known codes it starts with (in the order given), then its
// 4-, 7-, 10- and 13-character prefixes shorter than itself; no repeats.
QStringList parentClassIds(const QString &classId, const QStringList &knownCodes);

// The codes used by the company's live vouchers, their parents and the company subjects above them,
// sorted by code, each with the chart's name where it has one, else the line's name.
std::vector<LedgerSubject> listSubjects(SqliteDatabase &db, const QString &taxId);

} // namespace ChartOfAccounts
