#pragma once

#include "models/financial_statements.h"
#include "models/report_line.h"
#include "ui/statements/report_period.h"
#include "widgets/screen_loads.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class AppSession;
class BookCard;
class MacButton;
class MonthPickerField;
class QLabel;
class QLineEdit;
class RecordSearchBar;
class StatementChip;
class StatementSheet;
class YearStepper;

// "财务报表": the income statement, balance sheet or cash flow statement of the session's company
// for a month, a quarter or a year, filtered by a search and exported as a workbook. The screen
// takes the session's period once, when it is first shown, and keeps its own from then on.
class ReportsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportsPage(QWidget *parent = nullptr);

    FinancialReportType type() const { return _type; }
    ReportGranularity granularity() const { return _granularity; }
    QString monthText() const { return _month; }
    int year() const { return _year; }
    int quarter() const { return _quarter; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &message() const { return _message; }
    const std::vector<IncomeStatementLine> &shownLines() const { return _shownLines; }
    const std::vector<BalanceSheetRow> &shownBalanceRows() const { return _shownBalanceRows; }

    // The anchor month the builders take with the granularity; empty when there is none.
    QString anchor() const;
    QString subtitleText() const;
    // Whether the body shows the spinner, the table or "暂无报表数据".
    enum class BodyState { spinner, table, empty };
    BodyState bodyState() const;

    StatementChip *typeChip(FinancialReportType type) const;
    StatementChip *granularityChip(ReportGranularity granularity) const;
    StatementChip *quarterChip(int quarter) const;
    MonthPickerField *monthField() const { return _monthField; }
    YearStepper *yearStepper() const { return _yearStepper; }
    QLineEdit *searchEdit() const;
    MacButton *searchButton() const;
    MacButton *refreshButton() const { return _refreshButton; }
    MacButton *exportButton() const { return _exportButton; }
    StatementSheet *sheet() const { return _sheet; }

    // Computes the statement of the shown type for the shown period.
    QCoro::Task<> load();
    // Asks for a period, builds that statement, shows it and saves it as a workbook.
    QCoro::Task<> exportExcel();

private:
    void buildLayout();
    QWidget *buildPeriodControls();
    void start();
    void onSessionChanged();
    void setType(FinancialReportType type);
    void setGranularity(ReportGranularity granularity);
    void setYear(int year);
    void setQuarter(int quarter);
    void setMonth(const QString &month);
    void syncPeriod(const ReportPeriodChoice &choice);
    void applyFilter();
    bool hasData() const;
    void redraw();
    void reload();
    QCoro::Task<std::optional<ReportPeriodChoice>> pickExportPeriod();

    AppSession *_session;
    FinancialReportType _type = FinancialReportType::income;
    ReportGranularity _granularity = ReportGranularity::month;
    QString _month;
    int _year;
    int _quarter = 1;
    bool _loading = false;
    // When loads overlap, only the latest started shows its statement and ends the loading.
    ScreenLoads _loads;
    std::optional<QString> _message;
    std::optional<IncomeStatementReport> _income;
    std::optional<CashFlowStatementReport> _cashFlow;
    std::optional<BalanceSheetReport> _balance;
    std::vector<IncomeStatementLine> _shownLines;
    std::vector<BalanceSheetRow> _shownBalanceRows;
    std::optional<QString> _lastTaxId;

    RecordSearchBar *_searchBar = nullptr;
    MacButton *_refreshButton = nullptr;
    MacButton *_exportButton = nullptr;
    QList<StatementChip *> _typeChips;
    QList<StatementChip *> _granularityChips;
    QList<StatementChip *> _quarterChips;
    MonthPickerField *_monthField = nullptr;
    YearStepper *_yearStepper = nullptr;
    QWidget *_quarterRow = nullptr;
    QLabel *_subtitle = nullptr;
    QLabel *_messageLabel = nullptr;
    BookCard *_card = nullptr;
    StatementSheet *_sheet = nullptr;
};
