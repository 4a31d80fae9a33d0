/*
 * Reads and replaces the local charts of accounts, the base one and each company's own, and
 * derives from them what the books need: names and levels per code, the parents of a code, and the
 * list of ledger subjects. The parent rule is shared by that list and by the balance table's
 * roll-up, so a change to it alters both. A company's entry takes precedence over the base entry
 * of the same code.
 */
#include "local/chart/chart_of_accounts.h"

#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "models/subject_balance_row.h"

#include <QSet>

#include <algorithm>

QString LedgerSubject::label() const
{
    return name.isEmpty() ? classId : classId + QLatin1Char(' ') + name;
}

namespace ChartOfAccounts {

namespace {

// Common reader of both charts; a database error passes through to the caller, and it is
// subjectMetaMap that absorbs it for the books.
std::vector<SubjectItem> readSubjects(SqliteDatabase &db, const QString &sql, const QVariantList &params)
{
    std::vector<SubjectItem> items;
    for (const SqlRow &row : db.query(sql, params))
        items.push_back(SubjectItem::fromLocalRow(row.toMap()));
    return items;
}

// A stored level counts only within 1 to 5; with 0 or 7, for example, the level is worked out from
// the code.
int levelOf(const SubjectItem &item)
{
    if (item.classLevel >= 1 && item.classLevel <= 5)
        return int(item.classLevel);
    return SubjectBalanceRow::inferSubjectLevel(item.classId);
}

void addMeta(QMap<QString, SubjectMeta> &map, const std::vector<SubjectItem> &items)
{
    for (const SubjectItem &item : items) {
        if (item.classId.isEmpty())
            continue;
        // insert overwrites, so of two entries with the same code the later one stays.
        // subjectMetaMap relies on this when it adds the company's chart second.
        map.insert(item.classId, SubjectMeta{levelOf(item), item.displayName(), item.classType});
    }
}

// The used codes of live vouchers with the greatest line name per code.
SqlRows usedCodes(SqliteDatabase &db, const QString &taxId)
{
    // Walks the lines' code index from one code to the next, and for each code down its names from
    // the greatest until a line of a live voucher: a few hundred index seeks instead of every line
    // of the books. A code whose lines are all on voided vouchers finds no name and is left out.
    return db.query(QStringLiteral(
                        "WITH RECURSIVE codes(class_id) AS ("
                        " SELECT (SELECT class_id FROM local_voucher_entries WHERE tax_id = ?1 AND class_id > ''"
                        " ORDER BY class_id LIMIT 1)"
                        " UNION ALL SELECT (SELECT e.class_id FROM local_voucher_entries e WHERE e.tax_id = ?1"
                        " AND e.class_id > codes.class_id ORDER BY e.class_id LIMIT 1)"
                        " FROM codes WHERE codes.class_id IS NOT NULL)"
                        " SELECT class_id, class_name FROM (SELECT codes.class_id AS class_id,"
                        " (SELECT e.class_name FROM local_voucher_entries e CROSS JOIN local_vouchers v ON v.id = e.voucher_id"
                        " WHERE e.tax_id = ?1 AND e.class_id = codes.class_id AND v.tax_id = ?1 AND v.voided = 0"
                        " ORDER BY e.class_name DESC LIMIT 1) AS class_name"
                        " FROM codes WHERE codes.class_id IS NOT NULL)"
                        " WHERE class_name IS NOT NULL ORDER BY class_id"),
                    {taxId});
}

} // namespace

std::vector<SubjectItem> listLocalBaseSubjects(SqliteDatabase &db, std::optional<qint64> standard)
{
    // Without a standard, the active subjects of all standards are returned; with one, those of
    // that standard plus those stored with type 0.
    if (!standard)
        return readSubjects(db, QStringLiteral("SELECT * FROM local_base_subjects WHERE status = 0 ORDER BY class_id"), {});
    return readSubjects(db,
                        QStringLiteral("SELECT * FROM local_base_subjects WHERE status = 0 "
                                       "AND (standard_type = 0 OR standard_type = ?) ORDER BY class_id"),
                        {*standard});
}

std::vector<SubjectItem> listLocalCompanySubjects(SqliteDatabase &db, const QString &taxId)
{
    return readSubjects(db,
                        QStringLiteral("SELECT * FROM local_company_subjects WHERE tax_id = ? AND status = 0 "
                                       "ORDER BY class_id"),
                        {taxId.trimmed()});
}

void replaceBaseSubjects(SqliteDatabase &db, const std::vector<SubjectItem> &items)
{
    // Deletion and refill share one transaction, so the chart is not left half written between
    // them. An empty list empties the base chart.
    inTransaction(db, [&] {
        db.execute(QStringLiteral("DELETE FROM local_base_subjects"));
        for (const SubjectItem &item : items) {
            if (!item.classId.trimmed().isEmpty())
                db.insert(QStringLiteral("local_base_subjects"), item.toLocalMap(), SqlConflict::replace);
        }
    });
}

void replaceCompanySubjects(SqliteDatabase &db, const QString &taxId, const std::vector<SubjectItem> &items)
{
    const QString id = taxId.trimmed();
    // A blank id must not get as far as the refill, where the rows would be stored under no
    // company. With a valid id, an empty list does clear that company's chart.
    if (id.isEmpty())
        return;
    inTransaction(db, [&] {
        db.execute(QStringLiteral("DELETE FROM local_company_subjects WHERE tax_id = ?"), {id});
        for (const SubjectItem &item : items) {
            if (!item.classId.trimmed().isEmpty())
                db.insert(QStringLiteral("local_company_subjects"), item.toLocalMap(id), SqlConflict::replace);
        }
    });
}

QMap<QString, SubjectMeta> subjectMetaMap(SqliteDatabase *db, const QString &taxId)
{
    QMap<QString, SubjectMeta> map;
    if (!db)
        return map;
    try {
        // Base first, company second: for a code in both, the company's name, level and type
        // replace the base ones. If the second read fails, the base entries already added are
        // still returned.
        addMeta(map, listLocalBaseSubjects(*db));
        addMeta(map, listLocalCompanySubjects(*db, taxId));
    } catch (const std::exception &) {
        // The books then show the codes without names; they must not fail for it.
    }
    return map;
}

// Parents come from two sources: known codes that begin the code, and the code cut at fixed
// lengths, whether or not the chart has the result. For 1002001005 with 1002 known, the first
// gives 1002 and the second adds 1002001; the cut at 10 is the code itself and is left out.
QStringList parentClassIds(const QString &classId, const QStringList &knownCodes)
{
    const QString code = classId.trimmed();
    QStringList parents;
    if (code.isEmpty())
        return parents;
    // Both sources often give the same parent. A duplicate here would make the balance table add
    // the child's sums to that parent twice.
    const auto add = [&](const QString &parent) {
        if (!parents.contains(parent))
            parents << parent;
    };
    for (const QString &known : knownCodes) {
        const QString candidate = known.trimmed();
        // A code is not its own parent; if it were, the roll-up would double its own sums.
        if (!candidate.isEmpty() && candidate != code && code.startsWith(candidate))
            add(candidate);
    }
    for (const int length : {4, 7, 10, 13}) {
        if (length < code.size())
            add(code.left(length));
    }
    return parents;
}

// Collects the codes in use with all their parents, then names them. A name comes from the
// company's chart first, then the base chart, and last from the voucher lines.
std::vector<LedgerSubject> listSubjects(SqliteDatabase &db, const QString &taxId)
{
    const QMap<QString, SubjectMeta> meta = subjectMetaMap(&db, taxId);
    QHash<QString, QString> names;
    for (auto it = meta.cbegin(); it != meta.cend(); ++it) {
        if (!it->name.isEmpty())
            names.insert(it.key(), it->name);
    }

    QStringList used;
    for (const SqlRow &row : usedCodes(db, taxId)) {
        const QString code = row.text(QStringLiteral("class_id")).trimmed();
        if (code.isEmpty())
            continue;
        // Kept apart from the final list because the company subjects below are tested against the
        // codes really used, not against the parents added for them.
        used << code;
        const QString name = row.text(QStringLiteral("class_name")).trimmed();
        // The name on the lines only fills a gap: a code the chart already names keeps that name.
        if (!name.isEmpty() && !names.contains(code))
            names.insert(code, name);
    }

    QStringList codes;
    QSet<QString> seen;
    // Several used codes share parents, so the set keeps each code once while the list collects
    // them for sorting.
    const auto add = [&](const QString &code) {
        if (!seen.contains(code)) {
            seen.insert(code);
            codes << code;
        }
    };
    const QStringList knownCodes = meta.keys();
    for (const QString &code : used) {
        add(code);
        for (const QString &parent : parentClassIds(code, knownCodes))
            add(parent);
    }
    // Read again outside the guard of subjectMetaMap, so a failure here reaches the caller instead
    // of giving a list without names.
    for (const SubjectItem &subject : listLocalCompanySubjects(db, taxId)) {
        const QString &code = subject.classId;
        if (code.isEmpty())
            continue;
        if (!seen.contains(code)) {
            // A company subject that is not listed yet enters only if a used code begins with it:
            // with 1002001 in use, 1002 qualifies and 1122 does not. The whole chart would
            // otherwise fill the list.
            const bool above = std::any_of(used.cbegin(), used.cend(), [&](const QString &u) { return u.startsWith(code); });
            if (!above)
                continue;
            add(code);
        }
        const QString name = subject.displayName();
        if (!name.isEmpty())
            names.insert(code, name);
    }

    std::sort(codes.begin(), codes.end()); // QString compares UTF-16 units, character by character
    std::vector<LedgerSubject> subjects;
    // A parent that came only from cutting a code may have no name; value() then gives an empty
    // one, and label() shows the code alone.
    for (const QString &code : codes)
        subjects.push_back(LedgerSubject{code, names.value(code)});
    return subjects;
}

} // namespace ChartOfAccounts
