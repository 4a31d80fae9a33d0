#pragma once

#include "util/async_latch.h"

#include <QPointer>
#include <QWidget>

class QDialog;
class QFrame;

// A modal dialog drawn inside a window: a dimmed barrier over the whole window that takes every
// click, and a card with the content in its middle. A click on the barrier outside the card, or
// Escape, closes the sheet when it is dismissible; a form that is not dismissible may let Escape
// close it as its "取消" does. closed() is emitted once, however the sheet goes away.
class ModalSheet : public QWidget {
    Q_OBJECT
public:
    // The sheet covers the window of the context and owns the content.
    ModalSheet(QWidget *context, QWidget *content, bool dismissible);
    ~ModalSheet() override;

    // Shows a dialog as the card of a sheet over its parent's window instead of as a window of its
    // own; the dialog keeps its padding, and Escape reaches its reject(). The dialog's end does
    // not close the sheet: whoever waits for the dialog dismisses it.
    static ModalSheet *hostDialog(QDialog *dialog);

    void setClosesOnEscape(bool closes) { _closesOnEscape = closes; }

    bool isDismissible() const { return _dismissible; }
    QWidget *content() const { return _content; }
    QFrame *card() const { return _card; }

    // The button Return and Enter press: the one primary button in view, unless it destroys
    // something (a key pressed out of habit must not delete), or nullptr.
    class MacButton *defaultButton() const;

    // Closes the sheet and deletes it later.
    void dismiss();

    // A latch that opens once the sheet has closed, for a coroutine to await.
    AsyncLatch whenClosed();

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish();
    bool pressDefaultButton(QKeyEvent *event);

    QPointer<QWidget> _window;
    QPointer<QWidget> _returnFocus;
    QWidget *_content;
    QFrame *_card;
    bool _dismissible;
    bool _closesOnEscape = false;
    bool _finished = false;
};
