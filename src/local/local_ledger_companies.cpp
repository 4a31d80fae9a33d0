/*
 * Manages company rows while their passwords live in the SecureStore. Reading a company first
 * moves any password still in its row to the store, and the result is then filled from there or
 * left blank. Saving and deleting deal with the store before the row, so a refusing store stops
 * the change early. The CompanyCredentials objects made by the ledger's methods share the
 * _storedPasswords map, which setSecureStore clears.
 */
#include "local/local_ledger.h"

#include "local/companies/company_credentials.h"
#include "local/companies/company_rows.h"
#include "util/secure_store.h"

namespace {

// Parameters are taken by value because the coroutine keeps them in its frame across each
// co_await. The store is only a pointer and must outlive the task. Tax ids are handled in turn, so
// an exception at one leaves the later ones untouched.
QCoro::Task<void> eraseCredentials(SecureStore *store, int ownerUid, QStringList taxIds)
{
    CompanyCredentials credentials(*store);
    for (const QString &taxId : taxIds) {
        auto removing = credentials.removeAll(ownerUid, taxId);
        co_await removing;
    }
}

} // namespace

void LocalLedger::setSecureStore(SecureStore *store)
{
    _secureStore = store;
    // Passwords remembered from the previous store must not answer for the new one.
    _storedPasswords.clear();
    if (!store)
        return;
    // The lambda calls a separate coroutine instead of being one itself: the store pointer is
    // copied into that coroutine's frame, so it stays valid even if the lambda object is destroyed
    // while the task is suspended.
    setCredentialsEraser([store](int ownerUid, QStringList taxIds) { return eraseCredentials(store, ownerUid, std::move(taxIds)); });
}

// Turns a missing store into a SecureStoreError; in the coroutines here it surfaces when the
// caller awaits the task.
SecureStore &LocalLedger::secureStore() const
{
    if (!_secureStore)
        throw SecureStoreError("系统密钥环不可用");
    return *_secureStore;
}

// Moves passwords from the row columns to the store, row by row. Columns are cleared only after
// all writes for that row succeeded, so a failing store leaves them in the database and a later
// call can repeat the move.
QCoro::Task<void> LocalLedger::movePasswordsToStore(SqlRows rows)
{
    for (const SqlRow &row : rows) {
        const QList<QPair<QString, QString>> moved = CompanyRows::passwordsInColumns(row);
        // Rows without passwords skip secureStore(), so listing them works even when no store is
        // set.
        if (moved.isEmpty())
            continue;
        const QString taxId = row.text(QStringLiteral("tax_id"));
        CompanyCredentials credentials(secureStore(), &_storedPasswords);
        for (const auto &[kind, value] : moved) {
            auto writing = credentials.write(_ownerUid, taxId, kind, value);
            co_await writing;
        }
        auto clearing = withDb([taxId, moved](SqliteDatabase &db) { CompanyRows::clearMovedPasswords(db, taxId, moved); });
        co_await clearing;
    }
}

QCoro::Task<QHash<QString, QString>> LocalLedger::storedPasswords(QString taxId)
{
    CompanyCredentials credentials(secureStore(), &_storedPasswords);
    auto reading = credentials.read(_ownerUid, taxId);
    QHash<QString, QString> passwords = co_await reading;
    co_return passwords;
}

// Overlays the stored passwords on the row's map. The keys are the password column names, and
// insert replaces an existing key, so the store's value wins over the column's.
QCoro::Task<QVariantMap> LocalLedger::withStoredPasswords(SqlRow row)
{
    auto reading = storedPasswords(row.text(QStringLiteral("tax_id")));
    const QHash<QString, QString> passwords = co_await reading;
    QVariantMap map = row.toMap();
    for (auto it = passwords.cbegin(); it != passwords.cend(); ++it)
        map.insert(it.key(), it.value());
    co_return map;
}

QCoro::Task<CompanyItem> LocalLedger::withPasswords(CompanyItem company)
{
    auto reading = storedPasswords(company.taxId);
    const QHash<QString, QString> passwords = co_await reading;
    // The positions carry meaning: 0 is the tax login, 1 the personal tax and 2 the business login
    // password, the same order upsertCompany uses. A kind absent from the store becomes an empty
    // string.
    const QStringList &kinds = CompanyRows::passwordColumns();
    company.taxLoginPassword = passwords.value(kinds.at(0));
    company.personalTaxPassword = passwords.value(kinds.at(1));
    company.businessLoginPassword = passwords.value(kinds.at(2));
    co_return company;
}

QCoro::Task<std::vector<CompanyItem>> LocalLedger::listCompanies(QString keyword, Passwords passwords)
{
    auto listing = withDb([keyword](SqliteDatabase &db) { return CompanyRows::list(db, keyword); });
    const SqlRows rows = co_await listing;
    // The move must succeed before any company is returned, so a store failure here fails the
    // whole listing. The rows were read beforehand and are not read again.
    auto moving = movePasswordsToStore(rows);
    co_await moving;
    std::vector<CompanyItem> companies;
    companies.reserve(rows.size());
    for (const SqlRow &row : rows) {
        CompanyItem company = CompanyItem::fromLocalRow(row.toMap());
        if (passwords == Passwords::leftEmpty) {
            // The columns of an older file may still show what was just moved to the store.
            company.taxLoginPassword.clear();
            company.personalTaxPassword.clear();
            company.businessLoginPassword.clear();
        } else {
            auto completing = withPasswords(std::move(company));
            company = co_await completing;
        }
        companies.push_back(std::move(company));
    }
    co_return companies;
}

