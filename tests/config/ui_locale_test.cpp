/*
 * Checks how a device locale is turned into an interface locale: the language decides, and a
 * missing or unsupported language falls back to Chinese with the territory China.
 */
#include "config/ui_locale.h"

#include <gtest/gtest.h>

TEST(UiLocale, LanguageDecidesCountryAndScriptDoNot)
{
    const QLocale zhCN(QLocale::Chinese, QLocale::China);
    const std::vector<std::pair<std::optional<QLocale>, QLocale>> cases = {
        {std::nullopt, zhCN},
        {QLocale("fr_FR"), zhCN},
        {QLocale("en_GB"), QLocale(QLocale::English)},
        {QLocale("zh_TW"), zhCN},
        {QLocale("zh_Hant_HK"), zhCN},
        {QLocale("iw_IL"), zhCN}, // read as Hebrew, which is not supported
    };
    for (const auto &[device, expected] : cases) {
        const QLocale resolved = resolveUiLocale(device);
        // Language and territory are compared separately, so zh_TW has to come out with China's
        // territory and not its own.
        EXPECT_EQ(resolved.language(), expected.language()) << (device ? device->name() : QString("none")).toStdString();
        EXPECT_EQ(resolved.territory(), expected.territory()) << (device ? device->name() : QString("none")).toStdString();
    }
    EXPECT_EQ(supportedUiLocales().size(), 3);
}
