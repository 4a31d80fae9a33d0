/*
 * Turns a caught error into the Chinese sentence a user reads. The overloads taking an
 * exception_ptr unpack it through withError and pass the exception to their counterpart taking a
 * reference. friendlyAuthMessage then splits by dynamic type: a ServerError runs through the
 * ordered tests of fromServer, where the first hit decides, and anything else through
 * fromTransport, which looks only for signs of a network failure. friendlyNetworkRequired asks
 * isNetworkException first and falls back to friendlyAuthMessage. errorDisplayText stands apart
 * and chooses by type alone, without reading the wording.
 */
#include "util/error_wording.h"

#include "util/secure_store.h"
#include "util/server_error.h"
#include "util/user_error.h"
#include "util/worded_error.h"

#include <QRegularExpression>
#include <QStringList>

#include <initializer_list>

namespace {

// The whitespace class of the server's own regular expressions: ASCII whitespace, no-break and
// ideographic spaces, the Unicode space separators, line separators and the byte-order mark.
#define SPACE_CLASS "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"

// Accepts U+0085 as well, which SPACE_CLASS leaves out: trimmed strips it at the ends, while the
// patterns below do not match it.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F ||
           u == 0x3000 || u == 0xFEFF;
}

// QString::trimmed would keep a byte-order mark at the ends; this one strips it. A text of
// whitespace alone gives empty text, because begin runs up to end.
QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// A case-sensitive substring test. The Latin words are listed in lower case, so a text must be
// lower-cased before it is compared with them.
bool matchAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *word : words) {
        if (text.contains(QStringView(word)))
            return true;
    }
    return false;
}

// Callers pass lower-cased text.
bool isNetworkText(const QString &text)
{
    return matchAny(text, {u"socket", u"connection", u"clientexception", u"failed host lookup",
                           u"network is unreachable", u"connection refused", u"connection reset", u"handshake",
                           u"xmlhttprequest", u"errno"});
}

bool looksTechnical(const QString &text)
{
    if (text.size() > 80)
        return true;
    if (matchAny(text.toLower(), {u"exception", u"error:", u"stack", u"http://", u"https://", u"sql", u"json", u"null"}))
        return true;
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]{}]"));
    if (brackets.match(text).hasMatch())
        return true;
    // Eight Latin letters in a row count as technical: "参数parameter无效" does, "参数id无效" does not. A
    // text that mentions 密码 or 邮箱 is let through despite such a word.
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{8,}"));
    return latinWord.match(text).hasMatch() && !text.contains(u"密码") && !text.contains(u"邮箱");
}

// One ideograph is enough, and the length counts UTF-16 units: 40 pass, 41 do not.
bool isShortReadableChinese(const QString &text)
{
    static const QRegularExpression ideograph(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
    return !text.isEmpty() && text.size() <= 40 && ideograph.match(text).hasMatch();
}

// The text form of an error that is not a ServerError.
QString textOf(const std::exception &error)
{
    if (const auto *userError = dynamic_cast<const UserError *>(&error))
        return userError->message();
    return QString::fromUtf8(error.what());
}

// Adds the English timeout wordings to isNetworkText. The ServerError paths do not come through
// here and look for 超时 instead.
bool transportTextIsNetwork(const QString &text)
{
    const QString lower = text.toLower();
    return isNetworkText(lower) || lower.contains(u"timeout") || lower.contains(u"timed out");
}

QString fromTransport(const QString &text)
{
    return transportTextIsNetwork(text) ? error_text::network : error_text::networkLater;
}

// The order settles texts that fit several tests: "服务器连接超时" without a code contains 连接, so it
// gives the network sentence before 服务器 is tried. Tests that return text pass the server's
// sanitized wording on; the others replace it with a fixed sentence.
QString fromServer(const ServerError &error)
{
    const QString text = trimmed(sanitizeClientFacingText(error.message()));
    const std::optional<int> code = error.code();
    if (code == -1)
        return error_text::network;
    // Ahead of the status test, so a 502 whose text says "connection refused" is told as a network
    // failure.
    if (isNetworkText(text.toLower()))
        return error_text::network;
    // Server failures only: a business code of four digits in the envelope is no HTTP status.
    if (code && *code >= 500 && *code <= 599)
        return error_text::server;
    if (code == 401 || code == 403)
        return error_text::account;
    if (matchAny(text, {u"邮箱或密码", u"密码错误", u"账号不存在", u"用户不存在", u"原密码错误"}))
        return error_text::account;
    if (matchAny(text, {u"验证码错误", u"验证码已过期", u"验证码不正确", u"验证码失效"}))
        return error_text::verificationCode;
    if (matchAny(text, {u"邮箱格式", u"邮箱不能为空", u"请输入密码", u"请填写"}))
        return text;
    if (matchAny(text, {u"两次输入", u"密码长度", u"密码不一致", u"新密码不能"}))
        return text;
    if (matchAny(text, {u"网络", u"连接", u"超时"}))
        return error_text::network;
    if (matchAny(text, {u"服务响应异常", u"请求失败", u"服务器", u"内部错误", u"系统繁忙"}))
        return error_text::server;
    if (matchAny(text, {u"文件重复", u"不支持的文件", u"不支持的表格", u"科目余额表", u"识别失败", u"期初"}))
        return text;
    // Must precede the short-Chinese test, which one ideograph satisfies: "sql 错误" would otherwise
    // reach the user as it is.
    if (looksTechnical(text))
        return error_text::server;
    // A second pass can still change the text, since one pass removes a single leading mark:
    // "；；余额不足" arrives here as "；余额不足" and leaves as "余额不足".
    if (isShortReadableChinese(text))
        return sanitizeClientFacingText(text);
    return error_text::operationFailed;
}

// Rethrowing is how the exception behind the pointer is reached with its dynamic type, which the
// dynamic_casts in the answers depend on. A null pointer throws nothing and ends at the empty
// runtime_error too; friendlyAuthMessage then gives networkLater and errorDisplayText gives
// operationFailed.
template <class Answer>
auto withError(const std::exception_ptr &error, Answer answer)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return answer(e);
    } catch (...) {
    }
    // Something that is not even a std::exception: it has no text.
    return answer(std::runtime_error(""));
}

} // namespace

