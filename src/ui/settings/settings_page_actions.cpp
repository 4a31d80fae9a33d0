// The actions of the settings screen: saving the period and the preparer, the update check, and the
// three actions on the local data. Each checks after every await that the screen is still shown.
#include "ui/settings/settings_page.h"

#include "api/api_client.h"
#include "local/backup/local_data_backup.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "session/subject_sync_service.h"
#include "ui/update/desktop_update_prompt.h"
#include "update/desktop_update_service.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "util/service_registry.h"
#include "documents/voucher_print_settings.h"
#include "widgets/choice_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/mac_text_field.h"
#include "widgets/month_period_picker.h"
#include "widgets/top_toast.h"

#include <QPointer>

namespace {

// A QPointer turns null once the page is destroyed, so the first test keeps isVisible() from being
// called on a dead page. A page that exists but is hidden, by itself or through a parent, also
// counts as not shown.
bool settingsShown(const QPointer<SettingsPage> &page)
{
    return page && page->isVisible();
}

} // namespace

// Nothing is awaited here, so the checks and the change run in one go. The period is turned down
// if it normalizes to nothing, lies before the current company's enable month or is refused by the
// session.
QCoro::Task<> SettingsPage::savePeriod(QString period)
{
    const QString normalized = PeriodUtil::normalize(period);
    if (normalized.isEmpty()) {
        showTopToast(this, QStringLiteral("期间无效，请重新选择"));
        co_return;
    }
    const std::optional<CompanyItem> &company = _session.currentCompany();
    // Without a chosen company there is no lower limit. For a company enabled in March, choosing
    // January puts the draft back to the session's period, or to the current month if that period
    // does not normalize. The redraw then takes the refused month off the screen.
    if (company && PeriodUtil::isBeforeEnable(normalized, company->enablePeriodYm())) {
        const QString current = PeriodUtil::normalize(_session.period());
        _periodDraft = current.isEmpty() ? PeriodUtil::currentMonth() : current;
        redraw();
        showTopToast(this, QStringLiteral("「") + company->companyName + QStringLiteral("」账套启用于 ")
                               + company->enablePeriodLabel()
                               + QStringLiteral("，不能把当前会计期间改到更早。请先到「企业管理」修改账套启用年月。"));
        co_return;
    }
    if (!_session.setPeriod(normalized)) {
        showTopToast(this, QStringLiteral("期间无效，请重新选择"));
        co_return;
    }
    // Read back from the session instead of copied from the argument, so the screen and the toast
    // name the period the session really holds.
    _periodDraft = _session.period();
    redraw();
    showTopToast(this, QStringLiteral("已更新会计期间：") + PeriodUtil::monthLabel(_session.period()));
}

QCoro::Task<> SettingsPage::savePreparer()
{
    QPointer<SettingsPage> self(this);
    VoucherPrintSettings &settings = _printSettings;
    // The text is taken before the save starts, so typing during the await does not change what is
    // saved.
    const QString typed = _preparerField->text();
    try {
        auto saving = settings.setPreparer(typed);
        co_await saving;
    } catch (...) {
        co_return; // a failed save shows nothing
    }
    if (!settingsShown(self))
        co_return;
    // The toast reports the name the settings now hold, not the typed text. An empty name selects
    // the wording for a cleared preparer.
    const QString stored = settings.preparerName();
    redraw();
    showTopToast(this, stored.isEmpty() ? QStringLiteral("已清除制单人，打印时将使用登录账号")
                                        : QStringLiteral("制单人已保存：") + stored);
}

QCoro::Task<> SettingsPage::loadLocalVersion()
{
    QPointer<SettingsPage> self(this);
    QString text;
    try {
        DesktopUpdateService service(services().get<ApiClient>(), desktopUpdateHost());
        const LocalAppVersion version = service.localVersion();
        // Version 1.4.2 with build 37 becomes "1.4.2 (37)". The text stays in a local until the
        // page is known to exist.
        text = version.version + QStringLiteral(" (") + QString::number(version.build) + QStringLiteral(")");
    } catch (...) {
        co_return; // "读取中…" stays
    }
    // Existence is enough here: a page that is hidden at this moment still takes the text.
    if (!self)
        co_return;
    _localVersionText = text;
    redraw();
}

