/*
 * Draws the month and year close from previews read from the ledger, and runs the actions that
 * close or reopen periods. load() fills the fields and redraw() rebuilds the whole content from
 * them. The actions go through runBusy, which marks the page busy, runs the ledger call and then
 * reloads. An action that succeeds moves the session's period before that reload, so the new
 * previews belong to the new period. Ledger calls suspend, so the code checks that the page is
 * still shown before it touches the page again.
 */
#include "ui/close/month_close_page.h"

#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/close/close_texts.h"
#include "ui/close/reopen_months_dialog.h"
#include "ui/vouchers/choice_chip.h"
#include "util/amount.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "util/service_registry.h"
#include "widgets/circular_spinner.h"
#include "widgets/mac_button.h"
#include "widgets/mac_check_box.h"
#include "widgets/plain_label.h"
#include "widgets/screen_shown.h"
#include "widgets/shown_read.h"
#include "widgets/status_chip.h"
#include "widgets/top_toast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCloseCardMaxWidth = 640;
constexpr int kCloseRowCaptionWidth = 96;

QString closeCount(qint64 count, const QString &unit)
{
    return QString::number(count) + QStringLiteral(" ") + unit;
}

// The line is returned unfinished: the caller adds its chips and then a stretch, which keeps them
// to the left.
QHBoxLayout *closeStatusLine(QWidget *parent, QVBoxLayout *column)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    QLabel *caption = plainLabel(QStringLiteral("状态"), "macFieldLabel", parent);
    caption->setFixedWidth(kCloseRowCaptionWidth);
    line->addWidget(caption);
    column->addLayout(line);
    return line;
}

} // namespace

MonthClosePage::MonthClosePage(QWidget *parent)
    : QWidget(parent), _session(services().get<AppSession>()), _ledger(services().get<LocalLedger>())
{
    setObjectName(QStringLiteral("monthClosePage"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 20, 24, 24);
    _card = new QFrame(this);
    _card->setProperty("macCard", true);
    _card->setMaximumWidth(kCloseCardMaxWidth);
    _cardColumn = new QVBoxLayout(_card);
    _cardColumn->setContentsMargins(20, 18, 20, 18);
    auto *cardLine = new QHBoxLayout;
    cardLine->addWidget(_card, 1, Qt::AlignTop); // as wide as the page allows, up to the card's maximum
    cardLine->addStretch(0);
    page->addLayout(cardLine);
    page->addStretch(1);

    // A change made elsewhere redraws the captions that show the session's period; only "刷新"
    // and the screen's own actions reload.
    connect(&_session, &AppSession::changed, this, &MonthClosePage::redraw);
    // The first read is only scheduled below, so the card is drawn once beforehand from the
    // initial fields.
    redraw();
    scheduleLoad();
}

void MonthClosePage::scheduleLoad()
{
    _loads.schedule(this, [this] { load(); });
}

// Switching needs no ledger call, because one load reads the previews of both tabs.
void MonthClosePage::setTab(Tab tab)
{
    _tab = tab;
    redraw();
}

// Reads into locals and stores the results together at the end, so the page does not show a mix of
// old and new figures. If a read fails, the former previews stay and the error text appears above
// them.
QCoro::Task<> MonthClosePage::load()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    // The ticket is taken before the company is checked, so that losing the company also outdates
    // a read still under way. Otherwise its late result could bring the former company's figures
    // back.
    const quint64 ticket = _loads.begin();
    if (!company) {
        _loading = false;
        _monthPreview.reset();
        _yearPreview.reset();
        _closedPeriods.clear();
        _message = QStringLiteral("请先选择企业");
        redraw();
        co_return;
    }
    _loading = true;
    _message.reset();
    redraw();

    QPointer<MonthClosePage> self(this);
    LocalLedger &ledger = _ledger;
    // Company and period are copied once, so all the reads below concern the same pair even if the
    // session changes between them.
    const QString taxId = company->taxId;
    const QString period = _session.period();
    std::optional<QString> failure;
    MonthClosePreview monthPreview;
    YearClosePreview yearPreview;
    std::vector<PeriodCloseInfo> closed;
    try {
        auto monthReading = ledger.previewMonthClose(taxId, period);
        monthPreview = co_await monthReading;
        auto yearReading = ledger.previewYearClose(taxId, period);
        yearPreview = co_await yearReading;
        // In a new year whose December is still open, the closed previous year is shown instead,
        // so that it can be reopened.
        if (!yearPreview.yearClosed) {
            bool readable = false;
            // For "2025-01" the year is 2025 and the extra preview is read for "2024-12". If the
            // first four characters are not a number, the extra read is skipped.
            const int year = period.left(4).toInt(&readable);
            if (readable && year > 1900) {
                auto earlierReading = ledger.previewYearClose(taxId, QString::number(year - 1) + QStringLiteral("-12"));
                const YearClosePreview earlier = co_await earlierReading;
                // Once this year's December is closed, this year's preview must stay, as the year
                // close is started from it.
                if (earlier.yearClosed && !yearPreview.decemberClosed)
                    yearPreview = earlier;
            }
        }
        auto closedReading = ledger.listClosedPeriods(taxId);
        closed = co_await closedReading;
    } catch (...) {
        failure = errorDisplayText(std::current_exception());
    }
    // A load that has been overtaken leaves _loading alone too, because the newer load still needs
    // its spinner.
    if (!screenStillShown(self) || !_loads.isLatest(ticket))
        co_return;
    if (failure) {
        _message = failure;
    } else {
        _monthPreview = monthPreview;
        _yearPreview = yearPreview;
        _closedPeriods = std::move(closed);
    }
    _loading = false;
    redraw();
}

