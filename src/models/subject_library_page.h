#pragma once

#include "models/subject_item.h"

#include <QJsonObject>

#include <vector>

// One answer of the server's subject lists.
struct SubjectLibraryPage {
    std::vector<SubjectItem> list;

    // "list" must be a list when present (its non-objects are dropped); "total" and "standard" must
    // be numbers when present. Fails with JsonFormatError otherwise.
    static SubjectLibraryPage fromJson(const QJsonObject &json);
};
