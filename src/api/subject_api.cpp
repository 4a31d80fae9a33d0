/*
 * Reads subject lists for a standard or for a company. Both calls go through _page, so they parse
 * replies alike and differ only in query and error message.
 */
#include "api/subject_api.h"

#include "api/api_client.h"
#include "api/api_exception.h"

QCoro::Task<SubjectLibraryPage> SubjectApi::listBase(int standard)
{
    const QueryMap query{{QStringLiteral("standard"), QString::number(standard)}};
    const QJsonObject reply = co_await _client.get(QStringLiteral("/api/v1/subjects/base"), query);
    co_return _page(reply, QStringLiteral("拉取基础科目失败"));
}

QCoro::Task<SubjectLibraryPage> SubjectApi::listCompany(QString taxId)
{
    // The same trimmed value is tested and sent, so spaces alone count as blank.
    const QString trimmed = taxId.trimmed();
    if (trimmed.isEmpty())
        throw ApiException(QStringLiteral("请填写税号"));
    const QueryMap query{{QStringLiteral("tax_id"), trimmed}};
    const QJsonObject reply = co_await _client.get(QStringLiteral("/api/v1/subjects/company"), query);
    co_return _page(reply, QStringLiteral("拉取公司科目失败"));
}

// The message covers replies without a data object; exceptions from the request itself pass
// through unchanged.
SubjectLibraryPage SubjectApi::_page(const QJsonObject &envelope, const QString &fallbackMessage)
{
    const QJsonValue data = envelope.value(QStringLiteral("data"));
    if (!data.isObject())
        throw ApiException(fallbackMessage);
    return SubjectLibraryPage::fromJson(data.toObject());
}
