/*
 * Reads one answer of the subject lists into a page, checking the fields it does not keep before
 * it looks at the list.
 */
#include "models/subject_library_page.h"

#include "models/json_read.h"

SubjectLibraryPage SubjectLibraryPage::fromJson(const QJsonObject &json)
{
    // Read only to check their kind; the page carries the subjects alone.
    json::optionalInteger(json, QStringLiteral("total"));
    json::optionalInteger(json, QStringLiteral("standard"));
    json::text(json, QStringLiteral("tax_id"));

    const QJsonValue list = json.value(QStringLiteral("list"));
    if (json::isMissing(list))
        return {};
    if (!list.isArray())
        throw JsonFormatError(QStringLiteral("list"));
    SubjectLibraryPage page;
    for (const QJsonValue &element : list.toArray()) {
        // A subject with text where a number belongs throws out of the loop, so the page fails as
        // a whole.
        if (element.isObject())
            page.list.push_back(SubjectItem::fromJson(element.toObject()));
    }
    return page;
}
