#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppSession;
class AsyncLatch;
class AuthController;
class CompanyApi;
class LocalLedger;
class SubjectSyncService;

// What the start-up gate decides and does: which screen the window shows, the ledger's owner
// switches (the only place they happen, one after another), and the work that belongs to one
// sign-in (company upload, subject synchronisation, bridge, update prompt), each at most once.
//
// The view shows screen() whenever screenChanged fires, the toast text of toast(), and the update
// prompt on updatePromptRequested(). Whoever composes the application starts and stops the desktop
// bridge on bridgeStartRequested() and bridgeStopRequested(), connected directly: a stop must be
// done before the gate goes on to switch the ledger's owner. Everything runs on the UI thread; a
// "frame" is one build of the decision table, and work "after the frame" is queued to run once the
// view has been updated. Destroying the gate (the view going away) cancels whatever was queued.
class StartupGate : public QObject {
    Q_OBJECT
public:
    enum class Screen {
        spinner,
        login,
        binding,   // a phone or e-mail still has to be bound
        workspace,
        bindFailed // the user's ledger could not be opened; bindError() says why, retryBind() tries again
    };
    Q_ENUM(Screen)

    static QString offlineHintText();

    StartupGate(LocalLedger &ledger, AuthController &auth, AppSession &session, SubjectSyncService &subjectSync,
                CompanyApi &companyApi, QObject *parent = nullptr);
    ~StartupGate() override;

    // Restores the sign-in, opens the user's ledger and starts the jobs; shows the spinner meanwhile.
    void start();

    Screen screen() const { return _screen; }
    const std::optional<QString> &bindError() const { return _bindError; }
    void retryBind();

    int boundUid() const { return _boundUid; }
    bool binding() const { return _binding; }

Q_SIGNALS:
    void screenChanged(StartupGate::Screen screen);
    void toast(const QString &text);
    void updatePromptRequested();
    void bridgeStartRequested();
    void bridgeStopRequested();

private:
    QCoro::Task<> _boot();
    QCoro::Task<> _bindLocalOwner(int uid);
    QCoro::Task<> _switchOwner(std::shared_ptr<AsyncLatch> previous, int target);
    // Starts a switch whose failure has already been reported; nobody awaits it.
    void _startBind(int uid, bool redrawAfter);

    void _requestFrame();
    void _frame();
    Screen _build();
    void _afterFrame(std::function<void()> work);

    void _stopCloudServices();
    bool _ownsOpenLedger(qint64 uid) const;
    void _maybeShowOfflineHint();
    void _maybeSyncLocalCompaniesToCloud();
    void _maybeSyncSubjects();
    void _maybeStartBridge();
    void _maybeCheckUpdate();
    bool _jobBlocked(bool flag) const;
    QCoro::Task<> _uploadLocalCompanies();

    LocalLedger &_ledger;
    AuthController &_auth;
    AppSession &_session;
    SubjectSyncService &_subjectSync;
    CompanyApi &_companyApi;

    bool _offlineHintShown = false;
    bool _subjectsSynced = false;
    bool _bridgeStarted = false;
    bool _companiesSynced = false;
    bool _updateChecked = false;
    int _boundUid = 0;
    bool _binding = false;
    std::shared_ptr<AsyncLatch> _pendingBind;

    // A failed switch is not retried on every frame: its user sees why and asks again.
    std::optional<int> _failedUid;
    std::optional<QString> _bindError;

    Screen _screen = Screen::spinner;
    bool _frameRequested = false;
    std::vector<std::function<void()>> _postFrame;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
