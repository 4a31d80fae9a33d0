#include "widgets/screen_column.h"

#include <QVBoxLayout>

QVBoxLayout *screenColumn(QWidget *screen, int spacing)
{
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(spacing);
    return column;
}
