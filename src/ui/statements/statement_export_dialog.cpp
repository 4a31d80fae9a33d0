/*
 * Asks which month, quarter or year to export and returns the choice to a waiting coroutine. The
 * controls write _granularity, _month, _year and _quarter and call refresh(), which sets the
 * controls, caption and summary from those members. confirm() turns them into an anchor month and
 * accepts the dialog, while cancel rejects it. pickStatementExportPeriod() opens the dialog
 * through openExportDialog(), waits for it to close and returns the outcome.
 */
#include "ui/statements/statement_export_dialog.h"

#include "ui/statements/month_picker_field.h"
#include "ui/statements/statement_chip.h"
#include "ui/statements/year_stepper.h"
#include "util/period_util.h"
#include "widgets/dialog_outcome.h"
#include "widgets/mac_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {

const ReportGranularity exportGranularities[] = {ReportGranularity::month, ReportGranularity::quarter,
                                           ReportGranularity::year};

QLabel *caption(const QString &text, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

} // namespace

// The month field and the two year steppers are initialised from _month and _year, so those
// members must be declared before them in the class. A start month that is no valid month becomes
// the current one.
StatementExportDialog::StatementExportDialog(FinancialReportType type, const StatementExportStart &start,
                                             QWidget *parent)
    : QDialog(parent), _type(type), _granularity(start.granularity),
      _month(PeriodUtil::normalize(start.month).isEmpty() ? PeriodUtil::currentMonth()
                                                          : PeriodUtil::normalize(start.month)),
      _year(start.year), _quarter(start.quarter), _caption(caption({}, "statementCaption")),
      _monthField(new MonthPickerField(_month)), _quarterRow(new QWidget), _quarterYear(new YearStepper(_year)),
      _yearOnly(new YearStepper(_year)), _summary(caption({}, "statementExportSummary")),
      _cancel(new MacButton(QStringLiteral("取消"), MacButtonStyle::secondary)),
      _export(new MacButton(QStringLiteral("导出"), MacButtonStyle::primary))
{
    const QString title = QStringLiteral("导出") + financialReportTypeName(type);
    setObjectName(QStringLiteral("statementExportDialog"));
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(420);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(heading);
    column->addSpacing(4);
    column->addWidget(caption(QStringLiteral("选择期间口径"), "statementCaption"));

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    const QStringList labels = {QStringLiteral("按月"), QStringLiteral("按季"), QStringLiteral("按年")};
    // Labels and exportGranularities are paired by position, and granularityChip() finds a chip by
    // the enumerator's number, so all three orders must agree.
    for (int i = 0; i < 3; ++i) {
        auto *chip = new StatementChip(labels[i], StatementChip::Look::solid);
        const ReportGranularity granularity = exportGranularities[i];
        connect(chip, &QAbstractButton::clicked, this, [this, granularity] { setGranularity(granularity); });
        _granularityChips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);
    column->addSpacing(4);
    column->addWidget(_caption);

    connect(_monthField, &MonthPickerField::changed, this, [this](const QString &month) {
        _month = month;
        refresh();
    });
    column->addWidget(_monthField, 0, Qt::AlignLeft);

    auto *quarterRow = new QHBoxLayout(_quarterRow);
    quarterRow->setContentsMargins(0, 0, 0, 0);
    quarterRow->setSpacing(8);
    _quarterYear->setFixedWidth(100);
    quarterRow->addWidget(_quarterYear);
    for (int quarter = 1; quarter <= 4; ++quarter) {
        auto *chip = new StatementChip(QStringLiteral("Q%1").arg(quarter), StatementChip::Look::tinted);
        connect(chip, &QAbstractButton::clicked, this, [this, quarter] {
            _quarter = quarter;
            refresh();
        });
        _quarterChips << chip;
        quarterRow->addWidget(chip);
    }
    quarterRow->addStretch();
    column->addWidget(_quarterRow);

    _yearOnly->setFixedWidth(140);
    column->addWidget(_yearOnly, 0, Qt::AlignLeft);
    // The quarter row and the year view each have a stepper, but both write the one _year, and
    // refresh() keeps them equal.
    for (YearStepper *stepper : {_quarterYear, _yearOnly})
        connect(stepper, &YearStepper::changed, this, &StatementExportDialog::setYear);

    column->addSpacing(4);
    column->addWidget(_summary);
    column->addSpacing(8);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch();
    _cancel->setFixedButtonHeight(36);
    _cancel->setOnPressed([this] { reject(); });
    _export->setFixedButtonHeight(36);
    _export->setOnPressed([this] { confirm(); });
    actions->addWidget(_cancel);
    actions->addWidget(_export);
    column->addLayout(actions);
    // Must come after every control is built. Until this first run no chip is marked, the summary
    // is empty and the controls of all three granularities are unhidden.
    refresh();
}

