/*
 * Checks how a release description is turned from JSON into typed fields. Numbers pass through a
 * lenient reader that yields 0 where it can't read one, so a malformed value doesn't throw here,
 * and the force flag has its own, stricter rule.
 */
#include "models/desktop_release_info.h"

#include "support/json_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(DesktopReleaseInfo, NumbersAreReadLeniently)
{
    // A real is truncated (27.9 gives 27), and text is trimmed but must then be a whole integer,
    // so "27.9" gives 0 rather than 27. The boolean true gives 0, not 1.
    const QJsonObject json = jsonObject(R"({"int": 27, "real": 27.9, "text": "27", "spaced": " 27 ",
        "realText": "27.9", "word": "abc", "flag": true, "null": null})");
    const std::vector<std::pair<const char *, qint64>> cases = {
        {"int", 27}, {"real", 27}, {"text", 27}, {"spaced", 27}, {"realText", 0}, {"word", 0}, {"flag", 0},
        {"null", 0}, {"absent", 0},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(DesktopReleaseInfo::asInt(json.value(key)), expected) << key;
}

TEST(DesktopReleaseInfo, ForceUpdateOnlyForTrueOrTheNumberOne)
{
    const std::vector<std::pair<const char *, bool>> cases = {
        {R"({"force_update": true})", true}, {R"({"force_update": 1})", true},
        {R"({"force_update": 1.0})", true}, {R"({"force_update": "1"})", false},
        {R"({"force_update": 0})", false}, {R"({"force_update": "true"})", false}, {R"({})", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(DesktopReleaseInfo::fromJson(jsonObject(text)).forceUpdate, expected) << text;
}

TEST(DesktopReleaseInfo, ReadsTheReleaseObject)
{
    const DesktopReleaseInfo release = DesktopReleaseInfo::fromJson(jsonObject(R"({
        "version": "1.4.2", "build": "31", "download_url": "https://x/y.dmg", "sha256": " ABCdef ",
        "file_size": 1048576.0, "notes": "修复", "platform": "linux"})"));
    EXPECT_EQ(release.version, "1.4.2");
    // The build arrives as the text "31" and the size as a real; both come out as integers.
    EXPECT_EQ(release.build, 31);
    EXPECT_EQ(release.downloadUrl, "https://x/y.dmg");
    EXPECT_EQ(release.sha256, " abcdef ") << "lower-cased, spaces kept";
    EXPECT_EQ(release.fileSize, 1048576);
    EXPECT_FALSE(release.forceUpdate);
    EXPECT_EQ(release.notes, "修复");
    // A numeric version is taken in its text form, so 2 becomes "2".
    EXPECT_EQ(DesktopReleaseInfo::fromJson(jsonObject(R"({"version": 2})")).version, "2");
}
