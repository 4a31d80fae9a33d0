/*
 * Chooses the subjects that a close posts to by searching the company's chart. Both choosers first
 * build one ordered list of codes and names, then try fixed codes and names against it in their
 * own order of preference. When nothing in the chart fits, they return a built-in code and name,
 * so the caller gets a subject in either case, though not necessarily one the chart contains. The
 * list's order matters because it settles ties between codes of equal length.
 */
#include "local/close/close_subjects.h"

#include "local/chart/chart_of_accounts.h"

#include <QSet>

#include <algorithm>

namespace CloseSubjectsImpl {

struct ChartEntry {
    QString code;
    QString name;
};

// The subject map in its own order: the base chart's codes ascending, then the company's further
// codes ascending (a company subject takes its base code's place).
std::vector<ChartEntry> chartInMapOrder(SqliteDatabase &db, const QString &taxId)
{
    const QMap<QString, SubjectMeta> map = ChartOfAccounts::subjectMetaMap(&db, taxId);
    QSet<QString> baseCodes;
    try {
        // Called without a standard, so the base codes of all standards count as base here,
        // whichever one the company uses.
        for (const SubjectItem &item : ChartOfAccounts::listLocalBaseSubjects(db))
            baseCodes.insert(item.classId);
    } catch (const std::exception &) {
        // The map was built without them too; plain code order then.
    }
    std::vector<ChartEntry> base;
    std::vector<ChartEntry> further;
    // The map iterates by ascending code, so both lists stay sorted. With base codes 1001 and 4103
    // and a company code 100201, the result is 1001, 4103, 100201.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        (baseCodes.contains(it.key()) ? base : further).push_back({it.key(), it->name});
    base.insert(base.end(), further.begin(), further.end());
    return base;
}

// The pointer refers into the given vector, so it holds only while that vector lives and is not
// changed; null means the code is absent.
const ChartEntry *find(const std::vector<ChartEntry> &chart, const QString &code)
{
    const auto it = std::find_if(chart.begin(), chart.end(), [&](const ChartEntry &e) { return e.code == code; });
    return it == chart.end() ? nullptr : &*it;
}

} // namespace CloseSubjectsImpl

namespace CloseSubjects {

CloseSubject currentYearProfit(SqliteDatabase &db, const QString &taxId)
{
    const QString fallbackName = QStringLiteral("本年利润");
    const std::vector<CloseSubjectsImpl::ChartEntry> chart = CloseSubjectsImpl::chartInMapOrder(db, taxId);
    // The code alone decides here: an entry 4103 is taken whatever its name, and the usual name
    // fills in only when the entry has none.
    for (const QString &code : {QStringLiteral("4103"), QStringLiteral("3103")}) {
        if (const CloseSubjectsImpl::ChartEntry *entry = CloseSubjectsImpl::find(chart, code))
            return {code, entry->name.isEmpty() ? fallbackName : entry->name};
    }
    std::vector<CloseSubjectsImpl::ChartEntry> named;
    std::copy_if(chart.begin(), chart.end(), std::back_inserter(named),
                 [&](const CloseSubjectsImpl::ChartEntry &e) { return e.name.contains(fallbackName); });
    // Shorter codes come first, which puts a parent before its own sub-subjects. The sort is
    // stable, so codes of equal length keep the chart's order, base before company.
    std::stable_sort(named.begin(), named.end(), [](const auto &a, const auto &b) { return a.code.size() < b.code.size(); });
    if (!named.empty())
        return {named.front().code, named.front().name};
    return {QStringLiteral("4103"), fallbackName};
}

bool isRetainedEarningsSubject(const QString &classId, const QString &className)
{
    // Codes are compared whole: a longer code that begins with 4104006 passes only through its
    // name.
    static const QStringList codes = {QStringLiteral("4104006"), QStringLiteral("3104006"), QStringLiteral("310415"),
                                      QStringLiteral("310405")};
    return className.contains(QStringLiteral("未分配利润")) || codes.contains(classId);
}

CloseSubject retainedEarnings(SqliteDatabase &db, const QString &taxId)
{
    const QString fallbackName = QStringLiteral("利润分配-未分配利润");
    const std::vector<CloseSubjectsImpl::ChartEntry> chart = CloseSubjectsImpl::chartInMapOrder(db, taxId);
    std::vector<CloseSubjectsImpl::ChartEntry> candidates;
    std::copy_if(chart.begin(), chart.end(), std::back_inserter(candidates),
                 [](const CloseSubjectsImpl::ChartEntry &e) { return isRetainedEarningsSubject(e.code, e.name); });
    // Name outranks length: a six-digit code with the name goes before 4104006 without it. Among
    // equals the longer code wins, the reverse of currentYearProfit, so the most detailed subject
    // is chosen.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) {
        const bool aNamed = a.name.contains(QStringLiteral("未分配利润"));
        const bool bNamed = b.name.contains(QStringLiteral("未分配利润"));
        if (aNamed != bNamed)
            return aNamed;
        return a.code.size() > b.code.size();
    });
    if (!candidates.empty())
        return {candidates.front().code, candidates.front().name};
    // With no candidate, the chart's 4104 is taken, then its 3104; an entry without a name gets
    // the usual one.
    for (const char *code : {"4104006", "3104006", "310415", "310405", "4104", "3104"}) {
        if (const CloseSubjectsImpl::ChartEntry *entry = CloseSubjectsImpl::find(chart, QString::fromLatin1(code)))
            return {entry->code, entry->name.isEmpty() ? fallbackName : entry->name};
    }
    return {QStringLiteral("4104006"), fallbackName};
}

} // namespace CloseSubjects
