#pragma once

#include <QAbstractButton>

// A rounded chip of a one-of-several choice (the screen's tabs, a line's 借/贷): the chosen chip is
// drawn filled, the others on the control fill.
class ChoiceChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;

    explicit ChoiceChip(const QString &label, QWidget *parent = nullptr);

    void setChosen(bool chosen);
    bool isChosen() const { return _chosen; }
    // An unchosen chip drawn with a separator border (the settings screen's chips).
    void setOutlined(bool outlined);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _chosen = false;
    bool _outlined = false;
};
