#pragma once

class QWidget;

// A soft black shadow below the widget, as the cards, sheets and toasts cast it.
void setDropShadow(QWidget *widget, double blurRadius, double offsetY, int alpha);
