#include "config/app_config.h"

#include <gtest/gtest.h>

TEST(AppConfig, OneConstantConfigurationForTheBuild)
{
    const AppConfig &a = AppConfig::current();
    const AppConfig &b = AppConfig::current();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.flavor, AppFlavor::user);
    EXPECT_EQ(a.appName, QStringLiteral("Orvane财务智能体"));
    EXPECT_FALSE(a.apiBaseUrl.endsWith(u'/'));
    EXPECT_TRUE(a.apiBaseUrl.startsWith(QStringLiteral("https://")));
}
