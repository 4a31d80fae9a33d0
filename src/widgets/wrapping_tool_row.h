#pragma once

#include <QWidget>

class QGridLayout;
class QHBoxLayout;

// A tool row in two parts, the lead and the tail, side by side when the row is wide enough for
// both at their least widths and the tail on a row of its own below the lead otherwise, so that
// no control is squeezed over its neighbour. The owner fills lead() and tail().
class WrappingToolRow : public QWidget {
    Q_OBJECT
public:
    // Which part takes the width left over on one row.
    enum class Grows { lead, tail };

    WrappingToolRow(Grows grows, int spacing, QWidget *parent = nullptr);

    QHBoxLayout *lead() const { return _lead; }
    QHBoxLayout *tail() const { return _tail; }
    // Whether the tail sits on a row of its own.
    bool isWrapped() const { return _wrapped; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool wrapped);

    Grows _grows;
    int _spacing;
    QWidget *_leadBox;
    QWidget *_tailBox;
    QHBoxLayout *_lead;
    QHBoxLayout *_tail;
    QGridLayout *_grid;
    bool _wrapped = false;
};
