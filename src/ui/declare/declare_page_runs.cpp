// Declaration runs of the declaration screen and the data they send: statement files, the payroll
// roster and its local draft.

#include "ui/declare/declare_page.h"

#include "api/api_exception.h"
#include "api/declare_api.h"
#include "local/attachment_store.h"
#include "local/local_ledger.h"
#include "local/statements/declare_reports_builder.h"
#include "models/declare_task.h"
#include "models/roster_placeholder.h"
#include "session/app_session.h"
#include "session/books_of_call.h"
#include "ui/declare/declare_progress_sheet.h"
#include "ui/declare/declare_report_types.h"
#include "ui/declare/declare_view_state.h"
#include "util/error_wording.h"
#include "documents/pick_local_file.h"
#include "widgets/modal_sheet.h"
#include "widgets/screen_shown.h"
#include "widgets/top_toast.h"

#include <QPointer>

namespace {

// The goals that send the roster: runDeclare checks it before the run and empties it after a
// successful one. A zero declaration is not among them, though it shares the status refresh
// afterwards.
bool isPayrollGoal(const QString &goal)
{
    return goal == DeclareGoal::iitPayroll || goal == DeclareGoal::iitCorrect;
}

// Both goals must pass the company's check for the period, but only taxFlow also sends statement
// files and a payload.
bool isEnterpriseTaxGoal(const QString &goal)
{
    return goal == DeclareGoal::taxZero || goal == DeclareGoal::taxFlow;
}

// The toast of an ended task: success with its message, anything else with status and task id.
QString declareOutcomeText(const QString &label, const DeclareTaskView &task)
{
    // A blank message falls back to the status, so a task 7 that ended as X without a message
    // reads "label X：X（任务 7）".
    const QString message = task.message.trimmed().isEmpty() ? task.status : task.message;
    if (task.ok())
        return label + QStringLiteral(" 成功：") + message;
    return label + QStringLiteral(" ") + task.status + QStringLiteral("：") + message + QStringLiteral("（任务 ")
        + task.taskId + QStringLiteral("）");
}

// The roster as it goes to the server; refused when it is empty or someone lacks a name or ID.
std::vector<IitEmployeeRow> declarableRoster(const std::vector<IitEmployeeRow> &roster)
{
    // Thrown inside the run but before runAndWait, so nothing is declared; the catch in runDeclare
    // closes the progress sheet and shows this text.
    if (roster.empty())
        throw ApiException(sanitizeClientFacingText(QStringLiteral("暂无申报人员，请从工资表同步或手动添加")));
    int incomplete = 0;
    for (const IitEmployeeRow &row : roster) {
        // A person lacking both counts once: one row without a name, one without an ID, one
        // without either and one complete row give 3.
        if (row.xm.trimmed().isEmpty() || row.zzhm.trimmed().isEmpty())
            ++incomplete;
    }
    if (incomplete > 0)
        throw ApiException(sanitizeClientFacingText(QStringLiteral("有 ") + QString::number(incomplete)
                                                    + QStringLiteral(" 人缺少姓名或证件号，请补全后再申报")));
    return roster;
}

void dismissProgress(const QPointer<ModalSheet> &progress)
{
    if (progress)
        progress->dismiss();
}

} // namespace

