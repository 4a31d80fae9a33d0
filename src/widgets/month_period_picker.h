#pragma once

#include <QCoroTask>
#include <QWidget>

class MacIconButton;
class QAbstractButton;

// One accounting month: "上一月", the month button that opens the year and month dialog, and
// "下一月". The screen holds the period: the picker only shows what it is given and reports every
// choice through changed().
class MonthPeriodPicker : public QWidget {
    Q_OBJECT
public:
    explicit MonthPeriodPicker(QWidget *parent = nullptr);

    // Anything that is no period shows the current month.
    void setPeriod(const QString &period);
    QString period() const { return _period; }
    QString shownPeriod() const;
    void setPickerTitle(const QString &title) { _pickerTitle = title; }

    MacIconButton *previousButton() const { return _previous; }
    MacIconButton *nextButton() const { return _next; }
    QAbstractButton *monthButton() const { return _month; }

Q_SIGNALS:
    void changed(const QString &period);

private:
    void shift(int months);
    QCoro::Task<> pick();

    QString _period;
    QString _pickerTitle;
    MacIconButton *_previous;
    MacIconButton *_next;
    QAbstractButton *_month;
};