// The brand goes first, because its removal creates the stray punctuation that the later steps
// tidy. A brand followed by "：：余额不足" leaves "：：余额不足", the colons merge into "：余额不足", and the
// leading mark is dropped to give "余额不足". Merging has to come before that drop, which takes one
// mark only.
QString sanitizeClientFacingText(const QString &text)
{
    if (text.isEmpty())
        return text;
    static const QRegularExpression brandWord(QStringLiteral("kestrelo"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression brandSpaced(QStringLiteral("kestrel" SPACE_CLASS "*o"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression brandShort(QStringLiteral("JFW"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression doubleColon(QStringLiteral("[：:]" SPACE_CLASS "*[：:]"));
    static const QRegularExpression leadingPunctuation(QStringLiteral("^" SPACE_CLASS "*[：:；;]" SPACE_CLASS "*"));
    static const QRegularExpression semicolonColon(QStringLiteral("[；;]" SPACE_CLASS "*[：:]"));
    static const QRegularExpression spaceRun(QStringLiteral(SPACE_CLASS "{2,}"));

    QString out = text;
    out.remove(QStringLiteral("Kestrelo"));
    out.remove(brandWord);
    out.remove(brandSpaced);
    out.remove(brandShort);
    out.replace(doubleColon, QStringLiteral("："));
    out.remove(leadingPunctuation);
    out.replace(semicolonColon, QStringLiteral("；"));
    // Only runs of two or more are replaced; a single ideographic or no-break space inside the
    // text stays.
    out.replace(spaceRun, QStringLiteral(" "));
    out.replace(QStringLiteral("请联系税局开通"), QStringLiteral("请联系客服开通"));
    return trimmed(out);
}

QString friendlyAuthMessage(const std::exception &error)
{
    if (const auto *server = dynamic_cast<const ServerError *>(&error))
        return fromServer(*server);
    return fromTransport(textOf(error));
}

QString friendlyAuthMessage(const std::exception_ptr &error)
{
    return withError(error, [](const std::exception &e) { return friendlyAuthMessage(e); });
}

// For a ServerError no code but -1 counts, and the message is read unsanitized. A 500 saying 超时 is
// therefore a network failure here, though fromServer answers it with the server sentence.
bool isNetworkException(const std::exception &error)
{
    if (const auto *server = dynamic_cast<const ServerError *>(&error)) {
        if (server->code() == -1)
            return true;
        const QString message = trimmed(server->message());
        return isNetworkText(message.toLower()) || matchAny(message, {u"网络", u"连接", u"超时"});
    }
    return transportTextIsNetwork(textOf(error));
}

bool isNetworkException(const std::exception_ptr &error)
{
    return withError(error, [](const std::exception &e) { return isNetworkException(e); });
}

QString friendlyNetworkRequired(const std::exception &error, const QString &action)
{
    if (!isNetworkException(error))
        return friendlyAuthMessage(error);
    // The trimmed action serves only this test; the sentence below appends it with its spaces
    // intact.
    if (trimmed(action).isEmpty())
        return QStringLiteral("需要联网才能正常使用该功能");
    return QStringLiteral("需要联网才能使用") + action;
}

QString friendlyNetworkRequired(const std::exception_ptr &error, const QString &action)
{
    return withError(error, [&action](const std::exception &e) { return friendlyNetworkRequired(e, action); });
}

// A ServerError's message is returned without passing through sanitizeClientFacingText here. Types
// not tested for end at operationFailed, so their what() text is not shown.
QString errorDisplayText(const std::exception &error)
{
    if (const auto *server = dynamic_cast<const ServerError *>(&error))
        return server->message();
    if (const auto *userError = dynamic_cast<const UserError *>(&error))
        return userError->message();
    if (const auto *worded = dynamic_cast<const WordedError *>(&error))
        return worded->displayText();
    if (dynamic_cast<const SecureStoreError *>(&error))
        return QStringLiteral("系统密钥环不可用");
    return error_text::operationFailed;
}

QString errorDisplayText(const std::exception_ptr &error)
{
    return withError(error, [](const std::exception &e) { return errorDisplayText(e); });
}
