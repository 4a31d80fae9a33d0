#pragma once

class QVBoxLayout;
class QWidget;

// The column that holds a screen's content: 24 from the sides and the bottom, 20 from the top.
QVBoxLayout *screenColumn(QWidget *screen, int spacing = 12);

// The column of a book screen, which gives its table the most room: 20 from every side.
QVBoxLayout *bookScreenColumn(QWidget *screen);
