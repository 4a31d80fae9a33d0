#include "support/temporary_home.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Engine tests need a GUI application for fonts, PDFs and images, but no screen.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    const TemporaryHome home;
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