// Prepares what the goal needs, runs the task to its end, then tells the outcome and does the
// follow-up work. The page can go away during any wait, so its members and `this` are touched
// after a wait only once screenStillShown(self) has agreed. The API and the ledger are taken as
// references up front for the same reason.
QCoro::Task<> DeclarePage::runDeclare(CompanyItem company, QString goal, QString label)
{
    // syncEmployeesFromPayroll uses the same flag, so a run and a sync exclude each other. No wait
    // lies between this test and setBusy(true), so two calls cannot both pass.
    if (_busy)
        co_return;
    const QString period = _session.period();
    if (isEnterpriseTaxGoal(goal) && !company.canDeclareEnterpriseTaxInPeriod(period)) {
        showTopToast(this, company.enterpriseTaxPeriodHint(period));
        co_return;
    }
    setBusy(true);
    if (label.isEmpty())
        label = DeclareGoal::label(goal);
    QPointer<DeclarePage> self(this);
    const QPointer<ModalSheet> progress = showDeclareProgress(this, label);
    DeclareApi &api = _declareApi;
    LocalLedger &ledger = _ledger;
    const QString taxId = company.taxId;
    // Copies taken before the first wait: the run sends what was on the page when it was started,
    // whatever is edited or reloaded meanwhile, and needs no page to read it from.
    const LegalPersonFields legal = _legal;
    const std::vector<DeclarePartnerItem> partners = _partners;
    const QMap<QString, DeclareReportFile> files = _reportFiles;
    const std::vector<IitEmployeeRow> roster = _roster;
    const BooksOfCall books(ledger, &_session);
    try {
        // The server gets the legal person, and a partnership's partners, before the run that
        // relies on them. If either send throws, the run is not started.
        if (goal == DeclareGoal::iitZero) {
            auto sendingLegal = api.saveLegalPerson(legal.hireDate.trimmed(), legal.idNo.trimmed(),
                                                    legal.mobile.trimmed(), legal.name.trimmed(), taxId);
            co_await sendingLegal;
            if (company.isPartnership() && !partners.empty()) {
                auto sendingPartners = api.savePartners(partners, taxId);
                co_await sendingPartners;
            }
        }
        std::optional<DeclareReportsPayload> payload;
        // Only this goal fills the payload; for the others it stays empty and goes to the run that
        // way.
        if (goal == DeclareGoal::taxFlow) {
            for (const QString &type : declare_report_types::all()) {
                // A type without a chosen file is skipped, not refused: with a file for just one
                // type, one saveReport call is made.
                if (!files.contains(type) || files.value(type).filePath.trimmed().isEmpty())
                    continue;
                auto sendingReport = api.saveReport(files.value(type).fileName, period, type, taxId);
                co_await sendingReport;
            }
            auto building = DeclareReportsBuilder::buildFromLedger(company, ledger, period, taxId);
            payload = co_await building;
            // Placed between building and running, so that a throw here ends in the catch below
            // with nothing declared.
            DeclareReportsBuilder::requireBookFigures(*payload);
        }
        std::vector<IitEmployeeRow> employees;
        if (isPayrollGoal(goal))
            employees = declarableRoster(roster);
        // The employee list is empty unless this is a payroll goal. Both it and the payload are
        // moved away here and must not be read afterwards.
        auto running = api.runAndWait(std::move(employees), goal, period, std::move(payload), taxId);
        const DeclareTaskView task = co_await running;
        // Comes before the screen test, so the sheet is closed even when the page is no longer
        // shown.
        dismissProgress(progress);
        if (!screenStillShown(self))
            co_return;
        showTopToast(this, declareOutcomeText(label, task));
        if (task.ok()) {
            // The declaration is filed whatever follows: a failure after it is told beside that,
            // never in its place, or the user would file again.
            std::optional<QString> followUpFailure;
            if (isPayrollGoal(goal)) {
                try {
                    // Held until the clearing has finished. The roster on screen is emptied only
                    // after the ledger has done so; if that throws, the rows stay visible.
                    const AttachmentWrite writing = books.beginWrite();
                    auto clearing = ledger.replaceIitEmployees({}, period, taxId);
                    co_await clearing;
                    if (screenStillShown(self)) {
                        _roster.clear();
                        redraw();
                    }
                } catch (...) {
                    // Kept until the status refresh has been tried as well, so that one toast
                    // tells of the follow-up.
                    followUpFailure = errorDisplayText(std::current_exception());
                }
            }
            if (isPayrollGoal(goal) || goal == DeclareGoal::iitZero) {
                // A fetch that failed would stand in as "not declared": the old statuses stay instead.
                auto resolving = api.resolveDeclareStatus(period, taxId);
                const ResolvedDeclareStatus resolved = co_await resolving;
                if (!resolved.answered) {
                    // The first failure wins: if clearing the draft already failed, its text is
                    // kept and this one is dropped.
                    followUpFailure = followUpFailure.value_or(QStringLiteral("状态刷新失败，请稍后刷新"));
                } else if (screenStillShown(self)) {
                    _periodStatus = resolved.period;
                    _iitStatus = resolved.iit;
                }
            }
            if (followUpFailure && screenStillShown(self))
                showTopToast(this, QStringLiteral("申报已提交；") + *followUpFailure);
        }
    } catch (...) {
        dismissProgress(progress);
        if (screenStillShown(self))
            showTopToast(this, errorDisplayText(std::current_exception()));
    }
    if (screenStillShown(self))
        setBusy(false);
}

