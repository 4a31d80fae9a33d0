/*
 * Picks the window's screen and drives the ledger's owner switches and the jobs of a sign-in. A
 * change asks for a frame through _requestFrame; _frame lets _build choose the screen, signals it
 * and then queues the work left in _postFrame. A switch goes from _bindLocalOwner to _switchOwner
 * and waits on the latch of the switch before it. Each job has a flag that a switch or a sign-out
 * resets, so it can run again for the next user. The start and switch coroutines check their copy
 * of _alive after waiting, before they touch the gate.
 */
#include "session/startup_gate.h"

#include "api/company_api.h"
#include "auth/auth_controller.h"
#include "local/attachment_store.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "session/subject_sync_service.h"
#include "util/async_latch.h"
#include "util/error_wording.h"

#include <QTimer>

namespace {

QString switchFailureText(const std::exception_ptr &error)
{
    const QString detail = errorDisplayText(error).trimmed();
    const QString head = QStringLiteral("打开本地账套失败");
    return detail.isEmpty() ? head : head + QStringLiteral("：") + detail;
}

} // namespace

StartupGate::StartupGate(LocalLedger &ledger, AuthController &auth, AppSession &session,
                         SubjectSyncService &subjectSync, CompanyApi &companyApi, QObject *parent)
    : QObject(parent), _ledger(ledger), _auth(auth), _session(session), _subjectSync(subjectSync),
      _companyApi(companyApi)
{
    connect(&_auth, &AuthController::changed, this, &StartupGate::_requestFrame);
}

StartupGate::~StartupGate()
{
    *_alive = false;
}

QString StartupGate::offlineHintText()
{
    return QStringLiteral("当前离线，已使用本地缓存登录态；需联网的功能暂不可用");
}

void StartupGate::start()
{
    _requestFrame();
    _boot();
}

void StartupGate::retryBind()
{
    // Clearing the failed uid is what allows the retry: the next _build no longer stops at
    // bindFailed and queues a new switch.
    _failedUid.reset();
    _bindError.reset();
    _requestFrame();
}

// ---- Start sequence ----

QCoro::Task<> StartupGate::_boot()
{
    // A copy of the shared pointer, because after a wait the member itself may belong to a
    // destroyed gate.
    const std::shared_ptr<bool> alive = _alive;
    co_await _auth.bootstrap();
    if (!*alive)
        co_return;
    // Signed out gives 0. While _boundUid still has its initial 0, the switch then returns early
    // and leaves the ledger alone.
    const int uid = _auth.user() ? int(_auth.user()->uid) : 0;
    try {
        co_await _bindLocalOwner(uid);
    } catch (...) {
        co_return; // already reported by the switch
    }
    if (!*alive)
        co_return;
    _requestFrame();
    _maybeShowOfflineHint();
    _maybeSyncLocalCompaniesToCloud();
    _maybeSyncSubjects();
    _maybeStartBridge();
}

// ---- Owner switches ----

QCoro::Task<> StartupGate::_bindLocalOwner(int uid)
{
    const int target = uid < 1 ? 0 : uid;
    std::shared_ptr<AsyncLatch> previous = _pendingBind;
    auto mine = std::make_shared<AsyncLatch>();
    // Put in place before the first wait, so the next call queues behind this switch and not
    // behind the same predecessor: calls A, B and C run in that order.
    _pendingBind = mine;
    const std::shared_ptr<bool> alive = _alive;

    std::exception_ptr error;
    try {
        co_await _switchOwner(previous, target);
    } catch (...) {
        error = std::current_exception();
    }
    // Opened after a failure too, and before the check of alive, or a switch waiting on this latch
    // would never go on.
    mine->open();
    if (!*alive)
        co_return;
    // A later switch may have stored its own latch here by now; that one must stay.
    if (_pendingBind == mine)
        _pendingBind.reset();
    if (!error)
        co_return;
    // When bindOwner throws, _switchOwner leaves _binding set; it is cleared here so that _build
    // can reach bindFailed.
    _binding = false;
    _failedUid = target;
    _bindError = switchFailureText(error);
    Q_EMIT toast(*_bindError);
    _requestFrame();
    // Passed on after the report, so that _boot skips its jobs and _startBind its redraw.
    std::rethrow_exception(error);
}

QCoro::Task<> StartupGate::_switchOwner(std::shared_ptr<AsyncLatch> previous, int target)
{
    const std::shared_ptr<bool> alive = _alive;
    // Whatever the switch before this one ended with, this one does its own work.
    if (previous)
        co_await *previous;
    if (!*alive)
        co_return;
    // For a real user an equal uid is not enough: the ledger must also be open under that uid,
    // otherwise the switch runs again. Owner 0 needs no such check.
    if (_boundUid == target && (target == 0 || _ownsOpenLedger(target)))
        co_return;

    // Set before anything is torn down: it blocks the jobs and keeps the workspace hidden until
    // the new owner's ledger is open.
    _binding = true;
    Q_EMIT bridgeStopRequested();
    _bridgeStarted = false;
    _subjectsSynced = false;
    _companiesSynced = false;
    _updateChecked = false;
    // The chosen company belongs to the old owner's books, so it goes before the ledger changes.
    _session.selectCompany(std::nullopt);

    co_await _ledger.bindOwner(target);
    if (!*alive)
        co_return;
    // Reached only when bindOwner succeeded; after a failure the attachment owner and _boundUid
    // keep their earlier values.
    AttachmentStore::setCurrentOwnerUid(target);
    _boundUid = target;
    _binding = false;
    if (_failedUid == target) {
        _failedUid.reset();
        _bindError.reset();
    }
}

