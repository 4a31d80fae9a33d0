/*
 * Fetches the standard and the company charts of subjects and replaces the local copies. The entry
 * points differ in what they force: sign-in goes by age, choosing a company or a finished posting
 * forces the company chart, and ensureForCompany forces whatever is empty locally. The books are
 * captured before the server is asked, and an answer is written only if beginWrite still accepts
 * them. A time mark for each chart in the preferences gives its age.
 */
#include "session/subject_sync_service.h"

#include "api/subject_api.h"
#include "auth/auth_controller.h"
#include "local/local_ledger.h"
#include "models/accounting_standard.h"
#include "session/books_of_call.h"
#include "util/preferences.h"

#include <QDateTime>

SubjectSyncService::SubjectSyncService(SubjectApi &api, AuthController &auth, LocalLedger &ledger,
                                       Preferences &preferences, Clock clock)
    : _api(api), _auth(auth), _ledger(ledger), _preferences(preferences),
      _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
}

int SubjectSyncService::standardCode(const QString &accountingStandard)
{
    return accountingStandardCode(accountingStandard);
}

QString SubjectSyncService::companyKey(const QString &taxId)
{
    return QStringLiteral("subject_sync_company_at_") + taxId;
}

QString SubjectSyncService::baseKey(int standard)
{
    return QStringLiteral("subject_sync_base_at_") + QString::number(standard);
}

// Sign-in, a company chosen and a screen's own need run no server call of their own: the books open
// when they are called are the ones meant, also for the company chart fetched after the standard one.
BooksOfCall SubjectSyncService::booksOpenNow() const
{
    return BooksOfCall(_ledger);
}

bool SubjectSyncService::_canNetwork() const
{
    return _auth.user().has_value() && !_auth.offline();
}

QCoro::Task<> SubjectSyncService::onLoggedIn(std::optional<CompanyItem> company)
{
    if (!_canNetwork())
        co_return;
    // Taken before syncBase waits: if other books are opened during that fetch, the company chart
    // is refused instead of landing in them.
    const BooksOfCall books = booksOpenNow();
    const int standard = standardCode(company ? company->accountingStandard : QString());
    co_await syncBase(standard, false);
    if (company && !company->taxId.trimmed().isEmpty())
        co_await syncCompany(company->taxId, false, books);
}

QCoro::Task<> SubjectSyncService::onCompanySelected(CompanyItem company)
{
    if (!_canNetwork())
        co_return;
    const BooksOfCall books = booksOpenNow();
    co_await syncBase(standardCode(company.accountingStandard), false);
    co_await syncCompany(company.taxId, true, books);
}

QCoro::Task<> SubjectSyncService::ensureForCompany(CompanyItem company)
{
    if (!_canNetwork())
        co_return;
    const BooksOfCall books = booksOpenNow();
    const int standard = standardCode(company.accountingStandard);
    const QString taxId = company.taxId;
    // A fresh mark does not prove that rows are there, so an empty local chart is fetched whatever
    // its mark says.
    const bool hasBase = !(co_await _ledger.listLocalBaseSubjects(standard)).empty();
    const bool hasCompany = !(co_await _ledger.listLocalCompanySubjects(taxId)).empty();
    co_await syncBase(standard, !hasBase);
    co_await syncCompany(taxId, !hasCompany, books);
}

QCoro::Task<> SubjectSyncService::afterPostingSuccess(QString taxId, BooksOfCall begunWith)
{
    if (!_canNetwork())
        co_return;
    co_await syncCompany(taxId, true, std::move(begunWith));
}

QCoro::Task<> SubjectSyncService::syncCompany(QString taxId, bool force, BooksOfCall begunWith)
{
    if (!_canNetwork())
        co_return;
    const QString id = taxId.trimmed();
    // No wait lies between this check and the insert, so two calls for one company cannot both
    // pass. The second returns at once, even when forced, and does not wait for the first one's
    // result.
    if (id.isEmpty() || _companiesInSync.contains(id))
        co_return;
    if (!force && !_isExpired(companyKey(id), kCompanyMaxAgeSeconds))
        co_return;

    _companiesInSync.insert(id);
    try {
        const SubjectLibraryPage page = co_await _api.listCompany(id);
        // Held to the end of the block, so that no switch of books comes between the check and the
        // replacement.
        const AttachmentWrite writing = begunWith.beginWrite();
        co_await _ledger.replaceCompanySubjects(id, page.list);
        // Renewed only after the replacement, or a failed write would look fresh and hold back the
        // next unforced try.
        _touch(companyKey(id));
        _auth.markOnline();
    } catch (...) {
        // Quietly: the next unforced call tries again because the mark was not renewed.
    }
    // Reached after success and failure alike, as the catch takes everything; an id left in the
    // set would block later synchronisation of that company.
    _companiesInSync.remove(id);
}

QCoro::Task<> SubjectSyncService::syncBase(int standard, bool force)
{
    // One base fetch runs at a time, whatever its standard; a call made meanwhile returns without
    // fetching.
    if (!_canNetwork() || _baseSyncRunning)
        co_return;
    if (!force && !_isExpired(baseKey(standard), kBaseMaxAgeSeconds))
        co_return;

    _baseSyncRunning = true;
    const BooksOfCall books = booksOpenNow();
    try {
        const SubjectLibraryPage page = co_await _api.listBase(standard);
        const AttachmentWrite writing = books.beginWrite();
        co_await _ledger.replaceBaseSubjects(page.list);
        _touch(baseKey(standard));
        _auth.markOnline();
    } catch (...) {
    }
    _baseSyncRunning = false;
}

void SubjectSyncService::clearSyncMarks()
{
    const QString prefix = QString::fromLatin1(kMarkPrefix);
    // A chart whose mark is gone counts as expired, so its next unforced call goes to the server.
    for (const QString &key : _preferences.keys()) {
        if (key.startsWith(prefix))
            _preferences.remove(key);
    }
}

// Marks are in milliseconds and the limit in seconds: with a limit of 60, a mark 59999 ms old is
// still fresh and one 60000 ms old has expired.
bool SubjectSyncService::_isExpired(const QString &key, qint64 maxAgeSeconds) const
{
    bool isNumber = false;
    const qint64 at = _preferences.value(key).toLongLong(&isNumber);
    if (!isNumber || at <= 0)
        return true;
    // A mark in the future counts as fresh.
    return _clock() - at >= maxAgeSeconds * 1000;
}

void SubjectSyncService::_touch(const QString &key)
{
    _preferences.setValue(key, _clock());
}