// Tests only what can be told without starting a run; missing names or IDs are found later by
// declarableRoster. The task of runDeclare is not awaited, so its outcome reaches the user through
// its own toasts.
void DeclarePage::submitPayroll()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        return;
    if (_roster.empty()) {
        showTopToast(this, QStringLiteral("暂无申报人员，请先从工资表同步"));
        return;
    }
    // Changes only the label: the goal is iitPayroll for a first declaration and for a corrected
    // one.
    const bool corrected = DeclareViewState::iitDeclaredOf(_periodStatus, _iitStatus);
    runDeclare(*company, DeclareGoal::iitPayroll,
               corrected ? QStringLiteral("个税更正并重新申报") : QStringLiteral("个税全员申报"));
}

void DeclarePage::submitZeroIit()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        return;
    if (!_legal.isComplete()) {
        showTopToast(this, QStringLiteral("请完整填写法人姓名、证件号码、电话、任职受雇日期"));
        return;
    }
    // Tested apart from completeness, because text can be filled in without being a date, and it
    // has its own wording.
    if (!_legal.hireDateReads()) {
        showTopToast(this, LegalPersonFields::hireDateRefusal);
        return;
    }
    // Without this stop runDeclare would skip savePartners for an empty list and declare with the
    // legal person alone.
    if (company->isPartnership() && _partners.empty()) {
        showTopToast(this, QStringLiteral("合伙企业请先添加全部股东后再申报"));
        return;
    }
    const bool corrected = DeclareViewState::iitDeclaredOf(_periodStatus, _iitStatus);
    runDeclare(*company, DeclareGoal::iitZero,
               corrected ? QStringLiteral("个税更正并重新零申报") : QStringLiteral("个税法人零申报"));
}