QCoro::Task<> SettingsPage::checkUpdate()
{
    if (_checkingUpdate)
        co_return;
    QPointer<SettingsPage> self(this);
    // The flag turns away a second check and also keeps export, restore and clearing from
    // starting. It remains set while the update dialog is open, because that dialog is awaited
    // below.
    _checkingUpdate = true;
    redraw();
    try {
        // The service is a local of the coroutine, so it lives on across the awaits inside this
        // block.
        DesktopUpdateService service(services().get<ApiClient>(), desktopUpdateHost());
        auto checking = service.check();
        const DesktopUpdateCheckResult result = co_await checking;
        if (settingsShown(self)) {
            if (!result.hasUpdate) {
                showTopToast(this, QStringLiteral("当前已是最新版本 ") + result.local);
            } else {
                auto prompting = showDesktopUpdateDialog(this, result);
                co_await prompting;
            }
        }
    } catch (...) {
        // Failures of the check and of the dialog both end here. The toast needs a page to appear
        // on, so a hidden or destroyed one gets none.
        if (settingsShown(self))
            showTopToast(self, friendlyNetworkRequired(std::current_exception(), QStringLiteral("检查更新")));
    }
    if (!settingsShown(self))
        co_return;
    _checkingUpdate = false;
    redraw();
}

// The order is question, claim, work, report. Until startLocalDataAction() succeeds the page may
// simply return; afterwards each path has to reach finish(), or the activity would go on counting
// as running.
QCoro::Task<> SettingsPage::exportBackup()
{
    if (_activity.running() || _checkingUpdate)
        co_return;
    QPointer<SettingsPage> self(this);
    // A copy, not a reference: the name and tax ID must stay those shown in the question even if
    // the session changes company during an await.
    const std::optional<CompanyItem> company = _session.currentCompany();
    const QString title = QStringLiteral("导出备份");
    QString text;
    // The second string of a choice is the value tested as the scope below. The single-company
    // choice is added only when a company is selected.
    QList<DialogChoice> choices{{QStringLiteral("全部企业"), QStringLiteral("all")}};
    if (company) {
        text = QStringLiteral("请选择备份范围。\n\n· 全部企业：本机所有账套与附件\n· 当前企业：仅「") + company->companyName
               + QStringLiteral("」\n\n备份包不含登录态，暂不设密码；含完整性校验。");
        choices.append({QStringLiteral("当前企业"), QStringLiteral("company")});
    } else {
        text = QStringLiteral("将打包本机全部企业的账套数据库与附件，保存为 .obak 备份包（不含登录态，暂不设密码）。");
    }
    auto asking = showChoiceDialog(this, title, text, choices);
    const std::optional<QString> scope = co_await asking;
    // The claim comes last on purpose. If it came before the other two tests, a dismissed question
    // or a hidden page would return with the activity already started.
    if (!scope || !settingsShown(self) || !startLocalDataAction(LocalDataActivity::Kind::exporting))
        co_return;

    // From here on the screen may go and come back: the action reports to the window's activity.
    LocalDataActivity &activity = _activity;
    LocalDataBackup backup(_ledger);
    // The callback holds the activity and not the page, so progress can still arrive after the
    // page is gone. The activity must outlive the export.
    backup.setProgress([&activity](qint64 done, qint64 total) { activity.setProgress(done, total); });
    QString message;
    try {
        // The company test guards the two dereferences below. For the scope "company" both name
        // and tax ID are passed; for "all" both are nullopt.
        const bool oneCompany = *scope == QLatin1String("company") && company;
        const std::optional<QString> name = oneCompany ? std::optional(company->companyName) : std::nullopt;
        const std::optional<QString> taxId = oneCompany ? std::optional(company->taxId) : std::nullopt;
        auto exporting = backup.exportBackup(name, taxId);
        const std::optional<QString> path = co_await exporting;
        // An empty path means the export was cancelled, which is reported in its own words and not
        // as a failure.
        message = path ? QStringLiteral("备份已导出") : QStringLiteral("已取消导出");
    } catch (...) {
        message = QStringLiteral("导出失败：") + errorDisplayText(std::current_exception());
    }
    // Placed after the try block so that success, cancellation and failure all release the
    // activity.
    activity.finish(message);
}