// Feeds both the summary and confirm(), so the period returned is the one the summary names.
QString StatementExportDialog::previewAnchor() const
{
    return reportAnchor(_granularity, _month, _year, _quarter);
}

StatementChip *StatementExportDialog::granularityChip(ReportGranularity granularity) const
{
    return _granularityChips.value(int(granularity));
}

// Quarter 1 is entry 0; a quarter outside 1 to 4 gives null.
StatementChip *StatementExportDialog::quarterChip(int quarter) const
{
    return _quarterChips.value(quarter - 1);
}

QString StatementExportDialog::captionText() const
{
    return _caption->text();
}

QString StatementExportDialog::summaryText() const
{
    return _summary->text();
}

// Changes only the kind of period. _month, _year and _quarter stay, so going back to an earlier
// kind finds its value again, and a chosen month is not converted into a quarter.
void StatementExportDialog::setGranularity(ReportGranularity granularity)
{
    _granularity = granularity;
    refresh();
}

void StatementExportDialog::setYear(int year)
{
    _year = year;
    refresh();
}

// A year stepped outside four digits gives no month: the dialog then stays open.
void StatementExportDialog::confirm()
{
    // Year 12345 with quarter 2 gives "12345-06", which is no valid period and normalises to
    // empty.
    const QString anchor = previewAnchor();
    if (PeriodUtil::normalize(anchor).isEmpty())
        return;
    // Must be stored before accept(), because closing the dialog is what leads to choice() being
    // read.
    _choice = ReportPeriodChoice{anchor, _granularity};
    accept();
}

void StatementExportDialog::refresh()
{
    for (int i = 0; i < _granularityChips.size(); ++i)
        _granularityChips[i]->setChosen(exportGranularities[i] == _granularity);
    for (int i = 0; i < _quarterChips.size(); ++i)
        _quarterChips[i]->setChosen(i + 1 == _quarter);
    _monthField->setPeriod(_month);
    _quarterYear->setYear(_year);
    _yearOnly->setYear(_year);

    _monthField->setVisible(_granularity == ReportGranularity::month);
    _quarterRow->setVisible(_granularity == ReportGranularity::quarter);
    _yearOnly->setVisible(_granularity == ReportGranularity::year);
    switch (_granularity) {
    case ReportGranularity::month: _caption->setText(QStringLiteral("选择月份")); break;
    case ReportGranularity::quarter: _caption->setText(QStringLiteral("选择季度")); break;
    case ReportGranularity::year: _caption->setText(QStringLiteral("选择年份")); break;
    }
    _summary->setText(QStringLiteral("将导出：") + financialReportTypeName(_type) + QStringLiteral(" · ")
                      + PeriodUtil::granularityLabel(_granularity, previewAnchor()));
    // The control on view changes with the granularity, and the height needed with it; the width
    // stays fixed at 420.
    adjustSize();
}

namespace {

// Kept out of the coroutine so that no lambda lives in its frame.
std::shared_ptr<DialogOutcome<ReportPeriodChoice>> openExportDialog(QWidget *context, FinancialReportType type,
                                                                    const StatementExportStart &start)
{
    // The window that holds context becomes the parent, so the modal dialog belongs to it; a null
    // context gives a dialog without a parent. The result code is ignored, since confirm() stores
    // a choice just before it accepts and the cancel button stores none.
    auto *dialog = new StatementExportDialog(type, start, context ? context->window() : nullptr);
    return openDialogForOutcome<ReportPeriodChoice>(dialog, [dialog](int) { return dialog->choice(); });
}

} // namespace

QCoro::Task<std::optional<ReportPeriodChoice>> pickStatementExportPeriod(QWidget *context, FinancialReportType type,
                                                                         StatementExportStart start)
{
    std::shared_ptr<DialogOutcome<ReportPeriodChoice>> outcome = openExportDialog(context, type, start);
    // This frame shares ownership of outcome, so it lives through the wait and its value can be
    // read afterwards. context is not used again after this point.
    co_await outcome->closed;
    co_return outcome->value;
}