// Picks a file, archives a copy, names it to the server and then records it in the ledger. A copy
// that does not reach the ledger is discarded. The period is read once at the start, so changing
// it while the picker is open does not move the report to another period.
QCoro::Task<> DeclarePage::pickReport(CompanyItem company, QString reportType)
{
    QPointer<DeclarePage> self(this);
    DeclareApi &api = _declareApi;
    LocalLedger &ledger = _ledger;
    const QString period = _session.period();
    const BooksOfCall books(ledger, &_session);
    const AttachmentStore store;
    std::optional<ArchivedAttachment> stored;
    // Kept until the report is registered: a restore or a clear of the books waits for it.
    AttachmentWrite writing;
    try {
        auto picking = pickLocalFile(QStringLiteral("选择报表"));
        const std::optional<PickedLocalFile> picked = co_await picking;
        if (!picked || !screenStillShown(self))
            co_return;
        // Begun only after the pick, so an open file picker does not hold up a restore or a clear
        // of the books.
        auto beginning = ledger.beginAttachmentWrite();
        writing = co_await beginning;
        stored = store.archiveUnder(picked->bytes(), declare_report_types::folderOf(period, reportType), picked->name(),
                                    company.taxId);
    } catch (...) {
        // A refused file type or a failed copy: said, nothing registered.
        if (screenStillShown(self))
            showTopToast(this, errorDisplayText(std::current_exception()));
        co_return;
    }
    // The page may have gone while the write was awaited. The copy exists by now and nothing will
    // register it, so it is removed.
    if (!screenStillShown(self)) {
        store.discardUnrecorded(stored->path);
        co_return;
    }
    std::optional<QString> refusal;
    // The server comes first: when it refuses, the ledger gets no record of the report.
    try {
        auto telling = api.saveReport(stored->fileName, period, reportType, company.taxId);
        co_await telling;
        const AttachmentWrite recording = books.beginWrite();
        auto registering = ledger.upsertDeclareReport(stored->fileName, stored->path, period, reportType, company.taxId);
        co_await registering;
    } catch (const BooksSwitchedError &switched) {
        // This error and the API's carry their own text and are shown as they are; anything else
        // gets a prefix saying that the registration failed.
        refusal = switched.message();
    } catch (const ApiException &error) {
        refusal = error.message();
    } catch (...) {
        refusal = QStringLiteral("报表登记失败：") + errorDisplayText(std::current_exception());
    }
    if (refusal) {
        // Never registered, the copy could never be removed later.
        store.discardUnrecorded(stored->path);
        if (screenStillShown(self))
            showTopToast(this, *refusal);
        co_return;
    }
    // The report is recorded, so a waiting restore or clear may go on before the page reloads.
    writing.reset();
    if (!screenStillShown(self))
        co_return;
    showTopToast(this, declareReportDisplayName(reportType) + QStringLiteral("已上传"));
    load();
}

// The ledger and the period are read from the page before the first wait, so no copies are needed
// here.
QCoro::Task<> DeclarePage::clearReport(CompanyItem company, QString reportType)
{
    QPointer<DeclarePage> self(this);
    try {
        auto clearing = _ledger.clearDeclareReport(_session.period(), reportType, company.taxId);
        co_await clearing;
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(this, errorDisplayText(std::current_exception()));
        co_return;
    }
    if (screenStillShown(self))
        load();
}

// Fetches a preview from the payroll sheet, keeps the usable people and replaces the whole roster
// with them, on screen and in the local draft.
QCoro::Task<> DeclarePage::syncEmployeesFromPayroll(CompanyItem company)
{
    if (_busy)
        co_return;
    setBusy(true);
    QPointer<DeclarePage> self(this);
    DeclareApi &api = _declareApi;
    const QString period = _session.period();
    const BooksOfCall books(_ledger, &_session);
    try {
        auto previewing = api.previewIitFromPayroll(period, company.taxId);
        const IitFromPayrollResult result = co_await previewing;
        if (!screenStillShown(self))
            co_return;
        std::vector<IitEmployeeRow> kept;
        // Copied because each row is stamped with this company and period and loses its id before
        // it is judged.
        for (IitEmployeeRow row : result.rows) {
            row.taxId = company.taxId;
            row.period = period;
            row.id.reset();
            if (row.source.isEmpty())
                row.source = QStringLiteral("payroll");
            if (row.isUsablePayrollPerson())
                kept.push_back(std::move(row));
        }
        // Two different causes: no rows came back at all, or rows came but none was usable. Either
        // way the current roster is left as it was.
        if (result.rows.empty() || kept.empty()) {
            showTopToast(this, result.rows.empty()
                                   ? QStringLiteral("未解析到人员：请确认本属期已上传工资表，或手动添加")
                                   : QStringLiteral("未解析到有效人员：工资表空行/表头标签已忽略，请核对后手动添加"));
            setBusy(false);
            co_return;
        }
        // Taken before the roster changes, so a refusal here leaves the old one in place; held
        // until the draft is stored.
        const AttachmentWrite writing = books.beginWrite();
        // Must precede persistEmployeesDraft, which reads the roster from the page. It is a copy
        // because the counts below still need the list.
        _roster = kept;
        auto persisting = persistEmployeesDraft(company);
        co_await persisting;
        if (!screenStillShown(self))
            co_return;
        // Counted on these rows, not on the stored ones: the draft fills blank IDs with
        // placeholders, but only in its own copies.
        const int missing = NormalIitBody::missingIdCount(kept);
        int withDeductions = 0;
        for (const IitEmployeeRow &row : kept) {
            if (NormalIitBody::deductionSubtotal(row) > 0)
                ++withDeductions;
        }
        const QString n = QString::number(kept.size());
        const QString s = QString::number(withDeductions);
        // Missing IDs take precedence: 12 people with 2 IDs missing and 5 with deductions get the
        // first text with all three numbers; with none missing, the second; with no deductions
        // either, the third.
        if (missing >= 1)
            showTopToast(this, QStringLiteral("已同步 ") + n + QStringLiteral(" 人（缺证 ") + QString::number(missing)
                                   + QStringLiteral("；社保专项 ") + s + QStringLiteral(" 人）"));
        else if (withDeductions >= 1)
            showTopToast(this, QStringLiteral("已同步 ") + n + QStringLiteral(" 人，其中 ") + s + QStringLiteral(" 人已合并社保专项扣除"));
        else
            showTopToast(this, QStringLiteral("已同步 ") + n + QStringLiteral(" 人（未找到同属期社保表分项时专项为 0）"));
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(this, errorDisplayText(std::current_exception()));
    }
    if (screenStillShown(self))
        setBusy(false);
}