// Two confirmations enclose the choice of the package: the first explains the effect, the second
// names the chosen path. Local data is not touched before the second is accepted and the activity
// claimed.
QCoro::Task<> SettingsPage::restoreBackup()
{
    if (_activity.running() || _checkingUpdate)
        co_return;
    QPointer<SettingsPage> self(this);
    const ConfirmRequest intro{
        QStringLiteral("从备份恢复 / 迁移"),
        QStringLiteral("将用备份包覆盖本机全部账套数据（企业、凭证、流水、附件等）。\n\n不会退出登录，也不会改动云端数据。\n"
                       "若备份仅为某一企业，恢复后本机将只保留该企业。\n\n建议先导出一份当前备份再继续。此操作不可撤销。"),
        QStringLiteral("选择备份包"), false};
    auto introducing = showConfirmDialog(this, intro);
    if (!co_await introducing || !settingsShown(self))
        co_return;

    LocalDataBackup backup(_ledger);
    std::optional<QString> path;
    try {
        auto picking = backup.pickBackupPackage();
        path = co_await picking;
    } catch (...) {
        // The activity has not started yet, so an error from picking goes to a toast on the page
        // and not to finish().
        if (settingsShown(self))
            showTopToast(self, errorDisplayText(std::current_exception()));
        co_return;
    }
    if (!settingsShown(self))
        co_return;
    if (!path) {
        showTopToast(this, QStringLiteral("已取消恢复"));
        co_return;
    }
    const ConfirmRequest confirm{QStringLiteral("确认覆盖本机数据"),
                                 QStringLiteral("确定用以下备份覆盖本机全部账套？\n\n") + *path,
                                 QStringLiteral("确认恢复"), true};
    auto confirming = showConfirmDialog(this, confirm);
    // As in exportBackup(), the claim is tested last, so a refusal leaves no started activity
    // behind.
    if (!co_await confirming || !settingsShown(self) || !startLocalDataAction(LocalDataActivity::Kind::restoring))
        co_return;

    LocalDataActivity &activity = _activity;
    backup.setProgress([&activity](qint64 done, qint64 total) { activity.setProgress(done, total); });
    // These references are taken before the long await so that the code after it does not go
    // through the page, which may be destroyed by then.
    AppSession &session = _session;
    SubjectSyncService &subjectSync = _subjectSync;
    QString message;
    try {
        auto restoring = backup.restoreBackup(*path);
        const LocalBackupRestoreResult result = co_await restoring;
        // Reached only when the restore did not throw. A failed restore leaves the sync marks and
        // the chosen company as they were.
        subjectSync.clearSyncMarks();
        // The restored books may no longer hold the company that was chosen.
        session.selectCompany(std::nullopt);
        QString scopeWords;
        // A single-company backup without a name gets the general single-company wording. Any
        // scope other than "company" is reported as all companies.
        if (result.scope == QLatin1String("company"))
            scopeWords = result.companyName.isEmpty() ? QStringLiteral("（单企业备份）")
                                                      : QStringLiteral("（仅企业：") + result.companyName + u'）';
        else
            scopeWords = QStringLiteral("（全部企业）");
        message = QStringLiteral("恢复成功") + scopeWords + QStringLiteral("，附件路径已适配本机 ")
                  + QString::number(result.remappedPathCount) + QStringLiteral(" 处") + result.setAsideNote;
    } catch (...) {
        message = QStringLiteral("恢复失败：") + errorDisplayText(std::current_exception());
    }
    activity.finish(message);
}

QCoro::Task<> SettingsPage::clearLocalData()
{
    if (_activity.running() || _checkingUpdate)
        co_return;
    QPointer<SettingsPage> self(this);
    const ConfirmRequest first{
        QStringLiteral("清空本地数据"),
        QStringLiteral("将删除当前登录账号在本机的账套数据，包括企业、凭证、科目余额期初、银行流水/回单、智能分录本地记录及附件。\n\n"
                       "不会影响其他账号的本机数据，也不会退出登录或删除云端数据。此操作不可恢复。"),
        QStringLiteral("继续"), true};
    auto asking = showConfirmDialog(this, first);
    if (!co_await asking || !settingsShown(self))
        co_return;
    // The second question has its own await, so the page is tested again after it, and only then
    // is the activity claimed.
    const ConfirmRequest second{QStringLiteral("再次确认"),
                                QStringLiteral("确定要清空当前账号的全部本地账套数据吗？清空后需重新维护企业并同步科目。"),
                                QStringLiteral("确认清空"), true};
    auto confirming = showConfirmDialog(this, second);
    if (!co_await confirming || !settingsShown(self) || !startLocalDataAction(LocalDataActivity::Kind::clearing))
        co_return;

    LocalDataActivity &activity = _activity;
    LocalLedger &ledger = _ledger;
    AppSession &session = _session;
    SubjectSyncService &subjectSync = _subjectSync;
    // The success text is set in advance and replaced only if something below throws.
    QString message = QStringLiteral("当前账号的本地数据已清空");
    try {
        auto clearing = ledger.clearAllLocalData();
        co_await clearing;
        // Marks and selection are reset after the ledger has been cleared, so an exception from
        // the clearing skips both.
        subjectSync.clearSyncMarks();
        session.selectCompany(std::nullopt);
    } catch (...) {
        message = QStringLiteral("清空失败：") + errorDisplayText(std::current_exception());
    }
    activity.finish(message);
}

// Claims the activity for one action at a time. Callers test that the page is shown first, because
// a refusal puts a toast on it naming the action already running.
bool SettingsPage::startLocalDataAction(LocalDataActivity::Kind kind)
{
    // Another opening of the screen may have started one while this one's questions were open.
    if (_activity.start(kind))
        return true;
    showTopToast(this, _activity.runningText() + QStringLiteral("，请完成后再试"));
    return false;
}
