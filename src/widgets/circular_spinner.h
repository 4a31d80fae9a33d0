#pragma once

#include <QWidget>

class QTimer;

// An indeterminate circular progress indicator: a turning arc of the accent colour.
class CircularSpinner : public QWidget {
    Q_OBJECT
public:
    explicit CircularSpinner(int diameter = 36, qreal strokeWidth = 2, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int _diameter;
    qreal _strokeWidth;
    int _angle = 0;
    QTimer *_timer;
};
