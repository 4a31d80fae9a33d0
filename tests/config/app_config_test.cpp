/*
 * Checks that the configuration is one shared object and that base URLs come without a trailing
 * slash.
 */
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
    // With the variable set the address may be plain http, so https is required only without it.
    if (!qEnvironmentVariableIsSet("ORVANE_API_BASE_URL")) {
        EXPECT_TRUE(a.apiBaseUrl.startsWith(QStringLiteral("https://")));
    }
}

TEST(AppConfig, BaseUrlHasNoTrailingSlash)
{
    EXPECT_EQ(AppConfig::normalisedBaseUrl(QStringLiteral("https://api.example.cn/")), "https://api.example.cn");
    // Outer spaces and both slashes have to go.
    EXPECT_EQ(AppConfig::normalisedBaseUrl(QStringLiteral(" http://127.0.0.1:8765// ")), "http://127.0.0.1:8765");
    EXPECT_EQ(AppConfig::normalisedBaseUrl(QStringLiteral("https://api.example.cn")), "https://api.example.cn");
}
