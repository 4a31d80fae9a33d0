/*
 * Shows one financial statement at a time for the session's company and exports it to Excel. The
 * chips, month field and year stepper change the selection members and call reload(), which
 * redraws and starts load(); that coroutine gets the report from LocalLedger and stores it, and
 * applyFilter() puts the matching rows into the shown lists. redraw() brings the widgets in line
 * with the members, so a changed member shows only once it has run. Storing a report resets the
 * other two, in load() and exportExcel() alike. Both coroutines must check that the page still
 * exists after waiting for a report.
 */
#include "ui/statements/reports_page.h"

#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/statements/month_picker_field.h"
#include "ui/statements/statement_chip.h"
#include "ui/statements/statement_export_dialog.h"
#include "ui/statements/statement_filter.h"
#include "ui/statements/statement_sheet.h"
#include "ui/statements/year_stepper.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "documents/report_excel_export.h"
#include "util/service_registry.h"
#include "widgets/book_card.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/plain_label.h"
#include "widgets/record_search_bar.h"
#include "widgets/screen_column.h"
#include "widgets/top_toast.h"
#include "widgets/workbook_save.h"
#include "widgets/wrapping_tool_row.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The type chips are built and marked by position in this array, so its order must match the label
// list in buildLayout(); typeChip() also needs it to match the enumerators' numeric values.
const FinancialReportType reportTypes[] = {FinancialReportType::income, FinancialReportType::balance,
                                           FinancialReportType::cashFlow};
const ReportGranularity granularities[] = {ReportGranularity::month, ReportGranularity::quarter,
                                           ReportGranularity::year};
const QString noCompanyMessage = QStringLiteral("请先选择企业");
const QString noDataText = QStringLiteral("暂无报表数据");

} // namespace

ReportsPage::ReportsPage(QWidget *parent)
    : QWidget(parent), _session(services().find<AppSession>()), _year(QDate::currentDate().year())
{
    setObjectName(QStringLiteral("reportsPage"));
    buildLayout();
    redraw();
    // The first frame is drawn before the session's period is taken and the first load starts.
    QTimer::singleShot(0, this, &ReportsPage::start);
    // Without a session the page has no company, and load() ends with the message asking for one.
    // onSessionChanged() uses _session unchecked, so it must be connected and called only inside
    // this test.
    if (_session) {
        connect(_session, &AppSession::changed, this, &ReportsPage::onSessionChanged);
        onSessionChanged();
    }
}

void ReportsPage::buildLayout()
{
    QVBoxLayout *column = bookScreenColumn(this);

    _searchBar = new RecordSearchBar(RecordSearchBar::bookLook(QStringLiteral("搜索报表项目 / 行次 / 金额")),
                                     [this] { applyFilter(); });
    _refreshButton = new MacButton(QStringLiteral("刷新"), MacButtonStyle::surface);
    _refreshButton->setOnPressed([this] { reload(); });
    _exportButton = new MacButton(QStringLiteral("导出 Excel"), MacButtonStyle::primary);
    _searchBar->addButton(_refreshButton);
    _searchBar->addButton(_exportButton);
    column->addWidget(_searchBar);

    // The period controls go below the type chips when the row is too narrow for both, so the
    // chosen month, quarter or year is always in view.
    auto *chooseRow = new WrappingToolRow(WrappingToolRow::Grows::tail, 8);
    chooseRow->setObjectName(QStringLiteral("reportsChooseRow"));
    const QStringList typeLabels = {QStringLiteral("利润表"), QStringLiteral("资产负债表"), QStringLiteral("现金流量表")};
    for (int i = 0; i < 3; ++i) {
        auto *chip = new StatementChip(typeLabels[i], StatementChip::Look::solid);
        const FinancialReportType type = reportTypes[i];
        connect(chip, &QAbstractButton::clicked, this, [this, type] { setType(type); });
        _typeChips << chip;
        chooseRow->lead()->addWidget(chip);
    }
    chooseRow->lead()->addSpacing(4);
    chooseRow->lead()->addStretch();
    chooseRow->tail()->addWidget(buildPeriodControls());
    chooseRow->tail()->addStretch();
    column->addWidget(chooseRow);

    _subtitle = plainLabel(QString(), "reportsSubtitle");
    column->addWidget(_subtitle);
    auto *note = wrappedLabel(QStringLiteral("表样对齐小企业会计准则（会小企01/02/03）；可按月/季/年查看与导出。"
                                            "利润表与现金流量表已排除损益结转凭证；资产负债表未分配利润含未结转损益。"),
                               "reportsNote");
    column->addWidget(note);
    _messageLabel = wrappedLabel(QString(), "reportsMessage");
    column->addWidget(_messageLabel);

    _sheet = new StatementSheet;
    _card = new BookCard(_sheet, "reportsEmpty");
    column->addWidget(_card, 1);
}

