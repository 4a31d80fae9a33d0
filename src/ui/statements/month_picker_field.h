#pragma once

#include <QAbstractButton>
#include <QCoroTask>

// A month in a bordered box: calendar icon, "2024年5月" and a small arrow. A click opens the year
// and month dialog ("选择年月"); a picked month is reported through changed(), a cancel changes
// nothing. The owner holds the month.
class MonthPickerField : public QAbstractButton {
    Q_OBJECT
public:
    explicit MonthPickerField(const QString &period, QWidget *parent = nullptr);

    void setPeriod(const QString &period);
    QString period() const { return _period; }
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void changed(const QString &period);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> pick();

    QString _period;
};
