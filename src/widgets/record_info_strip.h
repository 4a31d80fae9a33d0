#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
enum class MacIcon;

// The card above a record list that says what the list holds: an icon, a line of text in the
// given label style, and the screen's chips at its end.
class RecordInfoStrip : public QFrame {
    Q_OBJECT
public:
    RecordInfoStrip(MacIcon icon, const char *textStyle, QWidget *parent = nullptr);

    void setText(const QString &text);
    void addTrailing(QWidget *widget);

private:
    QHBoxLayout *_row;
    QLabel *_text;
};
