#pragma once

#include "widgets/mac_text_field.h"

class QAction;

// A text field for a screen's search: the hint behind a search icon drawn in the palette in effect.
class SearchField : public MacTextField {
    Q_OBJECT
public:
    explicit SearchField(const QString &hint, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void drawIcon();

    QAction *_icon;
};
