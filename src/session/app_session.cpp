/*
 * Keeps the company, period and navigation lock that the screens share. Fields are updated before
 * changed() goes out, so a listener reads the new state. Choosing a company also starts a subject
 * refresh, and a new period is written to the preferences.
 */
#include "session/app_session.h"

#include "session/subject_sync_service.h"
#include "util/period_util.h"
#include "util/preferences.h"

namespace {

// The screens' own calls hear a closed ledger; a refresh started by choosing a company has nobody
// to tell.
QCoro::Task<> ensureQuietly(SubjectSyncService *sync, CompanyItem company)
{
    try {
        co_await sync->ensureForCompany(company);
    } catch (...) {
    }
}

} // namespace

AppSession::AppSession(Preferences &preferences, QObject *parent)
    : QObject(parent), _preferences(preferences), _period(PeriodUtil::currentMonth()),
      _navigationLockReason(QStringLiteral("请等待当前操作完成后再离开本页"))
{
}

QCoro::Task<> AppSession::load()
{
    const QString stored = _preferences.string(QString::fromLatin1(kPeriodKey)).trimmed();
    const QString normalized = PeriodUtil::normalize(stored);
    _period = normalized.isEmpty() ? PeriodUtil::currentMonth() : normalized;
    _periodLoaded = true;
    Q_EMIT changed();
    co_return;
}

void AppSession::selectCompany(std::optional<CompanyItem> company)
{
    // Taken before the assignment below; afterwards the old id is gone and every choice would look
    // like the same company again.
    const std::optional<QString> previousTaxId = currentTaxId();
    _currentCompany = company;
    Q_EMIT changed();

    // Clearing the company, or choosing one with a blank tax id, has notified the listeners but
    // leaves no subjects to refresh.
    if (!_subjectSync || !company || company->taxId.trimmed().isEmpty())
        return;
    // Neither is awaited: the refresh runs on the event loop after the listeners have redrawn.
    if (previousTaxId == company->taxId)
        ensureQuietly(_subjectSync, *company);
    else
        _subjectSync->onCompanySelected(*company);
}

bool AppSession::setPeriod(const QString &period)
{
    const QString normalized = PeriodUtil::normalize(period);
    if (normalized.isEmpty())
        return false;
    // Until a period has been loaded or set, even an equal month is announced and stored.
    if (normalized != _period || !_periodLoaded) {
        _period = normalized;
        _periodLoaded = true;
        Q_EMIT changed();
        _persistPeriod(normalized);
    }
    return true;
}

QCoro::Task<> AppSession::_persistPeriod(QString period)
{
    _preferences.setValue(QString::fromLatin1(kPeriodKey), period);
    co_return;
}

void AppSession::setNavigationLocked(bool locked, const std::optional<QString> &reason)
{
    _navigationLocked = locked;
    // A blank or absent reason keeps the last one, which a later lock without a reason then shows
    // again.
    if (reason && !reason->trimmed().isEmpty())
        _navigationLockReason = reason->trimmed();
    Q_EMIT changed();
}
