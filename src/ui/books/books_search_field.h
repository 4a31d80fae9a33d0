#pragma once

#include "widgets/search_field.h"

// The search field of the account book screens: "搜索科目编码 / 名称 / 金额".
class BooksSearchField : public SearchField {
    Q_OBJECT
public:
    explicit BooksSearchField(QWidget *parent = nullptr);
};
