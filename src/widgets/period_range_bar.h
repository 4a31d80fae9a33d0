#pragma once

#include <QCoroTask>
#include <QWidget>

class QLineEdit;
class MacIconButton;
class PeriodRangeField;

// A range of months as two editable fields, "起始年月" 至 "结束年月", each with "上一月", "下一月"
// and a calendar button. The bar writes "YYYY-MM" into its fields and emits changed() after every
// step, pick or Enter; the screen reads both texts and decides what to do with them (the bar
// neither orders nor rejects them).
class PeriodRangeBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFieldWidth = 210;

    explicit PeriodRangeBar(QWidget *parent = nullptr);

    QString fromText() const;
    QString toText() const;
    // Sets the texts without emitting changed().
    void setRange(const QString &from, const QString &to);

    PeriodRangeField *fromField() const { return _from; }
    PeriodRangeField *toField() const { return _to; }

Q_SIGNALS:
    void changed();

private:
    PeriodRangeField *_from;
    PeriodRangeField *_to;
};

// One month field of the bar: the steps, an outlined field with its label on the outline, and the
// calendar button inside the field's end.
class PeriodRangeField : public QWidget {
    Q_OBJECT
public:
    PeriodRangeField(const QString &label, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return _edit; }
    MacIconButton *previousButton() const { return _previous; }
    MacIconButton *nextButton() const { return _next; }
    MacIconButton *calendarButton() const { return _calendar; }
    QString label() const { return _label; }

    // The outline with the gap for the label, in this widget's coordinates.
    QRectF outlineRect() const;

Q_SIGNALS:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void shift(int months);
    void commit();
    QCoro::Task<> pick();

    QString _label;
    QLineEdit *_edit;
    MacIconButton *_previous;
    MacIconButton *_next;
    MacIconButton *_calendar;
};
