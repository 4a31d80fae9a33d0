#pragma once

#include <QWidget>

class QLabel;

// A translucent layer over its parent that takes every click and key while a long operation runs,
// with a spinner and a line of text in a card in the middle. Hidden until shown; it follows the
// parent's size.
class BusyOverlay : public QWidget {
    Q_OBJECT
public:
    BusyOverlay(const QString &text, QWidget *parent);

    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QLabel *_label;
};
