/*
 * Pins the Chinese texts shown when something fails. The tests clean raw server text, word sign-in
 * failures, ask for a connection by feature name and turn an arbitrary exception into display
 * text. Status code, message content and exception type each steer the choice, so the tables mix
 * them to show which one wins. The four functions that take an error are called both with an
 * ApiException and with an exception_ptr.
 */
#include "util/error_wording.h"

#include "api/api_exception.h"
#include "local/db/sql_error.h"
#include "local/ledger_state_error.h"
#include "util/secure_store.h"
#include "util/user_error.h"

#include <sqlite3.h>

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kNetwork = QStringLiteral("网络异常，请检查网络后重试");
const QString kServer = QStringLiteral("服务器异常，请稍后重试");
const QString kFailed = QStringLiteral("操作失败，请稍后重试");
const QString kAccount = QStringLiteral("账号或密码错误");

} // namespace

TEST(ErrorWording, SanitisesServerTexts)
{
    struct Case {
        QString in;
        QString out;
    };
    // The product name goes in any letter case, even with spaces inside it, along with the colons
    // right after it. Of two adjacent separators the first stays, but a leading one is dropped.
    // Runs of spaces, no-break ones included, shrink to one.
    const Case cases[] = {
        {"", ""},
        {"Kestrelo：：查询失败", "查询失败"},
        {"KESTRELO 查询失败", "查询失败"},
        {"税务Kestrel  O接口：超时", "税务接口：超时"},
        {"kestrel\u3000o：：登录失败", "登录失败"},
        {"jfw服务返回：数据为空", "服务返回：数据为空"},
        {"申报失败；：请重试", "申报失败；请重试"},
        {"  ；  申报失败", "申报失败"},
        {"请联系税局开通后再试", "请联系客服开通后再试"},
        {"多余   空格\u00a0\u00a0也合并", "多余 空格 也合并"},
        {"\u3000前后空白\u3000", "前后空白"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sanitizeClientFacingText(c.in), c.out) << c.in.toStdString();
}

TEST(ErrorWording, WordsServerFailures)
{
    // One repeated character, so that only the length differs: 40 characters are still shown, 41
    // give the general failure text.
    const QString chinese40 = QString(40, QChar(0x8D26));
    const QString chinese41 = QString(41, QChar(0x8D26));
    struct Case {
        QString message;
        std::optional<int> code;
        QString expected;
    };
    // Code -1 and the 5xx codes decide alone, whatever the message says; 600 lies outside that
    // range, so its text is shown. With 400 the content decides: a timeout is worded as a network
    // failure, and exception names or brackets become the server text. Of the two messages with
    // the same Latin word, only the one naming 邮箱 is shown.
    const Case cases[] = {
        {"请选择公司", -1, kNetwork},
        {"Connection refused by peer", 400, kNetwork},
        {"请选择公司", 502, kServer},
        {"请选择公司", 599, kServer},
        {"邮箱或密码错误", 4001, kAccount},
        {"验证码错误", 4002, QStringLiteral("验证码错误或已过期")},
        {"请选择公司", 600, "请选择公司"},
        {"请选择公司", 401, kAccount},
        {"用户不存在", std::nullopt, kAccount},
        {"验证码已过期，请重新获取", std::nullopt, QStringLiteral("验证码错误或已过期")},
        {"邮箱格式不正确", 400, "邮箱格式不正确"},
        {"两次输入的密码不一致", 400, "两次输入的密码不一致"},
        {"请求超时", 400, kNetwork},
        {"系统繁忙", 400, kServer},
        {"不支持的文件类型：.exe", 400, "不支持的文件类型：.exe"},
        {"NullPointerException at line 3", 400, kServer},
        {"数据[3]无效", 400, kServer},
        {"Something bad happened", 400, kServer},
        {"请先绑定 Enterprise 账户", 400, kServer},
        {"邮箱 Enterprise 账户已绑定", 400, "邮箱 Enterprise 账户已绑定"},
        {chinese40, 400, chinese40},
        {chinese41, 400, kFailed},
        {"", std::nullopt, kFailed},
        {"ok", std::nullopt, kFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const ApiException error(c.message, c.code);
        EXPECT_EQ(friendlyAuthMessage(error), c.expected);
        EXPECT_EQ(friendlyAuthMessage(std::make_exception_ptr(error)), c.expected);
    }
}

TEST(ErrorWording, WordsOtherErrorsAsTransportFailures)
{
    struct Case {
        std::exception_ptr error;
        QString friendly;
        bool network;
    };
    // A runtime_error is judged by its text, but a UserError that speaks of a timeout is not a
    // network failure. The fallback asks to retry later and does not mention checking the network;
    // 42 shows that it also covers values not derived from std::exception.
    const Case cases[] = {
        {std::make_exception_ptr(std::runtime_error("SocketException: Connection refused (errno 111)")), kNetwork, true},
        {std::make_exception_ptr(std::runtime_error("Operation timed out")), kNetwork, true},
        {std::make_exception_ptr(std::runtime_error("disk quota exceeded")), QStringLiteral("网络异常，请稍后重试"), false},
        {std::make_exception_ptr(UserError(QStringLiteral("连接超时"))), QStringLiteral("网络异常，请稍后重试"), false},
        {std::make_exception_ptr(42), QStringLiteral("网络异常，请稍后重试"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(friendlyAuthMessage(c.error), c.friendly);
        EXPECT_EQ(isNetworkException(c.error), c.network);
    }
}

TEST(ErrorWording, AsksForTheNetworkByFeature)
{
    // The first is a network failure by its code, the second by its text despite code 400 and the
    // padding.
    const ApiException offline(QStringLiteral("随便什么"), -1);
    const ApiException slow(QStringLiteral("  网络不稳定  "), 400);
    const ApiException refused(QStringLiteral("无权限"), 403);
    EXPECT_TRUE(isNetworkException(slow));
    EXPECT_FALSE(isNetworkException(refused));

    // The feature name is inserted as given, leading space included; a blank or null one selects
    // the general sentence. A refusal with 403 ignores the feature and gets the account wording.
    EXPECT_EQ(friendlyNetworkRequired(offline, QStringLiteral("自动更新")), QStringLiteral("需要联网才能使用自动更新"));
    EXPECT_EQ(friendlyNetworkRequired(offline, QStringLiteral(" 检查更新")), QStringLiteral("需要联网才能使用 检查更新"));
    EXPECT_EQ(friendlyNetworkRequired(slow, QStringLiteral("  ")), QStringLiteral("需要联网才能正常使用该功能"));
    EXPECT_EQ(friendlyNetworkRequired(refused, QStringLiteral("自动更新")), kAccount);
    EXPECT_EQ(friendlyNetworkRequired(std::make_exception_ptr(offline), QString()),
              QStringLiteral("需要联网才能正常使用该功能"));
}

TEST(ErrorWording, ShowsAnErrorsOwnText)
{
    EXPECT_EQ(errorDisplayText(ApiException(QStringLiteral("企业不存在"), 404)), QStringLiteral("企业不存在"));
    EXPECT_EQ(errorDisplayText(std::make_exception_ptr(UserError(QStringLiteral("请选择有效的会计期间")))),
              QStringLiteral("请选择有效的会计期间"));
}

TEST(ErrorWording, NeverShowsInternalTextOfOtherErrors)
{
    // For SqlError the code picks the text: SQLITE_FULL speaks of disk space, SQLITE_ERROR stays
    // general and hides the table name. SecureStoreError keeps its message but loses the bracketed
    // detail.
    const struct {
        std::exception_ptr error;
        QString shown;
    } cases[] = {
        {std::make_exception_ptr(std::logic_error("service not provided: 16LocalFileDialogs")), kFailed},
        {std::make_exception_ptr(std::runtime_error("disk full")), kFailed},
        {std::make_exception_ptr(std::bad_alloc()), kFailed},
        {std::make_exception_ptr(42), kFailed},
        {std::make_exception_ptr(SqlError(SQLITE_FULL, SQLITE_FULL, QStringLiteral("database or disk is full"))),
         QStringLiteral("磁盘空间不足，本地账簿无法保存")},
        {std::make_exception_ptr(SqlError(SQLITE_ERROR, SQLITE_ERROR, QStringLiteral("no such table: x"))),
         QStringLiteral("本地账簿操作失败")},
        {std::make_exception_ptr(RowFormatError("not a number in column amount")), QStringLiteral("本地数据库读取失败")},
        {std::make_exception_ptr(SecureStoreError("系统密钥环不可用（No such interface）")),
         QStringLiteral("系统密钥环不可用")},
        // A ledger state error is a rule of the books, worded by the ledger.
        {std::make_exception_ptr(LedgerStateError(ledgerNotOpenMessage())), ledgerNotOpenMessage()},
    };
    for (const auto &each : cases)
        EXPECT_EQ(errorDisplayText(each.error), each.shown);
}
