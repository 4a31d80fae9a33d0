/*
 * Checks that a manual install ends in an UpdateFailure whether or not the package could be
 * opened, because the user still has to finish it.
 */
#include "update/manual_package_installer.h"

#include "api/api_exception.h"
#include "update/update_errors.h"
#include "support/async.h"

#include <gtest/gtest.h>

TEST(ManualPackageInstaller, OpensThePackageOrSaysWhereItWasSaved)
{
    const QString path = QStringLiteral("/tmp/orvane_update_x/OrvaneClient.tar.gz");
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        QStringList opened;
        // The opener stands in for the desktop: it notes the path and reports the result chosen by
        // the loop.
        ManualPackageInstaller installer([&](const QString &each) {
            opened.append(each);
            return opens;
        });
        try {
            await(installer.install(path));
            ADD_FAILURE() << "a manual install is never reported as done";
        } catch (const UpdateFailure &error) {
            // Only the failed opening names the path, since the user then has to find the file.
            EXPECT_EQ(error.message(), opens ? QStringLiteral("已打开安装包，请按提示完成安装后重新打开")
                                             : QStringLiteral("无法打开安装包，已保存到 ") + path
                                                   + QStringLiteral("，请手动安装"));
            EXPECT_EQ(error.code(), -1);
        }
        EXPECT_EQ(opened, QStringList{path});
    }
}
