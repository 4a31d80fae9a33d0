/*
 * Builds a modal dialog around two wheels and offers it as an awaitable question. Rows and values
 * are tied by offset alone: year row 0 is kFirstYear and month row 0 is January, so the row
 * builders, the constructor and the chosen getters must keep the same offsets. The coroutine opens
 * the dialog, waits for it to close and hands back the stored outcome.
 */
#include "widgets/year_month_period_dialog.h"

#include "util/period_util.h"
#include "widgets/dialog_outcome.h"
#include "widgets/mac_button.h"
#include "widgets/wheel_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Both ends are included, which gives 101 rows; row 24 reads 2024年.
QStringList yearRows()
{
    QStringList rows;
    for (int year = YearMonthPeriodDialog::kFirstYear; year <= YearMonthPeriodDialog::kLastYear; ++year)
        rows << QString::number(year) + QStringLiteral("年");
    return rows;
}

QStringList monthRows()
{
    QStringList rows;
    for (int month = 1; month <= 12; ++month)
        rows << QString::number(month) + QStringLiteral("月");
    return rows;
}

} // namespace

YearMonthPeriodDialog::YearMonthPeriodDialog(const QString &title, const QString &initial, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("yearMonthPeriodDialog"));
    setWindowTitle(title);
    setModal(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(heading);

    auto *wheels = new QWidget(this);
    wheels->setFixedSize(kWheelsArea);
    auto *row = new QHBoxLayout(wheels);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _years = new WheelPicker(yearRows(), wheels);
    _years->setAccessibleName(QStringLiteral("年份"));
    _months = new WheelPicker(monthRows(), wheels);
    _months->setAccessibleName(QStringLiteral("月份"));
    row->addWidget(_years, 1);
    row->addWidget(_months, 1);
    column->addWidget(wheels, 0, Qt::AlignHCenter);

    const QDate start = PeriodUtil::toDate(initial);
    // Year and month are clamped apart: 1999-11 gives year row 0 and month row 10, that is
    // November 2000.
    _years->setCurrentIndex(std::clamp(start.year(), kFirstYear, kLastYear) - kFirstYear);
    _months->setCurrentIndex(std::clamp(start.month(), 1, 12) - 1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch();
    auto *cancel = new MacButton(QStringLiteral("取消"), MacButtonStyle::secondary, this);
    cancel->setFixedButtonHeight(36);
    cancel->setOnPressed([this] { reject(); });
    auto *confirm = new MacButton(QStringLiteral("确定"), MacButtonStyle::primary, this);
    confirm->setFixedButtonHeight(36);
    confirm->setOnPressed([this] { accept(); });
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);
    // The arrow keys turn the year wheel as soon as the dialog opens.
    _years->setFocus();
}

int YearMonthPeriodDialog::chosenYear() const
{
    return kFirstYear + _years->currentIndex();
}

int YearMonthPeriodDialog::chosenMonth() const
{
    return 1 + _months->currentIndex();
}

// Day 1 exists in every month, so the date is valid for any pair of rows.
QString YearMonthPeriodDialog::chosenPeriod() const
{
    return PeriodUtil::fromDate(QDate(chosenYear(), chosenMonth(), 1));
}

namespace {

// Kept out of the coroutine so no lambda lives in its frame.
std::shared_ptr<DialogOutcome<QString>> openPicker(QWidget *context, const QString &title, const QString &initial)
{
    auto *dialog = new YearMonthPeriodDialog(title, initial, context ? context->window() : nullptr);
    // The wheels are read only after acceptance; any other result yields no value.
    return openDialogForOutcome<QString>(dialog, [dialog](int result) -> std::optional<QString> {
        if (result != QDialog::Accepted)
            return std::nullopt;
        return dialog->chosenPeriod();
    });
}

} // namespace

// Title and initial are taken by value, so the coroutine holds its own copies across the wait.
QCoro::Task<std::optional<QString>> showYearMonthPeriodPicker(QWidget *context, QString title, QString initial)
{
    // Holding the shared outcome here keeps it alive until its value is read after the close.
    std::shared_ptr<DialogOutcome<QString>> outcome = openPicker(context, title, initial);
    co_await outcome->closed;
    co_return outcome->value;
}
