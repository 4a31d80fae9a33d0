/*
 * Keeps a record screen in step with the session by running coroutine reads and redrawing around
 * them. start() connects to the session and queues load(), which asks the screen's read hook for a
 * function that applies the result. tell() reports a write and then runs load() again, and
 * confirmed() puts a question to the user first. A screen can vanish during a wait, so each of
 * them checks it afterwards before touching a member.
 */
#include "ui/shell/record_screen_loads.h"

#include "session/app_session.h"
#include "util/error_wording.h"
#include "util/service_registry.h"
#include "widgets/confirm_dialog.h"
#include "widgets/plain_label.h"
#include "widgets/screen_shown.h"
#include "widgets/top_toast.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

const QString RecordScreenLoads::noCompanyText = QStringLiteral("请先选择企业");

RecordScreenLoads::RecordScreenLoads(QWidget *screen, Follows follows, Hooks hooks)
    : _screen(screen), _session(services().get<AppSession>()), _follows(follows), _hooks(std::move(hooks)),
      _notice(wrappedLabel(QString(), "pageNotice", screen))
{
    _notice->hide();
}

void RecordScreenLoads::followSession()
{
    const std::optional<QString> taxId = _session.currentTaxId();
    const QString period = _session.period();
    const bool companyMoved =
        (_follows == Follows::company || _follows == Follows::companyAndPeriod) && taxId != _taxId;
    // With Follows::company, a new period under the same company leaves both flags false, so the
    // screen is redrawn but nothing is read.
    const bool periodMoved = (_follows == Follows::period || _follows == Follows::companyAndPeriod) && period != _period;
    _taxId = taxId;
    _period = period;
    if (companyMoved || periodMoved)
        schedule();
    redraw();
}

void RecordScreenLoads::start()
{
    QObject::connect(&_session, &AppSession::changed, _screen, [this] { followSession(); });
    // The baseline for followSession(): a later session change schedules another load only if the
    // company or period differs from what is stored here.
    _taxId = _session.currentTaxId();
    _period = _session.period();
    schedule();
    redraw();
}

void RecordScreenLoads::clearError()
{
    _error.reset();
    showError();
}

void RecordScreenLoads::redraw()
{
    showError();
    _hooks.redraw();
}

void RecordScreenLoads::showError()
{
    _notice->setText(_error.value_or(QString()));
    _notice->setVisible(_error.has_value());
}

void RecordScreenLoads::schedule()
{
    _loads.schedule(_screen, [this] { load(); });
}

QCoro::Task<> RecordScreenLoads::load()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    // Taken even when no company is open, so a read still running for the previous company is no
    // longer the latest and cannot refill the emptied screen.
    const quint64 ticket = _loads.begin();
    if (!company && _hooks.clearWithoutCompany) {
        _error = noCompanyText;
        _hooks.clearWithoutCompany();
        redraw();
        co_return;
    }
    // This object lives and dies with its screen.
    QPointer<QWidget> screen(_screen);
    _loads.waitStarted();
    _error.reset();
    redraw();

    // Held in locals because the members may be gone by the time the read ends.
    Found found;
    std::optional<QString> failure;
    try {
        auto reading = _hooks.read(company);
        found = co_await reading;
    } catch (...) {
        failure = errorDisplayText(std::current_exception());
    }
    if (!screen)
        co_return;
    // Outdated loads pass here too, so each waitStarted() gets its waitEnded() while the screen
    // lives.
    _loads.waitEnded();
    // An older load that ends after a newer one started changes nothing on screen.
    if (_loads.isLatest(ticket)) {
        if (failure)
            _error = failure;
        else if (found)
            found();
    }
    redraw();
}

QCoro::Task<> RecordScreenLoads::tell(QCoro::Task<QString> writing)
{
    QPointer<QWidget> screen(_screen);
    QString done;
    std::optional<QString> failure;
    try {
        done = co_await writing;
    } catch (...) {
        failure = errorDisplayText(std::current_exception());
    }
    if (!screenStillShown(screen))
        co_return;
    if (failure || !done.isEmpty())
        showTopToast(_screen, failure.value_or(done));
    if (!failure) {
        auto reloading = load();
        co_await reloading;
    }
}

QCoro::Task<bool> RecordScreenLoads::confirmed(ConfirmRequest request)
{
    QPointer<QWidget> screen(_screen);
    auto asking = showConfirmDialog(_screen, std::move(request));
    const bool confirmed = co_await asking;
    co_return confirmed && screenStillShown(screen);
}