// Builds the controls of all three granularities at once; redraw() then shows the month field for
// a month, the stepper for a quarter or year, and the quarter chips for a quarter only.
QWidget *ReportsPage::buildPeriodControls()
{
    auto *controls = new QWidget;
    controls->setObjectName(QStringLiteral("reportsPeriodControls"));
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QStringList labels = {QStringLiteral("月"), QStringLiteral("季"), QStringLiteral("年")};
    for (int i = 0; i < 3; ++i) {
        auto *chip = new StatementChip(labels[i], StatementChip::Look::tinted);
        const ReportGranularity granularity = granularities[i];
        connect(chip, &QAbstractButton::clicked, this, [this, granularity] { setGranularity(granularity); });
        _granularityChips << chip;
        row->addWidget(chip);
    }
    row->addSpacing(8);

    _monthField = new MonthPickerField(PeriodUtil::currentMonth());
    connect(_monthField, &MonthPickerField::changed, this, &ReportsPage::setMonth);
    row->addWidget(_monthField);

    _yearStepper = new YearStepper(_year);
    _yearStepper->setFixedWidth(120);
    connect(_yearStepper, &YearStepper::changed, this, &ReportsPage::setYear);
    row->addWidget(_yearStepper);

    _quarterRow = new QWidget;
    auto *quarters = new QHBoxLayout(_quarterRow);
    quarters->setContentsMargins(0, 0, 0, 0);
    quarters->setSpacing(6);
    for (int quarter = 1; quarter <= 4; ++quarter) {
        auto *chip = new StatementChip(QStringLiteral("Q%1").arg(quarter), StatementChip::Look::tinted);
        connect(chip, &QAbstractButton::clicked, this, [this, quarter] { setQuarter(quarter); });
        _quarterChips << chip;
        quarters->addWidget(chip);
    }
    row->addWidget(_quarterRow);
    // Width to spare stays at the end, and the row keeps the height of its tallest control: spread
    // between the chips, or centring them in another height, it would move them whenever the
    // controls beside them change with the granularity.
    row->addStretch(1);
    controls->setMinimumHeight(std::max({_monthField->sizeHint().height(), _yearStepper->sizeHint().height(),
                                         _quarterRow->sizeHint().height(), _granularityChips.first()->sizeHint().height()}));
    return controls;
}

// Takes the session's period, or the current month when that is no valid period, and derives year
// and quarter from it so that all three granularities begin at the same place: "2024-05" gives
// 2024 and quarter 2.
void ReportsPage::start()
{
    const QString period = _session ? PeriodUtil::normalize(_session->period()) : QString();
    _month = period.isEmpty() ? PeriodUtil::currentMonth() : period;
    _year = PeriodUtil::yearOf(_month);
    _quarter = PeriodUtil::quarterOf(_month);
    redraw();
    load();
}

void ReportsPage::onSessionChanged()
{
    const std::optional<QString> taxId = _session->currentTaxId();
    // The session can change without the company changing, so a load starts only when the tax id
    // differs. Going from a company to none also differs, and load() then clears the page.
    if (taxId != _lastTaxId) {
        _lastTaxId = taxId;
        QTimer::singleShot(0, this, [this] { load(); });
    }
    redraw();
}

QString ReportsPage::anchor() const
{
    return reportAnchor(_granularity, _month, _year, _quarter);
}

// The redraw moves the chips and fields to the new selection at once. load() starts running as
// soon as it is called, and dropping the task it returns does not cancel it.
void ReportsPage::reload()
{
    redraw();
    load();
}

void ReportsPage::setType(FinancialReportType type)
{
    if (type == _type)
        return;
    _type = type;
    reload();
}

