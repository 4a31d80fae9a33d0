#pragma once

#include <QScrollArea>

// The scrolled body of a sheet: it asks for its content's whole height, so a sheet shows the body
// whole when the window has room and scrolls it, between a fixed title and fixed buttons, when the
// window is short. A lane for the scroll bar is kept beside the content so that no field is covered.
class SheetScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit SheetScrollArea(QWidget *body, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
