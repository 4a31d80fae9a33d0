#pragma once

#include "widgets/rounded_image.h"

// The product logo: size × size, clipped to a rounded square of the given corner radius
// (72 and 16 on the login screen, 28 and 7 in the sidebar).
class AppLogo : public RoundedImage {
    Q_OBJECT
public:
    static constexpr const char *kImage = ":/assets/logo.png";

    AppLogo(int size, double radius, QWidget *parent = nullptr)
        : RoundedImage(QString::fromLatin1(kImage), size, radius, parent)
    {
    }
};
