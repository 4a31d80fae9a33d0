#pragma once

#include "models/company_item.h"
#include "session/books_of_call.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class AuthController;
class LocalLedger;
class Preferences;
class SubjectApi;

// Copies the server's charts of accounts into the local subject tables so the books can be kept
// offline: the standard chart of each accounting standard, and each company's own subjects.
// Marks in the preferences keep a company from being fetched more than once in 10 minutes and the
// standard charts more than once a day, unless forced. It never reports a server or database error:
// a failed fetch leaves the tables and the mark as they were, so the next call tries again.
class SubjectSyncService {
public:
    static constexpr const char *kMarkPrefix = "subject_sync_";
    static constexpr qint64 kCompanyMaxAgeSeconds = 600;
    static constexpr qint64 kBaseMaxAgeSeconds = 86400;

    // Milliseconds since the epoch; replaced by tests.
    using Clock = std::function<qint64()>;

    SubjectSyncService(SubjectApi &api, AuthController &auth, LocalLedger &ledger, Preferences &preferences,
                       Clock clock = {});

    // 2 for the enterprise standard, 1 for the small-enterprise standard and anything else.
    static int standardCode(const QString &accountingStandard);

    // Once per sign-in: the standard chart, then the company's subjects when one is given.
    QCoro::Task<> onLoggedIn(std::optional<CompanyItem> company);
    // Another company was chosen: its subjects are fetched even when the mark is fresh.
    QCoro::Task<> onCompanySelected(CompanyItem company);
    // Fetches a chart that is missing locally whatever its mark says. Fails with "LocalLedger 未初始化"
    // when no database is open.
    QCoro::Task<> ensureForCompany(CompanyItem company);
    // The chart fetched after a caller's own server call lands only in the books that call began
    // with: a switch of account, company or books since then writes nothing.
    QCoro::Task<> afterPostingSuccess(QString taxId, BooksOfCall begunWith);

    // The chart lands only in `begunWith`: a caller after a server call of its own passes the books
    // that call began with, any other caller the books open now.
    QCoro::Task<> syncCompany(QString taxId, bool force, BooksOfCall begunWith);
    QCoro::Task<> syncBase(int standard, bool force);

    // Removes every mark of this service, and nothing else.
    void clearSyncMarks();

    bool baseSyncRunning() const { return _baseSyncRunning; }
    bool companyInSync(const QString &taxId) const { return _companiesInSync.contains(taxId); }

    static QString companyKey(const QString &taxId);
    static QString baseKey(int standard);

private:
    BooksOfCall booksOpenNow() const;
    bool _canNetwork() const;
    bool _isExpired(const QString &key, qint64 maxAgeSeconds) const;
    void _touch(const QString &key);

    SubjectApi &_api;
    AuthController &_auth;
    LocalLedger &_ledger;
    Preferences &_preferences;
    Clock _clock;
    bool _baseSyncRunning = false;
    QSet<QString> _companiesInSync;
};