// Replaces the stored draft of the period with the page's whole roster, so callers update the
// roster first. The rows on the page are not altered, and no member is touched after the wait.
QCoro::Task<> DeclarePage::persistEmployeesDraft(CompanyItem company)
{
    const QString period = _session.period();
    std::vector<IitEmployeeRow> draft;
    for (std::size_t i = 0; i < _roster.size(); ++i) {
        IitEmployeeRow row = _roster[i];
        row.id.reset();
        row.taxId = company.taxId;
        row.period = period;
        row.zzhm = row.zzhm.trimmed();
        // Trimmed first, so an ID of spaces counts as blank. The placeholder follows the position
        // in the roster, not a count of blanks: blank rows at 0 and 3 ask for idNumberAt(0) and
        // idNumberAt(3).
        if (row.zzhm.isEmpty())
            row.zzhm = RosterPlaceholder::idNumberAt(qsizetype(i));
        draft.push_back(std::move(row));
    }
    auto storing = _ledger.replaceIitEmployees(std::move(draft), period, company.taxId);
    co_await storing;
}

// Takes the row by value, since the roster it may come from is replaced below and the row is read
// again after a wait.
QCoro::Task<> DeclarePage::removeRosterRow(IitEmployeeRow row)
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    QPointer<DeclarePage> self(this);
    std::vector<IitEmployeeRow> kept;
    for (const IitEmployeeRow &other : _roster) {
        const bool sameRow = other == row;
        // One removal can take several rows: those sharing a non-empty ID go together even under
        // different names. Without IDs, name and sre must both match, so two people of the same
        // name with different sre are kept apart.
        const bool sameId = !other.zzhm.isEmpty() && other.zzhm == row.zzhm;
        const bool samePerson = other.zzhm.isEmpty() && row.zzhm.isEmpty() && other.xm == row.xm && other.sre == row.sre;
        if (!sameRow && !sameId && !samePerson)
            kept.push_back(other);
    }
    _roster = std::move(kept);
    redraw();
    try {
        auto persisting = persistEmployeesDraft(*company);
        co_await persisting;
        if (screenStillShown(self) && row.role == QLatin1String("partner")) {
            std::vector<DeclarePartnerItem> partners;
            for (const DeclarePartnerItem &partner : _partners) {
                // Compared in upper case, so an ID ending in x matches the same one ending in X.
                if (partner.sfz.toUpper() != row.zzhm.toUpper())
                    partners.push_back(partner);
            }
            auto storing = persistPartnersLocal(*company, std::move(partners));
            co_await storing;
        }
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(this, errorDisplayText(std::current_exception()));
    }
}
