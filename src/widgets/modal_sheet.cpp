/*
 * Dims a whole window with a child widget and centres a card with the content on it. The
 * constructor shows the sheet and takes the focus at once; event filters then keep it the size of
 * the window and let it see Return before the content does. Closing runs through dismiss() or
 * plain deletion, and both end in finish(), which lets closed() out only once.
 */
#include "widgets/modal_sheet.h"

#include "widgets/app_theme.h"
#include "widgets/drop_shadow.h"
#include "widgets/mac_button.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kCardPadding = 24;
constexpr int kWindowMargin = 24;

} // namespace

// The context must not be null, as its window becomes the parent. Adding the content to the card's
// layout reparents it, which is how the sheet comes to own it.
ModalSheet::ModalSheet(QWidget *context, QWidget *content, bool dismissible)
    : QWidget(context->window()), _window(context->window()), _content(content), _dismissible(dismissible)
{
    setObjectName(QStringLiteral("modalSheet"));
    setAttribute(Qt::WA_NoSystemBackground);

    _card = new QFrame(this);
    _card->setProperty("macCard", true);
    auto *cardLayout = new QVBoxLayout(_card);
    cardLayout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    cardLayout->addWidget(content);
    // A dialog takes Return itself, looking for a default push button, before the key would reach
    // the sheet.
    content->installEventFilter(this);
    setDropShadow(_card, 32, 8, 60);

    auto *center = new QGridLayout(this);
    center->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    center->addWidget(_card, 0, 0, Qt::AlignCenter);

    // Keyboard focus stays inside the sheet while it is shown, and goes back where it was after:
    // Escape then reaches a sheet under this one.
    _returnFocus = QApplication::focusWidget();
    setFocusPolicy(Qt::StrongFocus);
    _window->installEventFilter(this);
    setGeometry(_window->rect());
    show();
    raise();
    setFocus();
}

// The dialog needs a parent widget, whose window the sheet covers. Clearing the window flags turns
// the dialog into a plain child that a layout can hold.
ModalSheet *ModalSheet::hostDialog(QDialog *dialog)
{
    QWidget *context = dialog->parentWidget();
    // What the dialog focused while it was being built; reparenting forgets it.
    const QPointer<QWidget> focus = dialog->focusWidget();
    dialog->setWindowFlags(Qt::Widget);
    // The card draws the rounded surface; the dialog's own square one would cover its corners.
    dialog->setProperty("inSheet", true);
    dialog->style()->unpolish(dialog);
    dialog->style()->polish(dialog);
    // The constructor moves focus to the sheet itself, so the dialog's own focus is restored only
    // after this and after show().
    auto *sheet = new ModalSheet(context, dialog, false);
    sheet->_card->layout()->setContentsMargins(0, 0, 0, 0);
    // Changing the window flags hides a widget, so the dialog has to be shown again.
    dialog->show();
    (focus ? focus.data() : static_cast<QWidget *>(dialog))->setFocus(Qt::OtherFocusReason);
    return sheet;
}

// A sheet deleted along with its window never goes through dismiss(), yet whoever waits on
// closed() must still hear of it.
ModalSheet::~ModalSheet()
{
    finish();
}

// Focus goes back before closed() is emitted, so a listener that moves the focus has the last
// word. Deletion is deferred because this can run inside the sheet's own event handlers.
void ModalSheet::dismiss()
{
    hide();
    if (_returnFocus)
        _returnFocus->setFocus(Qt::OtherFocusReason);
    finish();
    deleteLater();
}

void ModalSheet::finish()
{
    if (_finished)
        return;
    // Set before the signal, so a slot that calls dismiss() again cannot cause a second closed().
    _finished = true;
    if (_window)
        _window->removeEventFilter(this);
    Q_EMIT closed();
}

void ModalSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::inEffect().isDark() ? QColor(0, 0, 0, 120) : QColor(0, 0, 0, 70));
}

void ModalSheet::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from passing on to the window below. Presses that the card's
    // widgets leave unhandled arrive here too, hence the check of the position.
    event->accept();
    if (_dismissible && !_card->geometry().contains(event->position().toPoint()))
        dismiss();
}

MacButton *ModalSheet::defaultButton() const
{
    MacButton *primary = nullptr;
    for (MacButton *button : _content->findChildren<MacButton *>()) {
        // A button on a hidden page does not count, but a disabled one does.
        if (!button->isVisible() || button->buttonStyle() != MacButtonStyle::primary)
            continue;
        if (primary)
            return nullptr; // two primary choices: neither is the obvious one
        primary = button;
    }
    return primary && !primary->isDestructive() ? primary : nullptr;
}

bool ModalSheet::pressDefaultButton(QKeyEvent *event)
{
    // Enter on the number pad carries the keypad modifier and would otherwise be turned away with
    // Shift+Return and the like.
    const bool keypadEnter = event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier;
    if (event->modifiers() != Qt::NoModifier && !keypadEnter)
        return false;
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    MacButton *button = defaultButton();
    if (!button)
        return false;
    event->accept();
    // A disabled default button still uses up the key, so nothing else reacts to it.
    if (button->isEnabled())
        button->click();
    return true;
}

void ModalSheet::keyPressEvent(QKeyEvent *event)
{
    if (pressDefaultButton(event))
        return;
    if (event->key() != Qt::Key_Escape)
        return QWidget::keyPressEvent(event);
    event->accept();
    // A hosted dialog decides for itself, whatever the two flags say; reject() ends the dialog,
    // while the sheet stays until it is dismissed.
    if (auto *dialog = qobject_cast<QDialog *>(_content))
        dialog->reject();
    else if (_dismissible || _closesOnEscape)
        dismiss();
}

bool ModalSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize)
        setGeometry(_window->rect());
    // A key that a child of the content leaves unaccepted travels up to the content, where this
    // filter runs ahead of the content's own key handling.
    if (watched == _content && event->type() == QEvent::KeyPress && pressDefaultButton(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Ask for the latch before the sheet closes: closed() is not emitted again for a latch connected
// later.
AsyncLatch ModalSheet::whenClosed()
{
    AsyncLatch latch;
    connect(this, &ModalSheet::closed, [latch]() mutable { latch.open(); });
    return latch;
}
