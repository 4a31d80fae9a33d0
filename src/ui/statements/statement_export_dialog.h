#pragma once

#include "models/report_line.h"
#include "ui/statements/report_period.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>

class MacButton;
class MonthPickerField;
class QLabel;
class StatementChip;
class YearStepper;

// The period the screen's values offer when the export dialog opens.
struct StatementExportStart {
    ReportGranularity granularity = ReportGranularity::month;
    QString month; // "YYYY-MM"
    int year = 0;
    int quarter = 1;
};

// Asks for the period of a statement export: the kind (按月, 按季, 按年) and a month, a quarter or
// a year. Its values are its own until "导出" hands them over.
class StatementExportDialog : public QDialog {
    Q_OBJECT
public:
    StatementExportDialog(FinancialReportType type, const StatementExportStart &start, QWidget *parent = nullptr);

    // The anchor month of the dialog's values.
    QString previewAnchor() const;
    // The choice confirmed with "导出", or none.
    const std::optional<ReportPeriodChoice> &choice() const { return _choice; }

    StatementChip *granularityChip(ReportGranularity granularity) const;
    StatementChip *quarterChip(int quarter) const;
    MonthPickerField *monthField() const { return _monthField; }
    YearStepper *quarterYearStepper() const { return _quarterYear; }
    YearStepper *yearStepper() const { return _yearOnly; }
    QString captionText() const;
    QString summaryText() const;
    MacButton *exportButton() const { return _export; }
    MacButton *cancelButton() const { return _cancel; }

private:
    void setGranularity(ReportGranularity granularity);
    void setYear(int year);
    void confirm();
    void refresh();

    FinancialReportType _type;
    ReportGranularity _granularity;
    QString _month;
    int _year;
    int _quarter;
    std::optional<ReportPeriodChoice> _choice;

    QList<StatementChip *> _granularityChips;
    QList<StatementChip *> _quarterChips;
    QLabel *_caption;
    MonthPickerField *_monthField;
    QWidget *_quarterRow;
    YearStepper *_quarterYear;
    YearStepper *_yearOnly;
    QLabel *_summary;
    MacButton *_cancel;
    MacButton *_export;
};

// Opens the dialog over the context's window; the choice, or none when it was cancelled or went
// away with its window.
QCoro::Task<std::optional<ReportPeriodChoice>> pickStatementExportPeriod(QWidget *context, FinancialReportType type,
                                                                         StatementExportStart start);