void ReportsPage::setGranularity(ReportGranularity granularity)
{
    if (granularity == _granularity)
        return;
    _granularity = granularity;
    reload();
}

void ReportsPage::setYear(int year)
{
    _year = year;
    reload();
}

void ReportsPage::setQuarter(int quarter)
{
    _quarter = quarter;
    reload();
}

void ReportsPage::setMonth(const QString &month)
{
    _month = month;
    reload();
}

// Takes over an exported period without loading: the caller has just stored the report for it and
// must redraw afterwards. Only the members the granularity uses are written, so a quarter choice
// of "2024-06" sets year 2024 and quarter 2 and leaves _month alone.
void ReportsPage::syncPeriod(const ReportPeriodChoice &choice)
{
    _granularity = choice.granularity;
    switch (choice.granularity) {
    case ReportGranularity::year: _year = PeriodUtil::yearOf(choice.anchor); break;
    case ReportGranularity::quarter:
        _year = PeriodUtil::yearOf(choice.anchor);
        _quarter = PeriodUtil::quarterOf(choice.anchor);
        break;
    case ReportGranularity::month: _month = choice.anchor; break;
    }
}

// Takes a ticket, deals with the cases that have nothing to build, then waits for the ledger and
// stores the report. The old report stays held until the new one arrives, so after a failed
// refresh the earlier statement is still there below the error message.
QCoro::Task<> ReportsPage::load()
{
    QPointer<ReportsPage> self(this);
    // The ticket is taken before the early exits below, so that they too supersede a load still
    // waiting; otherwise its late result could replace their message.
    const quint64 ticket = _loads.begin();
    // self is tested first because _loads is a member and cannot be read once the page is gone.
    const auto superseded = [&self, this, ticket] { return !self || !_loads.isLatest(ticket); };
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    if (!company) {
        _income.reset();
        _cashFlow.reset();
        _balance.reset();
        _shownLines.clear();
        _shownBalanceRows.clear();
        // A superseded load returns without ending the spinner, so it is ended here.
        _loading = false;
        _message = noCompanyMessage;
        redraw();
        co_return;
    }
    const QString anchorMonth = anchor();
    // Only the month granularity can give an empty anchor, when _month is no valid month. A
    // quarter or year always gives some text, and one with a bad year is left for the builder to
    // refuse.
    if (anchorMonth.isEmpty()) {
        _loading = false;
        _message = QStringLiteral("请选择有效的月/季/年");
        redraw();
        co_return;
    }
    _loading = true;
    _message.reset();
    redraw();

    LocalLedger &ledger = services().get<LocalLedger>();
    const FinancialReportType type = _type;
    const ReportGranularity granularity = _granularity;
    const QString taxId = company->taxId;
    try {
        if (type == FinancialReportType::cashFlow) {
            auto task = ledger.buildCashFlowStatement(anchorMonth, granularity, taxId);
            CashFlowStatementReport report = co_await task;
            // During the wait the page may be deleted or another load begun, so members may be
            // touched only after this check.
            if (superseded())
                co_return;
            _cashFlow = std::move(report);
            _income.reset();
            _balance.reset();
        } else if (type == FinancialReportType::balance) {
            auto task = ledger.buildBalanceSheet(anchorMonth, granularity, taxId);
            BalanceSheetReport report = co_await task;
            if (superseded())
                co_return;
            _balance = std::move(report);
            _income.reset();
            _cashFlow.reset();
        } else {
            auto task = ledger.buildIncomeStatement(anchorMonth, granularity, taxId);
            IncomeStatementReport report = co_await task;
            if (superseded())
                co_return;
            _income = std::move(report);
            _cashFlow.reset();
            _balance.reset();
        }
        // _loading is still true, so the redraw inside only shows the spinner; the table appears
        // with the redraw at the end.
        applyFilter();
    } catch (...) {
        // A superseded load must not show its failure over the newer one.
        if (!superseded())
            _message = errorDisplayText(std::current_exception());
    }
    // Checked again because the catch branch gets here without returning, even when the page is
    // gone.
    if (superseded())
        co_return;
    _loading = false;
    redraw();
}

QLineEdit *ReportsPage::searchEdit() const
{
    return _searchBar->field()->lineEdit();
}

MacButton *ReportsPage::searchButton() const
{
    return _searchBar->button();
}

