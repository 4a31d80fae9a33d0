#pragma once

#include <QComboBox>

// The drop-down of a form: a filled box like the text fields, with a down chevron at its right.
class MacChoiceBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kChevronSize = 12;
    static constexpr int kChevronInset = 14;

    explicit MacChoiceBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