void StartupGate::_startBind(int uid, bool redrawAfter)
{
    // The lambda captures nothing, because its closure is gone once this statement ends, while the
    // parameters are copied into the coroutine and last as long as it does.
    [](StartupGate *gate, int uid, bool redrawAfter, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        try {
            co_await gate->_bindLocalOwner(uid);
        } catch (...) {
            co_return;
        }
        if (redrawAfter && *alive)
            gate->_requestFrame();
    }(this, uid, redrawAfter, _alive);
}

bool StartupGate::_ownsOpenLedger(qint64 uid) const
{
    return uid > 0 && _ledger.initialized() && _ledger.ownerUid() == uid;
}

// ---- Frames ----

void StartupGate::_requestFrame()
{
    // Requests made before the timer fires share one frame.
    if (_frameRequested)
        return;
    _frameRequested = true;
    QTimer::singleShot(0, this, &StartupGate::_frame);
}

void StartupGate::_frame()
{
    // Cleared before the build and the signal, so that a request made by a listener gets a frame
    // of its own.
    _frameRequested = false;
    _screen = _build();
    Q_EMIT screenChanged(_screen);
    // The queue is emptied before any of its work runs, so work added later waits for the next
    // frame. With this as context, the timers die with the gate.
    for (std::function<void()> &work : std::exchange(_postFrame, {}))
        QTimer::singleShot(0, this, std::move(work));
}

void StartupGate::_afterFrame(std::function<void()> work)
{
    _postFrame.push_back(std::move(work));
}

StartupGate::Screen StartupGate::_build()
{
    if (!_auth.ready())
        return Screen::spinner;

    if (!_auth.user()) {
        _stopCloudServices();
        if (_boundUid != 0 && !_binding) {
            _afterFrame([this] {
                // Asked again, since a sign-in may have come between the build and this work.
                if (!_auth.user())
                    _startBind(0, false);
            });
        }
        return Screen::login;
    }

    const qint64 uid = _auth.user()->uid;
    const bool bound = uid > 0 && !_binding && uid == _boundUid && _ownsOpenLedger(uid);
    // A uid below 1 passes without a ledger of its own; the company, subject and bridge jobs then
    // do nothing because _ownsOpenLedger is false.
    if (uid < 1 || bound) {
        if (!_auth.user()->hasRequiredContacts())
            return Screen::binding;
        _afterFrame([this] {
            _maybeSyncLocalCompaniesToCloud();
            _maybeSyncSubjects();
            _maybeStartBridge();
            _maybeCheckUpdate();
        });
        return Screen::workspace;
    }

    if (_failedUid == uid && !_binding)
        return Screen::bindFailed;
    // The redraw is needed because a successful switch asks for no frame itself, and the spinner
    // would stay.
    if (!_binding)
        _afterFrame([this, uid] { _startBind(int(uid), true); });
    return Screen::spinner;
}

// ---- Work of one sign-in ----

void StartupGate::_stopCloudServices()
{
    _subjectsSynced = false;
    _companiesSynced = false;
    _updateChecked = false;
    if (_bridgeStarted) {
        Q_EMIT bridgeStopRequested();
        _bridgeStarted = false;
    }
}

bool StartupGate::_jobBlocked(bool flag) const
{
    return flag || _binding || !_auth.user() || _auth.offline();
}

void StartupGate::_maybeShowOfflineHint()
{
    if (_offlineHintShown || !_auth.user() || !_auth.offline())
        return;
    _offlineHintShown = true;
    _afterFrame([this] { Q_EMIT toast(offlineHintText()); });
    // Work in _postFrame is queued only by _frame, so without this request the toast would wait
    // for some other change.
    _requestFrame();
}

void StartupGate::_maybeSyncLocalCompaniesToCloud()
{
    if (_jobBlocked(_companiesSynced) || !_ownsOpenLedger(_auth.user()->uid))
        return;
    // Marked before the upload starts, so a failed upload is not repeated until a switch or
    // sign-out resets the flag.
    _companiesSynced = true;
    _uploadLocalCompanies();
}

QCoro::Task<> StartupGate::_uploadLocalCompanies()
{
    std::vector<CompanyItem> companies;
    try {
        // The server keeps the passwords too: each company goes with them.
        companies = co_await _ledger.listCompanies({}, LocalLedger::Passwords::read);
    } catch (...) {
        co_return;
    }
    for (CompanyItem company : companies) {
        if (company.taxId.trimmed().isEmpty() || company.companyName.trimmed().isEmpty())
            continue;
        company.taxId = company.taxId.trimmed();
        try {
            co_await _companyApi.upsert(company);
        } catch (...) {
            // One company's refusal does not stop the others.
        }
    }
}

void StartupGate::_maybeSyncSubjects()
{
    if (_jobBlocked(_subjectsSynced) || !_ownsOpenLedger(_auth.user()->uid))
        return;
    _subjectsSynced = true;
    _subjectSync.onLoggedIn(_session.currentCompany());
}

void StartupGate::_maybeStartBridge()
{
    if (_jobBlocked(_bridgeStarted) || !_auth.user()->hasRequiredContacts() || !_ownsOpenLedger(_auth.user()->uid))
        return;
    _bridgeStarted = true;
    Q_EMIT bridgeStartRequested();
}

void StartupGate::_maybeCheckUpdate()
{
    if (_jobBlocked(_updateChecked) || !_auth.user()->hasRequiredContacts())
        return;
    _updateChecked = true;
    _afterFrame([this] { Q_EMIT updatePromptRequested(); });
    _requestFrame();
}