QCoro::Task<std::optional<QVariantMap>> LocalLedger::getLocalCompany(QString taxId)
{
    auto finding = withDb([taxId](SqliteDatabase &db) { return CompanyRows::find(db, taxId); });
    const std::optional<SqlRow> row = co_await finding;
    // An unknown company is answered before the store is touched.
    if (!row)
        co_return std::nullopt;
    // The row in hand predates the move, so the passwords in the result come from the store, not
    // from a second read.
    auto moving = movePasswordsToStore({*row});
    co_await moving;
    auto completing = withStoredPasswords(*row);
    QVariantMap map = co_await completing;
    co_return map;
}

QCoro::Task<void> LocalLedger::upsertCompany(CompanyUpsert company)
{
    const QString taxId = company.taxId.trimmed();
    // Checked before any read or write, so a rejected tax id changes nothing.
    if (CompanyCredentials::hasControlCharacter(taxId))
        throw UserError(QStringLiteral("税号含有不可见的控制字符，请检查后重新输入"));
    // The row is replaced with empty password columns: old passwords must reach the store first.
    auto finding = withDb([taxId](SqliteDatabase &db) { return CompanyRows::find(db, taxId); });
    const std::optional<SqlRow> stored = co_await finding;
    if (stored) {
        auto moving = movePasswordsToStore({*stored});
        co_await moving;
    }

    // Passwords first, then the row: a store that refuses a password (a locked keyring) leaves the
    // row untouched, and the passwords written before it are put back.
    CompanyCredentials credentials(secureStore(), &_storedPasswords);
    auto reading = credentials.read(_ownerUid, taxId);
    // Snapshot of the passwords before this save, used to undo the writes if a later step fails.
    const QHash<QString, QString> before = co_await reading;
    // The pairs hold references into company, which therefore must stay unmoved until the loop has
    // ended.
    const std::pair<const QString &, const std::optional<QString> &> given[] = {
        {CompanyRows::passwordColumns().at(0), company.taxLoginPassword},
        {CompanyRows::passwordColumns().at(1), company.personalTaxPassword},
        {CompanyRows::passwordColumns().at(2), company.businessLoginPassword},
    };
    QStringList written;
    // A catch handler may not contain co_await, so the exception is carried out of it and the
    // restoring happens below.
    std::exception_ptr failure;
    try {
        for (const auto &[kind, value] : given) {
            // A password that was not given keeps its stored value, while a given empty string is
            // still written.
            if (!value)
                continue;
            auto storing = credentials.write(_ownerUid, taxId, kind, *value);
            co_await storing;
            // Noted only after the write finished, so the undo covers just the kinds that really
            // changed. If the first password goes from "a" to "b" and the second is refused,
            // written holds one kind, which is set back to "a".
            written.append(kind);
        }
        auto writing = withDb([company, stored](SqliteDatabase &db) { CompanyRows::upsert(db, company, stored); });
        co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    for (const QString &kind : written) {
        try {
            // A kind with no earlier password is written back as an empty string, since value()
            // returns that for a missing key.
            auto restoring = credentials.write(_ownerUid, taxId, kind, before.value(kind));
            co_await restoring;
        } catch (...) {
            // The first failure is the one the caller hears about.
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> LocalLedger::deleteCompany(QString taxId)
{
    // The passwords go first: a store that refuses leaves the company in place, never passwords
    // of a company that no longer exists.
    CompanyCredentials credentials(secureStore(), &_storedPasswords);
    auto removing = credentials.removeAll(_ownerUid, taxId);
    co_await removing;
    auto deleting = withDb([taxId](SqliteDatabase &db) { CompanyRows::remove(db, taxId); });
    co_await deleting;
}

QCoro::Task<std::vector<QVariantMap>> LocalLedger::listCompanySummaries(CompanySummaryFilter filter)
{
    return withDb([filter](SqliteDatabase &db) { return ::listCompanySummaries(db, filter); });
}

QCoro::Task<qint64> LocalLedger::countPendingPostingTasks(QString taxId)
{
    return withDb([taxId](SqliteDatabase &db) { return CompanyRows::countPendingPostingTasks(db, taxId); });
}

QCoro::Task<qint64> LocalLedger::countUnauditedVouchers(QString taxId, QString period)
{
    return withDb([taxId, period](SqliteDatabase &db) { return CompanyRows::countUnauditedVouchers(db, taxId, period); });
}

QCoro::Task<std::vector<QVariantMap>> LocalLedger::listCompanyStatusSummaries(CompanyStatusFilter filter)
{
    return withDb([filter](SqliteDatabase &db) { return ::listCompanyStatusSummaries(db, filter); });
}
