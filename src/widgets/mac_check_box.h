#pragma once

#include <QAbstractButton>

// A check box of 20 points with its text beside it; a click anywhere on the row flips it.
class MacCheckBox : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kBoxSize = 20;
    static constexpr int kGap = 8;

    explicit MacCheckBox(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
