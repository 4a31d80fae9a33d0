#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class MacButton;
class MacTextField;
class PeriodRangeBar;
class QHBoxLayout;
enum class MacButtonStyle;

// The row above a record list: a range of months where the screen has one, the search field and
// its button, then the screen's own buttons. Enter in the field, the button and every change of the
// range search again, and where the screen filters what it holds, every change of the text. With a
// range, the search and the buttons wrap below it on a narrow screen.
class RecordSearchBar : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString hint;
        QString buttonLabel;
        MacButtonStyle buttonStyle;
        // Where set, a range of months stands before the field, starting at this month on both ends.
        std::optional<QString> rangeMonth;
        // The book screens filter what they hold as the text changes and set their tools closer.
        bool searchAsTyped = false;
        int spacing = 10;
    };

    RecordSearchBar(const Look &look, std::function<void()> search, QWidget *parent = nullptr);

    // The search of a book screen: its "搜索" button, the text filtering as it changes, closer tools.
    static Look bookLook(const QString &hint);

    // Appends one of the screen's own buttons.
    void addButton(QWidget *button);

    // The range of months, or nullptr where the screen has none.
    PeriodRangeBar *rangeBar() const { return _range; }
    MacTextField *field() const { return _field; }
    MacButton *button() const { return _button; }
    QString keyword() const;

private:
    PeriodRangeBar *_range = nullptr;
    MacTextField *_field;
    MacButton *_button;
    QHBoxLayout *_buttons;
};
