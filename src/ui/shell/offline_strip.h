#pragma once

#include <QAbstractButton>

// The strip across the top of the body while the user works offline; a click retries the server.
class OfflineStrip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    explicit OfflineStrip(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
