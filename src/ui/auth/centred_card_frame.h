#pragma once

class QScrollArea;
class QString;
class QWidget;

// The frame of the sign-in screens: a strip along the top that zooms the window on a double click,
// and below it a scrolling canvas with the card centred in it. Lays the page out and returns the
// scroll area.
QScrollArea *layOutCentredCard(QWidget *page, QWidget *card, const QString &scrollName);
