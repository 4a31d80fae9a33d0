/*
 * Fetches agent jobs from the server and carries out their local steps against the books.
 * _pollAwaitingJobs cancels stale jobs and passes the others one after another to _driveJob, which
 * runs local steps through the executor and reports them, and advances server steps and waits for
 * them in _awaitServerStep. Each co_await can outlast the service or the user's session, so
 * _lifetime, _running and _generation are checked again after waits. _jobsBusy keeps passes from
 * overlapping.
 */
#include "agent/bridge/desktop_bridge_service.h"

#include "api/agent_job_api.h"
#include "api/company_api.h"
#include "agent/tools/local_agent_executor.h"
#include "local/companies/company_rows.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "util/navigator_key.h"
#include "util/wait_clock.h"

#include <QDateTime>

namespace {

struct AgentJobDriveRules {
    // Bounds a drive whose job never reaches an end; each cycle handles one step.
    static constexpr int maxCycles = 80;
    // At two seconds a wait, about two minutes for one call of _awaitServerStep, plus the
    // requests.
    static constexpr int maxServerWaits = 60;
    static constexpr qint64 staleAfterMs = 600'000;

    // A pending local step counts as ready too, without the server marking it awaiting_local
    // first.
    static bool isLocalAndReady(const AgentJobStep &step)
    {
        return step.executor == QLatin1String("local")
            && (step.status == QLatin1String("awaiting_local") || step.status == QLatin1String("pending"));
    }

    // The results so far, in the job's order, which the executor receives beside the step it is to
    // run.
    static std::vector<AgentJobStep> succeededSteps(const AgentJob &job)
    {
        std::vector<AgentJobStep> done;
        for (const AgentJobStep &step : job.steps) {
            if (step.succeeded())
                done.push_back(step);
        }
        return done;
    }
};

} // namespace

QCoro::Task<> DesktopBridgeService::_pollAwaitingJobs()
{
    // No job runs against the books while a switch, restore or clear holds them.
    if (_jobsBusy || !_running || _ledger.booksHeld())
        co_return;
    // Set before the first co_await, so a call arriving while this one is suspended turns back at
    // the check above.
    _jobsBusy = true;
    const Lifetime alive = _lifetime;
    try {
        const std::vector<AgentJob> jobs = co_await _agentJobApi.listJobs();
        for (const AgentJob &job : jobs) {
            // The lifetime comes first in the condition: once it has expired, the other operands
            // would read a destroyed service.
            if (alive.expired() || !_running || _ledger.booksHeld())
                break;
            if (_inFlightJobIds.contains(job.jobId))
                continue;
            if (_isStaleAwaitingJob(job)) {
                try {
                    co_await _agentJobApi.cancel(job.jobId);
                } catch (...) {
                    // The server lists it again; the next pass cancels it again.
                }
                continue;
            }
            // Without a context no later job of this pass could run either, so the pass ends.
            const QPointer<QObject> context = _navigatorKey.currentContext();
            if (!context)
                break;
            _inFlightJobIds.insert(job.jobId);
            bool failed = false;
            try {
                co_await _driveJob(job.jobId, context);
            } catch (...) {
                // Only noted here, because the service may be gone as well; the lifetime is
                // checked before any member is touched.
                failed = true;
            }
            if (alive.expired())
                co_return;
            // Removed after a failure too, so that a later pass can take the job up again.
            _inFlightJobIds.remove(job.jobId);
            if (failed)
                break;
        }
    } catch (...) {
        // A failed listing loses only this pass.
    }
    if (!alive.expired())
        _jobsBusy = false;
}

// A missing or unreadable time counts as not stale, so such a job is driven rather than cancelled.
bool DesktopBridgeService::_isStaleAwaitingJob(const AgentJob &job) const
{
    QString text = job.createdAt.trimmed();
    if (text.isEmpty())
        return false;
    // Turns "2024-06-01 09:00:00" into "2024-06-01T09:00:00" for the ISO parser.
    if (!text.contains(QLatin1Char('T'))) {
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            text[blank] = QLatin1Char('T');
    }
    const QDateTime created = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!created.isValid())
        return false;
    // Exactly ten minutes is not yet stale, and neither is a time in the future, whose difference
    // is negative.
    return created.toUTC().msecsTo(_clock.wallTime().toUTC()) > AgentJobDriveRules::staleAfterMs;
}

