/*
 * Builds a one-line input from a caption label stacked above a QLineEdit, with an eye button laid
 * over the edit's right end in password mode. setPassword() switches the mode and setObscured()
 * switches how the text shows, so a password field can show its text and still be one. The button
 * is outside the layout: placeToggle() positions it by hand, and an event filter on the edit
 * repeats that at each resize.
 */
#include "widgets/mac_text_field.h"

#include "widgets/mac_icon_button.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kToggleIconSize = 18;
constexpr int kToggleSide = 30;
} // namespace

MacTextField::MacTextField(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLabelGap);

    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("macFieldLabel"));
    _label->hide();
    column->addWidget(_label);

    _edit = new QLineEdit(this);
    _edit->setObjectName(QStringLiteral("macField"));
    _edit->installEventFilter(this);
    column->addWidget(_edit);
    _label->setBuddy(_edit);
    // Giving focus to the whole field puts the cursor in the edit.
    setFocusProxy(_edit);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString MacTextField::text() const
{
    return _edit->text();
}

void MacTextField::setText(const QString &text)
{
    _edit->setText(text);
}

void MacTextField::setLabel(const QString &label)
{
    _label->setText(label);
    _label->setVisible(!label.isEmpty());
    _edit->setAccessibleName(label);
}

QString MacTextField::label() const
{
    return _label->text();
}

void MacTextField::setHint(const QString &hint)
{
    _edit->setPlaceholderText(hint);
}

void MacTextField::setPassword(bool password)
{
    if (password == _password)
        return;
    _password = password;
    // The button is made the first time it is needed and kept from then on; later calls only show
    // or hide it.
    if (password && !_toggle) {
        _toggle = new MacIconButton(MacIcon::eye, kToggleIconSize, QString(), _edit);
        _toggle->setTint(MacIconButton::Tint::tertiary);
        _toggle->setMinimumSide(kToggleSide);
        // Clicking the eye leaves keyboard focus, and so the cursor, in the edit.
        _toggle->setFocusPolicy(Qt::NoFocus);
        connect(_toggle, &QAbstractButton::clicked, this, [this] { setObscured(!_obscured); });
    }
    if (_toggle)
        _toggle->setVisible(password);
    // Text stops 30 - 4 = 26 pixels short of the right edge, so it does not run under the button.
    _edit->setTextMargins(0, 0, password ? kToggleSide - 4 : 0, 0);
    placeToggle();
    // This comes last because it sets the icon and tooltip of the button made above.
    setObscured(password);
}

void MacTextField::setObscured(bool obscured)
{
    _obscured = obscured;
    // Hidden text is shown as dots and is never offered to input methods' predictions.
    _edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // The style sheet gives hidden text a narrower dot font; it looks at echoMode when polishing.
    _edit->style()->unpolish(_edit);
    _edit->style()->polish(_edit);
    _edit->setInputMethodHints(obscured ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                        : Qt::ImhNone);
    if (_toggle) {
        _toggle->setIcon(obscured ? MacIcon::eye : MacIcon::eyeSlash);
        const QString tip = obscured ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码");
        _toggle->setToolTip(tip);
        _toggle->setAccessibleName(tip);
    }
}

void MacTextField::placeToggle()
{
    if (!_toggle || !_password)
        return;
    _toggle->resize(_toggle->sizeHint());
    // Coordinates are the edit's own, since the button is its child: a 30-pixel button in an edit
    // 200 wide and 36 high lands at x = 162, y = 3.
    _toggle->move(_edit->width() - _toggle->width() - 8, (_edit->height() - _toggle->height()) / 2);
}

bool MacTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && event->type() == QEvent::Resize)
        placeToggle();
    return QWidget::eventFilter(watched, event);
}
