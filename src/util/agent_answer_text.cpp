/*
 * Formats values, questions and errors as short texts for answers. The functions keep no state;
 * the ones that echo a question or an argument share cutWithEllipsis(), so long input stays
 * bounded.
 */
#include "util/agent_answer_text.h"

#include "util/amount.h"
#include "util/user_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace AgentAnswerText {

QString periodZh(const QString &period)
{
    const QString text = period.trimmed();
    // Text too short to hold a year, a separator and two month digits comes back trimmed but
    // otherwise unchanged. "2025-03" becomes "2025年3月", the number conversion dropping the leading
    // zero.
    if (text.size() < 7)
        return text;
    const QString monthText = text.mid(5, 2);
    bool isNumber = false;
    const int month = monthText.toInt(&isNumber);
    return text.left(4) + QStringLiteral("年") + (isNumber ? QString::number(month) : monthText) + QStringLiteral("月");
}

QString cutWithEllipsis(const QString &text, qsizetype cap)
{
    if (text.size() <= cap)
        return text;
    // The cap counts UTF-16 units. If the last unit kept would be the first half of a surrogate
    // pair, it is dropped too, so no broken character remains. The ellipsis comes on top: a cap of
    // 40 can give 41 units.
    const qsizetype cut = cap > 0 && text.at(cap - 1).isHighSurrogate() ? cap - 1 : cap;
    return text.left(cut) + QStringLiteral("…");
}

QString echoed(const QString &argument)
{
    return cutWithEllipsis(argument, 200);
}

QStringList echoed(const QStringList &arguments)
{
    QStringList shown;
    // At most 20 arguments are shown, each cut to 200 units; the rest are left out without a mark.
    for (qsizetype i = 0; i < arguments.size() && i < 20; ++i)
        shown << echoed(arguments.at(i));
    return shown;
}

QString quotedQuestion(const QString &question)
{
    return cutWithEllipsis(question.trimmed(), 40);
}

QString noData(const QString &question, const QString &detail)
{
    const QString tail = detail.trimmed();
    // A blank question is not quoted, and the full stop is then added only when a detail follows.
    if (question.trimmed().isEmpty())
        return tail.isEmpty() ? noDataPhrase : noDataPhrase + QStringLiteral("。") + tail;
    return QStringLiteral("按您的问题「") + quotedQuestion(question) + QStringLiteral("」，本地") + noDataPhrase
        + QStringLiteral("。") + tail;
}

QString voucherLabel(const QString &word, qint64 number)
{
    return word + QLatin1Char('-') + QString::number(number);
}

QString errorText(const std::exception_ptr &error)
{
    // Rethrowing is the way to reach the type behind an exception_ptr, which must not be null
    // here. Only a UserError shows its own message; everything else gets the general sentence.
    try {
        std::rethrow_exception(error);
    } catch (const UserError &ruleOrState) {
        return ruleOrState.message();
    } catch (...) {
        return QStringLiteral("本地数据库读取失败");
    }
}

QString argumentText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers print without a fraction, so 3.0 gives "3". The limit keeps the value well
        // inside the range of qint64 before the cast; larger and fractional numbers take the
        // decimal form.
        if (std::trunc(number) == number && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        return shortestDecimalText(number);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined values give an empty string.
    default: return {};
    }
}

} // namespace AgentAnswerText