// Runs one action with the buttons in their loading state. The action is taken by value because
// its captures live in this function object and its coroutine still reads them after suspending;
// this frame keeps them alive until the action has been awaited. An exception from the action
// becomes a toast and skips the reload, while a failed read inside load() becomes the page's
// message.
QCoro::Task<> MonthClosePage::runBusy(std::function<QCoro::Task<bool>()> action)
{
    QPointer<MonthClosePage> self(this);
    _busy = true;
    redraw();
    try {
        auto acting = action();
        // The actions return false only when the page is no longer shown, so nothing of it may be
        // touched from here on.
        if (!co_await acting)
            co_return;
        auto reloading = load();
        co_await reloading;
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(self, errorDisplayText(std::current_exception()));
    }
    if (!screenStillShown(self))
        co_return;
    // Reached after a reload and after an error alike, so a failed action does not leave the
    // buttons loading.
    _busy = false;
    redraw();
}

QCoro::Task<> MonthClosePage::runMonthClose()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    // Company, period and the force choice are fixed at the press; changes made while the ledger
    // works do not affect this close.
    auto running = runBusy([this, taxId = company->taxId, period = _session.period(),
                            force = _forceAuditAll]() -> QCoro::Task<bool> {
        QPointer<MonthClosePage> self(this);
        AppSession &session = _session;
        auto closing = _ledger.runMonthClose(period, taxId, force);
        const ImportPostingResult result = co_await closing;
        if (!screenStillShown(self))
            co_return false;
        // A refusal arrives as an ordinary result and not as an exception, so the wording decides
        // whether the period moves on.
        if (close_texts::monthCloseSucceeded(result.message)) {
            const QString next = PeriodUtil::shift(period, 1);
            // Has to come before the action returns, because the reload in runBusy reads the
            // session's period.
            session.setPeriod(next);
            showTopToast(this, result.message + QStringLiteral("；期间已切至 ") + next);
        } else {
            showTopToast(this, result.message);
        }
        // True after a refusal as well, so the page reloads and shows the ledger's present state.
        co_return true;
    });
    co_await running;
}

