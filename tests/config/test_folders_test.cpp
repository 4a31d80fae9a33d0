// The test program runs in folders of its own: what the program and the toolkit save while the
// tests run never reaches the real home folder.

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(TestFolders, HomeSettingsAndDataAreTemporary)
{
    const QString temporary = QDir::tempPath();
    EXPECT_TRUE(QDir::homePath().startsWith(temporary)) << QDir::homePath().toStdString();
    for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::AppDataLocation,
                                QStandardPaths::GenericDataLocation, QStandardPaths::CacheLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        EXPECT_TRUE(path.startsWith(temporary)) << path.toStdString();
    }
    // Where the program's preferences would be written.
    const QString settings = QSettings(QStringLiteral("Orvane"), QStringLiteral("OrvaneDesktop")).fileName();
    EXPECT_TRUE(settings.startsWith(temporary)) << settings.toStdString();
}
