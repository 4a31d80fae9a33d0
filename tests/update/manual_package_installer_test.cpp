#include "update/manual_package_installer.h"

#include "api/api_exception.h"
#include "support/async.h"

#include <gtest/gtest.h>

TEST(ManualPackageInstaller, OpensThePackageThenAsksForAManualInstall)
{
    QStringList opened;
    ManualPackageInstaller installer([&](const QString &path) { opened.append(path); });
    try {
        await(installer.install(QStringLiteral("/tmp/orvane_update_x/OrvaneClient.deb")));
        ADD_FAILURE() << "a manual install is never reported as done";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.message(), "已打开安装包，请将应用拖到「应用程序」后重新打开");
        EXPECT_EQ(error.code(), -1);
    }
    EXPECT_EQ(opened, QStringList{"/tmp/orvane_update_x/OrvaneClient.deb"});
}