// Settles the list of closed months, asks which ones to reopen, and only then runs the ledger call
// through runBusy. The page is not marked busy while the dialog is open.
QCoro::Task<> MonthClosePage::reopenMonths()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    QPointer<MonthClosePage> self(this);
    LocalLedger &ledger = _ledger;
    const QString taxId = company->taxId;
    // A copy, because a load that ends while the dialog is open may replace _closedPeriods.
    std::vector<PeriodCloseInfo> candidates = _closedPeriods;
    // The field is empty before a load has succeeded as well as when no month is closed, so the
    // ledger is asked before the user is told that there is nothing to reopen.
    if (candidates.empty()) {
        auto listing = readWhileShown(self, ledger.listClosedPeriods(taxId));
        std::optional<std::vector<PeriodCloseInfo>> listed = co_await listing;
        if (!listed)
            co_return;
        candidates = std::move(*listed);
    }
    if (!screenStillShown(self))
        co_return;
    if (candidates.empty()) {
        showTopToast(this, QStringLiteral("没有已结账的月份可反结账"));
        co_return;
    }
    // Suggests the session's month if the preview says it is closed, otherwise the last entry of
    // the list. The check for an empty list above is what makes back() valid here.
    QStringList preselected;
    if (_monthPreview && _monthPreview->closed)
        preselected << _session.period();
    if (preselected.isEmpty())
        preselected << candidates.back().period;

    auto asking = showReopenMonthsDialog(this, candidates, preselected);
    std::optional<QStringList> chosen = co_await asking;
    // A cancelled dialog and an empty choice both end here without a message.
    if (!chosen || chosen->isEmpty() || !screenStillShown(self))
        co_return;
    QStringList periods = *chosen;
    // Periods are written year first, as in "2024-03", so sorting the text sorts by date. The
    // first entry must be the earliest: choosing 2024-05 and 2024-03 moves the session to 2024-03,
    // and the toast names its range in that order.
    std::sort(periods.begin(), periods.end());

    auto running = runBusy([this, taxId, periods]() -> QCoro::Task<bool> {
        QPointer<MonthClosePage> self(this);
        AppSession &session = _session;
        auto reopening = _ledger.reopenPeriods(taxId, periods);
        // No result is looked at: an exception from the ledger skips the period change and is
        // shown by runBusy.
        co_await reopening;
        if (!screenStillShown(self))
            co_return false;
        session.setPeriod(periods.first());
        showTopToast(this, close_texts::reopenedMonths(periods));
        co_return true;
    });
    co_await running;
}

QCoro::Task<> MonthClosePage::runYearClose()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    // The target is worked out from the preview on screen before the ledger is called, as the
    // reload replaces that preview. For the year 2024 without a next period it is "2025-01".
    // Without a preview it stays empty, and then the session's period is not moved.
    const std::optional<YearClosePreview> shown = _yearPreview;
    QString target;
    if (shown)
        target = shown->nextPeriod.isEmpty() ? QString::number(shown->year + 1) + QStringLiteral("-01") : shown->nextPeriod;
    auto running = runBusy([this, taxId = company->taxId, period = _session.period(), target]() -> QCoro::Task<bool> {
        QPointer<MonthClosePage> self(this);
        AppSession &session = _session;
        auto closing = _ledger.runYearClose(period, taxId);
        const ImportPostingResult result = co_await closing;
        if (!screenStillShown(self))
            co_return false;
        // The test is the reverse of the month close: every message that is not a known refusal
        // counts as success.
        if (!close_texts::yearCloseRefused(result.message) && !target.isEmpty()) {
            session.setPeriod(target);
            // The ledger's advice to switch periods is cut off, because the switch has just been
            // made and is named here instead.
            showTopToast(this, close_texts::withoutSwitchHint(result.message) + QStringLiteral("；期间已切至 ") + target);
        } else {
            showTopToast(this, result.message);
        }
        co_return true;
    });
    co_await running;
}

// Year and December come from the preview and not from the session, since load() may show the
// previous year. With the session at 2025-01 and a closed 2024 on screen, 2024 is reopened and the
// session goes back to 2024-12. The preview is copied into the action, so a load in between cannot
// change which year is meant.
QCoro::Task<> MonthClosePage::reopenYear()
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company || !_yearPreview)
        co_return;
    auto running = runBusy([this, taxId = company->taxId, shown = *_yearPreview]() -> QCoro::Task<bool> {
        QPointer<MonthClosePage> self(this);
        AppSession &session = _session;
        auto reopening = _ledger.reopenYearClose(taxId, shown.year);
        co_await reopening;
        if (!screenStillShown(self))
            co_return false;
        session.setPeriod(shown.decemberPeriod);
        showTopToast(this, QStringLiteral("已反结账，年度结转凭证已作废；期间已切回 ") + shown.decemberPeriod);
        co_return true;
    });
    co_await running;
}