// Filters the full report anew each time, not the rows shown before, so a wider search brings rows
// back. Both lists are cleared first and only the one for _type is refilled; without a report of
// that type both stay empty.
void ReportsPage::applyFilter()
{
    const QString query = _searchBar->keyword();
    _shownBalanceRows.clear();
    _shownLines.clear();
    if (_type == FinancialReportType::balance) {
        if (_balance)
            _shownBalanceRows = filterBalanceRows(_balance->rows, query);
    } else if (_type == FinancialReportType::income) {
        if (_income)
            _shownLines = filterStatementLines(_income->lines, query);
    } else if (_cashFlow) {
        _shownLines = filterStatementLines(_cashFlow->lines, query);
    }
    redraw();
}

// Looks at the whole report, not the filtered rows, so a search without hits leaves the export
// available.
bool ReportsPage::hasData() const
{
    switch (_type) {
    case FinancialReportType::income: return _income && !_income->lines.empty();
    case FinancialReportType::balance: return _balance && !_balance->rows.empty();
    case FinancialReportType::cashFlow: return _cashFlow && !_cashFlow->lines.empty();
    }
    return false;
}

// Uses the held report's own title and period when it is of the chosen type, and otherwise works
// them out from the selection. While another period of the same type loads, the line therefore
// still names the old one. A balance sheet is named by a date, the other two by a period label.
QString ReportsPage::subtitleText() const
{
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    if (!company)
        return QStringLiteral("财务报表");
    const QString separator = QStringLiteral(" · ");
    if (_type == FinancialReportType::balance)
        return company->companyName + QStringLiteral(" · 资产负债表 · ")
            + (_balance ? _balance->asOfDate : PeriodUtil::periodEndDate(anchor()));
    const bool income = _type == FinancialReportType::income;
    QString title = income ? QStringLiteral("利润表") : QStringLiteral("现金流量表");
    QString periodLabel = PeriodUtil::granularityLabel(_granularity, anchor());
    if (income && _income) {
        title = _income->title;
        periodLabel = _income->periodLabel;
    } else if (!income && _cashFlow) {
        title = _cashFlow->title;
        periodLabel = _cashFlow->periodLabel;
    }
    return company->companyName + separator + title + separator + periodLabel;
}

ReportsPage::BodyState ReportsPage::bodyState() const
{
    if (_loading)
        return BodyState::spinner;
    return _card->shows() == BookCard::Shows::table ? BodyState::table : BodyState::empty;
}

StatementChip *ReportsPage::typeChip(FinancialReportType type) const
{
    return _typeChips.value(int(type));
}

StatementChip *ReportsPage::granularityChip(ReportGranularity granularity) const
{
    return _granularityChips.value(int(granularity));
}

// Quarters count from 1 and the list from 0, so quarter 3 is entry 2; a quarter of 0 or 5 gives
// null.
StatementChip *ReportsPage::quarterChip(int quarter) const
{
    return _quarterChips.value(quarter - 1);
}

void ReportsPage::redraw()
{
    for (int i = 0; i < _typeChips.size(); ++i)
        _typeChips[i]->setChosen(reportTypes[i] == _type);
    for (int i = 0; i < _granularityChips.size(); ++i)
        _granularityChips[i]->setChosen(granularities[i] == _granularity);
    for (int i = 0; i < _quarterChips.size(); ++i)
        _quarterChips[i]->setChosen(i + 1 == _quarter);
    const QString month = PeriodUtil::normalize(_month);
    _monthField->setPeriod(month.isEmpty() ? PeriodUtil::currentMonth() : month);
    _yearStepper->setYear(_year);
    _monthField->setVisible(_granularity == ReportGranularity::month);
    _yearStepper->setVisible(_granularity != ReportGranularity::month);
    _quarterRow->setVisible(_granularity == ReportGranularity::quarter);

    _subtitle->setText(subtitleText());
    showTextIfAny(_messageLabel, _message);
    // The button has a handler only while no load runs and the report of the chosen type has rows.
    if (!_loading && hasData())
        _exportButton->setOnPressed([this] { exportExcel(); });
    else
        _exportButton->setOnPressed(nullptr);

    if (_loading) {
        _card->showSpinner();
        return;
    }
    // Each branch tests the report as well as the rows: right after a change from income to cash
    // flow, _shownLines still holds income lines, and the empty _cashFlow keeps them from being
    // shown as cash flow.
    bool table = false;
    if (_type == FinancialReportType::balance && _balance && !_shownBalanceRows.empty()) {
        _sheet->showBalanceSheet(*_balance, _shownBalanceRows);
        table = true;
    } else if (_type == FinancialReportType::income && _income && !_shownLines.empty()) {
        _sheet->showPeriodStatement(_income->title, QStringLiteral("会小企02表"), _income->periodLabel,
                                    _income->secondColumnTitle, _shownLines);
        table = true;
    } else if (_type == FinancialReportType::cashFlow && _cashFlow && !_shownLines.empty()) {
        _sheet->showPeriodStatement(_cashFlow->title, QStringLiteral("会小企03表"), _cashFlow->periodLabel,
                                    _cashFlow->secondColumnTitle, _shownLines);
        table = true;
    }
    if (table)
        _card->showTable();
    else
        _card->showNotice(noDataText);
}

