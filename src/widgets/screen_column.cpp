/*
 * Creates the vertical layouts that screens fill, installed on the screen itself, which must not
 * have a layout yet.
 */
#include "widgets/screen_column.h"

#include <QVBoxLayout>

QVBoxLayout *screenColumn(QWidget *screen, int spacing)
{
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(spacing);
    return column;
}

QVBoxLayout *bookScreenColumn(QWidget *screen)
{
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    return column;
}
