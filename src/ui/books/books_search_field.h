#pragma once

#include "widgets/mac_text_field.h"

class QAction;

// The search field of the account book screens: "搜索科目编码 / 名称 / 金额" behind a search icon
// drawn in the palette in effect.
class BooksSearchField : public MacTextField {
    Q_OBJECT
public:
    explicit BooksSearchField(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    QAction *_icon;
};
