#pragma once

#include <QWidget>

class MacIconButton;
class QLabel;

// A year between "上一年" and "下一年" arrows, without bounds. The screen holds the year: the
// stepper only shows what it is given and reports each step through changed().
class YearStepper : public QWidget {
    Q_OBJECT
public:
    explicit YearStepper(int year, QWidget *parent = nullptr);

    void setYear(int year);
    int year() const { return _year; }

    MacIconButton *previousButton() const { return _previous; }
    MacIconButton *nextButton() const { return _next; }
    QString shownText() const;

Q_SIGNALS:
    void changed(int year);

private:
    int _year;
    MacIconButton *_previous;
    QLabel *_label;
    MacIconButton *_next;
};