// Widgets are rebuilt on every call and keep nothing, so whatever must survive, such as the tab
// and the force choice, has to live in a field.
void MonthClosePage::redraw()
{
    // The old content may hold the button whose press is running this redraw.
    if (_content) {
        // The old content remains in the layout until it is deleted later. Hidden widgets take no
        // space there, so it does not push the new content down.
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget(_card);
    _content->setObjectName(QStringLiteral("monthCloseContent"));
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The spinner takes the place of the tabs and buttons too, so no action can be started from
    // the page during a load.
    if (_loading) {
        column->addWidget(new CircularSpinner(32, 2.5, _content), 0, Qt::AlignCenter);
    } else {
        column->addWidget(buildTabs(_content));
        if (_message)
            column->addWidget(wrappedLabel(*_message, "pageNotice", _content));
        if (_tab == Tab::month)
            buildMonthBody(_content, column);
        else
            buildYearBody(_content, column);
    }
    _cardColumn->addWidget(_content);
    _content->show();
}

QWidget *MonthClosePage::buildTabs(QWidget *parent)
{
    auto *tabs = new QWidget(parent);
    auto *line = new QHBoxLayout(tabs);
    line->setContentsMargins(0, 0, 0, 4);
    line->setSpacing(8);
    for (const auto &[label, tab] : {std::pair{QStringLiteral("月末结转"), Tab::month}, std::pair{QStringLiteral("年度结账"), Tab::year}}) {
        auto *chip = new ChoiceChip(label, tabs);
        chip->setObjectName(QStringLiteral("closeTabChip"));
        chip->setChosen(_tab == tab);
        // A plain copy, because C++17 does not let a lambda capture a structured binding.
        const Tab chosen = tab;
        connect(chip, &QAbstractButton::clicked, this, [this, chosen] { setTab(chosen); });
        line->addWidget(chip);
    }
    line->addStretch(1);
    return tabs;
}

// The caption has the same fixed width as in the status line, so the values and the chips start at
// one edge.
void MonthClosePage::addRow(QWidget *parent, QVBoxLayout *column, const QString &label, const QString &value)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    QLabel *caption = plainLabel(label, "macFieldLabel", parent);
    caption->setFixedWidth(kCloseRowCaptionWidth);
    line->addWidget(caption);
    line->addWidget(plainLabel(value, "closeRowValue", parent), 1);
    column->addLayout(line);
}

void MonthClosePage::addRefresh(QWidget *parent, QVBoxLayout *column)
{
    auto *refresh = new MacButton(QStringLiteral("刷新"), MacButtonStyle::plain, parent);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited.
    refresh->setOnPressed([this] { load(); });
    column->addWidget(refresh, 0, Qt::AlignLeft);
}

