/*
 * Converts a subject between JSON, local table rows and the path name shown for it. Server objects
 * and table rows share one reader, since a row is first turned into JSON with the same keys.
 * Writing goes through toLocalMap, whose columns depend on whether a tax id is given.
 */
#include "models/subject_item.h"

#include "models/json_read.h"

#include <QStringList>

SubjectItem SubjectItem::fromJson(const QJsonObject &json)
{
    // Designated initialisers must follow the order in which SubjectItem declares its fields, so a
    // field moved there has to move here too.
    return SubjectItem{
        .classId = json::text(json, "class_id"),
        .classLevel = json::integer(json, "class_level", 1),
        .classNameOne = json::text(json, "class_name_one"),
        .classNameTwo = json::text(json, "class_name_two"),
        .classNameThree = json::text(json, "class_name_three"),
        .classNameFour = json::text(json, "class_name_four"),
        .classNameFive = json::text(json, "class_name_five"),
        .classSide = json::integer(json, "class_side"),
        .classType = json::integer(json, "class_type"),
        .standardType = json::integer(json, "standard_type"),
        .status = json::integer(json, "status"),
    };
}

SubjectItem SubjectItem::fromLocalRow(const QVariantMap &row)
{
    return fromJson(json::fromRow(row));
}

QList<QPair<QString, QVariant>> SubjectItem::toLocalMap(const QString &taxId) const
{
    QList<QPair<QString, QVariant>> fields;
    if (!taxId.isEmpty())
        fields.append({QStringLiteral("tax_id"), taxId});
    fields.append({
        {QStringLiteral("class_id"), classId},
        {QStringLiteral("class_level"), classLevel},
        {QStringLiteral("class_name_one"), classNameOne},
        {QStringLiteral("class_name_two"), classNameTwo},
        {QStringLiteral("class_name_three"), classNameThree},
        {QStringLiteral("class_name_four"), classNameFour},
        {QStringLiteral("class_name_five"), classNameFive},
        {QStringLiteral("class_side"), classSide},
        {QStringLiteral("class_type"), classType},
    });
    // Appended here and not in the list above, so that the standard of a base row stands between
    // class_type and status.
    if (taxId.isEmpty())
        fields.append({QStringLiteral("standard_type"), standardType});
    fields.append({QStringLiteral("status"), status});
    return fields;
}

QString SubjectItem::displayName() const
{
    QStringList names;
    for (const QString *name : {&classNameOne, &classNameTwo, &classNameThree, &classNameFour, &classNameFive}) {
        const QString trimmed = name->trimmed();
        // A blank level is skipped instead of leaving an empty part: "A", "" and "B" give "A-B".
        if (!trimmed.isEmpty())
            names << trimmed;
    }
    return names.join(QLatin1Char('-'));
}
