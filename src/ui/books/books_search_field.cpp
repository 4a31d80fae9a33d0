/*
 * Gives the shared search field the prompt for account books.
 */
#include "ui/books/books_search_field.h"

BooksSearchField::BooksSearchField(QWidget *parent) : SearchField(QStringLiteral("搜索科目编码 / 名称 / 金额"), parent)
{
}
