#pragma once

#include <QWidget>

// The customer-service QR code with its caption "扫码联系客服", as small as its content.
class KefuQrCard : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kImage = ":/assets/kefu.png";
    static constexpr int kCaptionGap = 8;

    explicit KefuQrCard(int size = 112, QWidget *parent = nullptr);
};