// The parameters are taken by value so that they live in the coroutine's frame through every wait.
QCoro::Task<> DesktopBridgeService::_driveJob(QString jobId, QPointer<QObject> context)
{
    const Lifetime alive = _lifetime;
    // A stop (sign-out) ends the drive even if the bridge starts again for another user meanwhile:
    // nothing of this job may be reported or cancelled under the next user's session.
    const quint64 generation = _generation;
    auto ended = [&] { return alive.expired() || generation != _generation; };
    // Read afresh, since the listing may be old once earlier jobs of the pass have been driven.
    AgentJob job = co_await _agentJobApi.getJob(jobId);
    if (ended())
        co_return;
    const std::optional<AgentJobStep> first = job.activeStep();
    // Only a ready local step starts a drive; server steps are advanced once it is under way.
    if (job.isTerminal() || !first || !AgentJobDriveRules::isLocalAndReady(*first))
        co_return;

    // An unknown company does not end the drive: the executor is handed the empty optional.
    const std::optional<CompanyItem> company = co_await _companyOfJob(job.taxId);
    if (ended())
        co_return;
    const QString period = job.period.trimmed().isEmpty() ? _session.period() : job.period;
    LocalAgentExecutor executor(_ledger, _postingApi, _declareApi, job.userAsk, _dialogs, &_session);

    // Each cycle replaces job with the server's answer and looks for its active step again. Local
    // step 1, server step 2 and local step 3 thus take three cycles, if step 2 finishes within its
    // wait.
    for (int cycle = 0; cycle < AgentJobDriveRules::maxCycles; ++cycle) {
        if (!_running || job.isTerminal())
            co_return;
        const std::optional<AgentJobStep> step = job.activeStep();
        if (!step)
            co_return;
        if (AgentJobDriveRules::isLocalAndReady(*step)) {
            // The step waits on the server for a pass after the hold.
            if (!context || _ledger.booksHeld())
                co_return;
            const AgentStepLocalResult result = co_await executor.run(
                company, context, period, job.playbook, AgentJobDriveRules::succeededSteps(job), *step);
            if (ended())
                co_return;
            // A cancelled step is not reported as a result; the whole job is cancelled instead.
            if (result.cancelled) {
                try {
                    co_await _agentJobApi.cancel(jobId);
                } catch (...) {
                    // The user's cancellation stands; the job ages out on the server.
                }
                co_return;
            }
            job = co_await _agentJobApi.reportStepResult(jobId, result, step->stepNo);
        } else if (step->executor == QLatin1String("server")) {
            AgentJob advanced = co_await _agentJobApi.advance(jobId);
            if (ended())
                co_return;
            job = co_await _awaitServerStep(jobId, std::move(advanced), step->stepNo);
        } else {
            co_return;
        }
        if (ended() || job.isTerminal())
            co_return;
    }
}

// Returns the newest state whether or not the step has finished. If step 2 is still active after
// the last wait, the next cycle in _driveJob advances it again; a failed request ends the drive
// through its exception.
QCoro::Task<AgentJob> DesktopBridgeService::_awaitServerStep(QString jobId, AgentJob job, qint64 stepNo)
{
    const Lifetime alive = _lifetime;
    WaitClock &clock = _clock;
    for (int waits = 0; waits < AgentJobDriveRules::maxServerWaits; ++waits) {
        if (alive.expired() || !_running)
            break;
        const std::optional<AgentJobStep> step = job.activeStep();
        // Another active step, none at all, or a status other than running ends the waiting.
        if (!step || step->stepNo != stepNo || step->status != QLatin1String("running"))
            break;
        co_await clock.sleep(std::chrono::seconds{2});
        if (alive.expired())
            break;
        job = co_await _agentJobApi.getJob(jobId);
    }
    co_return job;
}

QCoro::Task<std::optional<CompanyItem>> DesktopBridgeService::_companyOfJob(QString taxId)
{
    // Only the job's own company, never the one on screen: the session's when it is that company,
    // else the server's, else the one these books know.
    if (taxId.trimmed().isEmpty())
        co_return std::nullopt;
    const std::optional<CompanyItem> &current = _session.currentCompany();
    if (current && current->taxId == taxId)
        co_return current;

    const Lifetime alive = _lifetime;
    try {
        const CompanyListPage page = co_await _companyApi.list(100);
        for (const CompanyItem &company : page.list) {
            if (company.taxId == taxId)
                co_return company;
        }
    } catch (...) {
        // The books may still know the company.
    }
    // The server call may have outlasted the service, and _ledger belongs to it.
    if (alive.expired())
        co_return std::nullopt;
    try {
        auto finding = _ledger.withDb([taxId](SqliteDatabase &db) { return CompanyRows::find(db, taxId); });
        const std::optional<SqlRow> row = co_await finding;
        if (row) {
            CompanyItem company = CompanyItem::fromLocalRow(row->toMap());
            // Steps never need the company's secrets.
            company.taxLoginPassword.clear();
            company.personalTaxPassword.clear();
            company.businessLoginPassword.clear();
            co_return company;
        }
    } catch (...) {
        // No books open: no company.
    }
    co_return std::nullopt;
}