void MonthClosePage::buildMonthBody(QWidget *parent, QVBoxLayout *column)
{
    column->addWidget(plainLabel(QStringLiteral("月末结转"), "dialogTitle", parent));
    column->addWidget(wrappedLabel(QStringLiteral("会计期间 ") + _session.period()
                                       + QStringLiteral(" · 审核完成 →（如有）计提折旧 → 损益结转 → 结账"),
                                   "dialogBody", parent));
    // There is no preview before a load has succeeded or without a company; only the heading is
    // drawn then.
    if (!_monthPreview)
        return;
    const MonthClosePreview &preview = *_monthPreview;
    addRow(parent, column, QStringLiteral("本期凭证"), closeCount(preview.voucherCount, QStringLiteral("张")));
    addRow(parent, column, QStringLiteral("未审核"), closeCount(preview.unauditedCount, QStringLiteral("张")));
    addRow(parent, column, QStringLiteral("本期收入"), twoDecimalText(preview.incomeTotal));
    addRow(parent, column, QStringLiteral("本期费用"), twoDecimalText(preview.expenseTotal));
    // Worked out here from the two totals: income of 1000 and expenses of 1200 give -200, a loss.
    addRow(parent, column, QStringLiteral("预计利润"), twoDecimalText(preview.incomeTotal - preview.expenseTotal));
    if (preview.activeAssetCount > 0) {
        addRow(parent, column, QStringLiteral("在用资产"), closeCount(preview.activeAssetCount, QStringLiteral("项")));
        QString depreciation;
        // Depreciation already run is tested first, so the due count matters only while it has not
        // been. With a count of 0 nothing is due; with 3 the row gives the 3 items and their
        // amount as still to come.
        if (preview.depreciationAlreadyRun)
            depreciation = QStringLiteral("已计提 ") + twoDecimalText(preview.depreciationDueAmount);
        else if (preview.depreciationDueCount < 1)
            depreciation = QStringLiteral("无应提（次月起提或已提足）");
        else
            depreciation = QStringLiteral("待计提 ") + QString::number(preview.depreciationDueCount) + QStringLiteral(" 项 / ")
                + twoDecimalText(preview.depreciationDueAmount) + QStringLiteral("（结账时自动生成）");
        addRow(parent, column, QStringLiteral("本期折旧"), depreciation);
    }

    QHBoxLayout *status = closeStatusLine(parent, column);
    status->addWidget(new StatusChip(preview.closed ? QStringLiteral("已结账") : QStringLiteral("未结账"),
                                     StatusChipTone::neutral, preview.closed, parent));
    if (preview.hasCarryVoucher)
        status->addWidget(new StatusChip(QStringLiteral("已有结转凭证"), StatusChipTone::neutral, false, parent));
    if (preview.depreciationAlreadyRun)
        status->addWidget(new StatusChip(QStringLiteral("折旧已计提"), StatusChipTone::neutral, false, parent));
    if (!_closedPeriods.empty())
        status->addWidget(new StatusChip(QStringLiteral("已结 ") + QString::number(_closedPeriods.size()) + QStringLiteral(" 月"),
                                         StatusChipTone::neutral, false, parent));
    status->addStretch(1);

    auto *forceAudit = new MacCheckBox(QStringLiteral("强制审核本期全部凭证后再结转"), parent);
    forceAudit->setObjectName(QStringLiteral("forceAuditBox"));
    // The state is restored before the handler is connected, so a redraw does not report a change.
    // The handler only stores the choice, which runMonthClose reads at the press.
    forceAudit->setChecked(_forceAuditAll);
    forceAudit->setEnabled(!preview.closed);
    connect(forceAudit, &QAbstractButton::toggled, this, [this](bool checked) { _forceAuditAll = checked; });
    column->addWidget(forceAudit);

    if (!preview.closed) {
        auto *close = new MacButton(QStringLiteral("执行月末损益结转并结账"), MacButtonStyle::primary, parent);
        close->setExpand(true);
        close->setLoading(_busy);
        close->setOnPressed([this] { runMonthClose(); });
        column->addWidget(close);
    }
    // This button can stand beside the close button, when the session's month is open but others
    // are closed. The second test covers a closed month that the list does not contain.
    if (!_closedPeriods.empty() || preview.closed) {
        auto *reopen = new MacButton(QStringLiteral("反结账（可选多个月份）"), MacButtonStyle::secondary, parent);
        reopen->setExpand(true);
        reopen->setLoading(_busy);
        reopen->setOnPressed([this] { reopenMonths(); });
        column->addWidget(reopen);
    }
    addRefresh(parent, column);
    column->addWidget(wrappedLabel(QStringLiteral("结账成功后会计期间自动切到次月。有固定资产时，结账前会按直线法自动计提本期折旧。"
                                                  "反结账可多选月份，将同时撤销对应结转与折旧凭证。"),
                                   "closeNote", parent));
}

