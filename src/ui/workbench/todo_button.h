#pragma once

#include <QAbstractButton>

// A small rounded tag with a count of waiting work ("待审核 3"); a press leads to where it is done.
class TodoButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TodoButton(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
