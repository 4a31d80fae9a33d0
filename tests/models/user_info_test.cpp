/*
 * Reads user records from the server's JSON, derives from them whether the required contacts are
 * present, and writes them back. Text and bind flags are read leniently, while the numeric fields
 * throw on anything but a number. Equality over whole records is used to show that nothing is lost
 * on the way.
 */
#include "models/json_read.h"
#include "models/user_info.h"

#include "support/qt_printers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Unparsable text would give an empty object here rather than an error, because
// QJsonDocument::fromJson returns a null document.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(UserInfo, ReadsTheServerUserLeniently)
{
    // A phone sent as a number becomes text with all its digits and no exponent, and the count 3.9
    // is truncated to 3.
    const UserInfo user = UserInfo::fromJson(object(R"({"uid": 12.0, "phone": 13800000000, "email": null,
        "nickname": "张三", "company_count": 3.9, "phone_bind": 1, "email_bind": "TRUE", "wechat_bind": 0})"));
    EXPECT_EQ(user.uid, 12);
    EXPECT_EQ(user.phone, "13800000000");
    EXPECT_EQ(user.email, "");
    EXPECT_EQ(user.nickname, "张三");
    EXPECT_EQ(user.avatar, "");
    EXPECT_EQ(user.companyCount, 3);
    EXPECT_TRUE(user.phoneBound);
    EXPECT_TRUE(user.emailBound);
    EXPECT_FALSE(user.wechatBound);

    // An empty object gives the same record as a default-constructed one, so no key is required.
    EXPECT_EQ(UserInfo::fromJson({}), UserInfo{});
    for (const char *bad : {R"({"uid": "12"})", R"({"company_count": true})", R"({"uid": [1]})"})
        EXPECT_THROW(UserInfo::fromJson(object(bad)), JsonFormatError) << bad;
}

TEST(UserInfo, BindFlags)
{
    struct Case {
        QJsonValue value;
        bool bound;
    };
    // A number is truncated before it is compared with 1, so 1.7 is bound and 2 isn't. The word
    // true is matched in any case, but text isn't trimmed, which is why " 1" is unbound.
    const Case cases[] = {
        {true, true},   {1, true},        {1.7, true},           {"1", true},      {"true", true},
        {"True", true}, {false, false},   {0, false},            {2, false},       {"yes", false},
        {" 1", false},  {QJsonValue::Null, false}, {QJsonValue::Undefined, false}, {QJsonObject{}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UserInfo::bindFlag(c.value), c.bound) << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();
}

TEST(UserInfo, RequiredContactsComeFromFlagsOrFilledFields)
{
    struct Case {
        UserInfo user;
        bool phone;
        bool email;
    };
    // Contact text alone is enough here, as no flag is set; the next user shows the reverse, with
    // flags and no text.
    UserInfo filled;
    filled.phone = "13800000000";
    filled.email = "a@b.cn";
    UserInfo flagged;
    flagged.phoneBound = true;
    flagged.emailBound = true;
    UserInfo blanks;
    // A phone of spaces counts as missing, and the email beside it can't make up for that, because
    // both contacts are required.
    blanks.phone = "  ";
    blanks.email = "a@b.cn";
    for (const Case &c : {Case{filled, true, true}, Case{flagged, true, true}, Case{blanks, false, true},
                          Case{UserInfo{}, false, false}}) {
        EXPECT_EQ(c.user.hasPhoneBound(), c.phone);
        EXPECT_EQ(c.user.hasEmailBound(), c.email);
        EXPECT_EQ(c.user.hasRequiredContacts(), c.phone && c.email);
    }
}

TEST(UserInfo, RoundTripsThroughJson)
{
    UserInfo user;
    // This is 2^53 + 1: a conversion through double at any step would give 9007199254740992 and
    // break the comparisons below.
    user.uid = 9007199254740993; // beyond double precision
    user.phone = "13800000000";
    user.email = "a@b.cn";
    user.nickname = "李四";
    user.avatar = "https://cdn.example.cn/a.png";
    user.companyCount = 7;
    user.emailBound = true;
    user.wechatBound = true;
    const QJsonObject json = user.toJson();
    // Flags are written as 1 and 0 rather than as booleans.
    EXPECT_EQ(json.value("email_bind"), QJsonValue(1));
    EXPECT_EQ(json.value("phone_bind"), QJsonValue(0));
    EXPECT_EQ(UserInfo::fromJson(json), user);
    // The second trip goes through text, so the parser has to preserve the large uid as an integer
    // too.
    EXPECT_EQ(UserInfo::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object()), user);
}
