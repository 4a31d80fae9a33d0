#pragma once

#include <QString>
#include <QStringList>

#include <exception>

class QJsonValue;

// Wording shared by every agent answer about the books (the ledger query tool and the checks).
namespace AgentAnswerText {

// The phrase of every no-data answer, and of no other message: the risk overview counts a message
// that contains it as clean.
inline const QString noDataPhrase = QStringLiteral("还没有相关数据");

// "2024-03" → "2024年3月": the first four characters, "年", characters 6 and 7 as a number (or as
// they stand when they are none), "月". A trimmed text shorter than seven characters stays as it is.
QString periodZh(const QString &period);

// The text when it has at most cap UTF-16 units, else its first cap units and "…"; a surrogate pair
// is never split (the cut then falls one unit earlier).
QString cutWithEllipsis(const QString &text, qsizetype cap);

// An argument of the step quoted back in an answer: cut to 200 UTF-16 units with "…" when longer
// (cutWithEllipsis). A step may hand in anything; what goes back stays small.
QString echoed(const QString &argument);
// A list argument quoted back: its first 20 items, each echoed.
QStringList echoed(const QStringList &arguments);

// The user's question as quoted in an answer: trimmed, cut to 40 UTF-16 units with "…" when longer,
// never splitting a surrogate pair (then cut at 39).
QString quotedQuestion(const QString &question);

// The no-data message: "还没有相关数据" + "。" + detail without a question, else
// "按您的问题「…」，本地还没有相关数据。" + detail. Question and detail are trimmed.
QString noData(const QString &question, const QString &detail);

// A voucher as messages and answers name it: its word, "-" and its number (记-12).
QString voucherLabel(const QString &word, qint64 number);

// The text of an error after an answer's prefix: a rule or state error's own message, anything else
// (a database failure, an unreadable row) "本地数据库读取失败", never SQL or a path.
QString errorText(const std::exception_ptr &error);

// A value of the step's arguments written as text: a text as it is, a whole number without
// decimals, a flag as true or false, a list or map as compact JSON, null as empty text.
QString argumentText(const QJsonValue &value);

} // namespace AgentAnswerText
