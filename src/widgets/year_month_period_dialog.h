#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <optional>

class WheelPicker;

// The modal year and month choice: a wheel of the years 2000 to 2100 beside a wheel of the twelve
// months, with "取消" and "确定".
class YearMonthPeriodDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFirstYear = 2000;
    static constexpr int kLastYear = 2100;
    static constexpr QSize kWheelsArea{320, 180};

    // Starts on the month of `initial` (the current month when it is no period), the year clamped
    // to the range and, independently, the month to 1..12.
    YearMonthPeriodDialog(const QString &title, const QString &initial, QWidget *parent = nullptr);

    WheelPicker *yearWheel() const { return _years; }
    WheelPicker *monthWheel() const { return _months; }
    int chosenYear() const;
    int chosenMonth() const;
    // "YYYY-MM" of the wheels' choice.
    QString chosenPeriod() const;

private:
    WheelPicker *_years;
    WheelPicker *_months;
};

// Opens the dialog over the context's window and returns the chosen "YYYY-MM", or nothing when the
// user cancels or the dialog goes away in any other way.
QCoro::Task<std::optional<QString>> showYearMonthPeriodPicker(QWidget *context, QString title, QString initial);