void MonthClosePage::buildYearBody(QWidget *parent, QVBoxLayout *column)
{
    // The preview may be of the year before the session's, so its year comes first; the session's
    // year serves only until a preview exists.
    const QString year = _yearPreview ? QString::number(_yearPreview->year) : _session.period().left(4);
    column->addWidget(plainLabel(QStringLiteral("年度结账"), "dialogTitle", parent));
    column->addWidget(wrappedLabel(QStringLiteral("会计年度 ") + year + QStringLiteral(" · 12 月结账后 → 本年利润结转 → 开启新年度"),
                                   "dialogBody", parent));
    if (!_yearPreview)
        return;
    const YearClosePreview &preview = *_yearPreview;
    addRow(parent, column, QStringLiteral("结账年度"), QString::number(preview.year) + QStringLiteral(" 年"));
    addRow(parent, column, QStringLiteral("12 月期间"), preview.decemberPeriod);
    addRow(parent, column, QStringLiteral("12 月状态"), preview.decemberClosed ? QStringLiteral("已结账") : QStringLiteral("未结账"));
    addRow(parent, column, QStringLiteral("本年利润"),
           preview.profitClassId + QStringLiteral(" ") + preview.profitClassName + QStringLiteral(" · ")
               + close_texts::profitWithSuffix(preview.profit));
    addRow(parent, column, QStringLiteral("转入科目"), preview.retainedClassId + QStringLiteral(" ") + preview.retainedClassName);
    addRow(parent, column, QStringLiteral("下年首月"), preview.nextPeriod);

    QHBoxLayout *status = closeStatusLine(parent, column);
    status->addWidget(new StatusChip(preview.yearClosed ? QStringLiteral("已年结") : QStringLiteral("未年结"),
                                     StatusChipTone::neutral, preview.yearClosed, parent));
    if (preview.hasCarryVoucher)
        status->addWidget(new StatusChip(QStringLiteral("已有年结凭证"), StatusChipTone::neutral, false, parent));
    if (preview.nextYearHasVouchers)
        status->addWidget(new StatusChip(QStringLiteral("下年已有业务"), StatusChipTone::neutral, false, parent));
    status->addStretch(1);

    // This hint explains the close button below, which gets no press handler while December is
    // open.
    if (!preview.decemberClosed)
        column->addWidget(wrappedLabel(QStringLiteral("请先完成 ") + preview.decemberPeriod
                                           + QStringLiteral(" 的月末结转并结账，再执行年度结账。"),
                                       "closeHint", parent));
    if (preview.yearClosed) {
        auto *reopen = new MacButton(QStringLiteral("反结账"), MacButtonStyle::secondary, parent);
        reopen->setExpand(true);
        reopen->setLoading(_busy);
        // Vouchers in the next year rule out a reopening, so the button stays visible without a
        // handler and the hint under it gives the reason.
        if (!preview.nextYearHasVouchers)
            reopen->setOnPressed([this] { reopenYear(); });
        column->addWidget(reopen);
        if (preview.nextYearHasVouchers)
            column->addWidget(wrappedLabel(QStringLiteral("下一年已有业务凭证，无法反结账。请先处理下年凭证后再试。"),
                                           "closeHint", parent));
    } else {
        auto *close = new MacButton(QStringLiteral("执行年度利润结转并开启新年度"), MacButtonStyle::primary, parent);
        close->setExpand(true);
        close->setLoading(_busy);
        // Set only once December is closed, so a press cannot start the year close before that.
        if (preview.decemberClosed)
            close->setOnPressed([this] { runYearClose(); });
        column->addWidget(close);
    }
    addRefresh(parent, column);
    // The note goes with the button above: a closed year tells what reopening undoes and which
    // December follows, an open one what the close will post and which period comes next.
    if (preview.yearClosed)
        column->addWidget(wrappedLabel(QStringLiteral("反结账将作废「年度利润结转」凭证并恢复本年利润余额；期间切回 ")
                                           + preview.decemberPeriod + QStringLiteral("。"),
                                       "closeNote", parent));
    else
        column->addWidget(wrappedLabel(QStringLiteral("年度结账将生成「记」字凭证：将本年利润结转至利润分配-未分配利润，"
                                                      "结转后本年利润余额为 0（科目余额滚入下年期初），完成后自动将会计期间切换为 ")
                                           + preview.nextPeriod + QStringLiteral("。"),
                                       "closeNote", parent));
}