// Opens the dialog on the page's current type and period. The start values are passed by value, so
// the waiting coroutine does not depend on this local.
QCoro::Task<std::optional<ReportPeriodChoice>> ReportsPage::pickExportPeriod()
{
    const StatementExportStart start{_granularity, _month, _year, _quarter};
    return pickStatementExportPeriod(this, _type, start);
}

// Builds the report afresh for the period picked in the dialog instead of saving the one on
// screen, then makes it the page's statement and passes the workbook on to be saved. A cancelled
// dialog or a failed build leaves the page's statement as it was.
QCoro::Task<> ReportsPage::exportExcel()
{
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    if (!company) {
        showTopToast(this, noCompanyMessage);
        co_return;
    }
    QPointer<ReportsPage> self(this);
    // Type and company are copied before the dialog opens, so a change of the session during a
    // wait cannot mix two companies in one workbook.
    const FinancialReportType type = _type;
    const QString taxId = company->taxId;
    const QString companyName = company->companyName;
    QByteArray bytes;
    QString fileName;
    try {
        auto picking = pickExportPeriod();
        const std::optional<ReportPeriodChoice> choice = co_await picking;
        if (!choice || !self)
            co_return;
        LocalLedger &ledger = services().get<LocalLedger>();
        if (type == FinancialReportType::cashFlow) {
            auto task = ledger.buildCashFlowStatement(choice->anchor, choice->granularity, taxId);
            CashFlowStatementReport report = co_await task;
            if (!self)
                co_return;
            // The workbook and file name are made before the report is moved into the member,
            // because its contents cannot be relied on after the move.
            bytes = buildCashFlowStatementExcel(companyName, report);
            fileName = suggestedExcelFileName(companyName, report.periodLabel, report.title);
            _cashFlow = std::move(report);
            _income.reset();
            _balance.reset();
        } else if (type == FinancialReportType::balance) {
            auto task = ledger.buildBalanceSheet(choice->anchor, choice->granularity, taxId);
            BalanceSheetReport report = co_await task;
            if (!self)
                co_return;
            bytes = buildBalanceSheetExcel(companyName, report);
            fileName = suggestedExcelFileName(companyName, report.asOfDate, QStringLiteral("资产负债表"));
            _balance = std::move(report);
            _income.reset();
            _cashFlow.reset();
        } else {
            auto task = ledger.buildIncomeStatement(choice->anchor, choice->granularity, taxId);
            IncomeStatementReport report = co_await task;
            if (!self)
                co_return;
            bytes = buildIncomeStatementExcel(companyName, report);
            fileName = suggestedExcelFileName(companyName, report.periodLabel, report.title);
            _income = std::move(report);
            _cashFlow.reset();
            _balance.reset();
        }
        // The screen shows the exported statement even when the save is then cancelled.
        syncPeriod(*choice);
        // The search still applies to the table, while the workbook was built from the whole
        // report.
        applyFilter();
    } catch (...) {
        // The build may fail after the page was closed, and then there is no widget to show the
        // toast on.
        if (self)
            showTopToast(self, QStringLiteral("导出失败：") + errorDisplayText(std::current_exception()));
        co_return;
    }
    // Reached only after a successful build. The lambda holds its own copy of the bytes.
    auto saving = saveWorkbook(this, [bytes] { return bytes; }, fileName);
    co_await saving;
}
