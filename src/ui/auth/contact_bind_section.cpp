/*
 * Runs the binding of one contact, from asking for a code to fetching the user again. The state
 * sits in a few flags and the countdown, and refresh derives visibility, captions and button
 * handlers from them. Whatever changes that state calls refresh afterwards; the countdown does so
 * through its signal. Both requests follow one pattern: set the flag, refresh, wait, check that
 * the section still exists, then clear the flag and refresh.
 */
#include "ui/auth/contact_bind_section.h"

#include "auth/auth_controller.h"
#include "ui/auth/bind_status_row.h"
#include "ui/auth/code_countdown.h"
#include "util/error_wording.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/top_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

ContactBindSection::ContactBindSection(ContactKind kind, AuthController &auth, WaitClock &clock, QWidget *parent)
    : QWidget(parent), _kind(std::move(kind)), _auth(auth)
{
    _countdown = new CodeCountdown(clock, this);
    connect(_countdown, &CodeCountdown::changed, this, &ContactBindSection::refresh);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _status = new BindStatusRow(_kind.statusLabel, this);
    column->addWidget(_status);
    _boundLine = new QLabel(this);
    _boundLine->setObjectName(QStringLiteral("bindBoundLine"));
    _boundLine->setTextFormat(Qt::PlainText);
    column->addWidget(_boundLine);

    _form = new QWidget(this);
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 2, 0, 0);
    form->setSpacing(12);
    _contact = new MacTextField(_form);
    _contact->setLabel(_kind.fieldLabel);
    _contact->setHint(_kind.fieldHint);
    form->addWidget(_contact);

    auto *codeBlock = new QVBoxLayout;
    codeBlock->setSpacing(MacTextField::kLabelGap);
    auto *caption = new QLabel(_kind.codeCaption, _form);
    caption->setObjectName(QStringLiteral("macFieldLabel"));
    codeBlock->addWidget(caption);
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(10);
    _code = new MacTextField(_form);
    _code->setHint(QStringLiteral("验证码"));
    _codeButton = new MacButton(QStringLiteral("获取验证码"), MacButtonStyle::secondary, _form);
    _codeButton->setFixedButtonHeight(44);
    _codeButton->setMinimumWidth(112);
    codeRow->addWidget(_code, 1);
    codeRow->addWidget(_codeButton);
    codeBlock->addLayout(codeRow);
    form->addLayout(codeBlock);
    form->addSpacing(2);

    _bindButton = new MacButton(_kind.bindCaption, MacButtonStyle::primary, _form);
    _bindButton->setExpand(true);
    _bindButton->setFixedButtonHeight(43);
    form->addWidget(_bindButton);
    column->addWidget(_form);
    // Gives the widgets their first state; until setState is called the section shows as unbound
    // and online.
    refresh();
}

int ContactBindSection::countdown() const
{
    return _countdown->remaining();
}

void ContactBindSection::setState(bool bound, const QString &boundValue, bool offline)
{
    _bound = bound;
    _offline = offline;
    // Set even when unbound; refresh then hides the line, so the text is not seen.
    _boundLine->setText(QStringLiteral("已绑定：") + boundValue);
    refresh();
}

void ContactBindSection::setContact(const QString &value)
{
    _contact->setText(value);
}

void ContactBindSection::refresh()
{
    _status->setBound(_bound);
    _boundLine->setVisible(_bound);
    // The form and the bound line exclude each other.
    _form->setVisible(!_bound);
    _contact->setEnabled(!_offline);
    _code->setEnabled(!_offline);

    _codeButton->setText(_countdown->caption());
    const bool canSend = !_offline && !_countdown->isRunning() && !_sending;
    // An empty function leaves a press with nothing to run while offline, counting down or
    // sending. The task that sendCode returns is dropped: QCoro starts a task at once and lets it
    // run on without an owner.
    _codeButton->setOnPressed(canSend ? std::function<void()>([this] { sendCode(); }) : std::function<void()>());
    _codeButton->setLoading(_sending);
    const bool canBind = !_offline && !_binding;
    _bindButton->setOnPressed(canBind ? std::function<void()>([this] { bind(); }) : std::function<void()>());
    _bindButton->setLoading(_binding);
}

QCoro::Task<> ContactBindSection::sendCode()
{
    // Trimming makes a field of blanks count as missing.
    const QString contact = _contact->text().trimmed();
    if (contact.isEmpty()) {
        showTopToast(this, _kind.missingPrompt);
        co_return;
    }
    QPointer<ContactBindSection> self(this);
    // Set before the request, so that refresh takes the handler away and a second press cannot
    // send another code.
    _sending = true;
    refresh();
    std::exception_ptr failure;
    try {
        auto request = _kind.sendCode(contact);
        co_await request;
    } catch (...) {
        failure = std::current_exception();
    }
    // The section may have been destroyed during the wait; no member may be touched before this
    // test.
    if (!self)
        co_return;
    if (failure) {
        showTopToast(self, friendlyNetworkRequired(failure, self->_kind.sendAction));
    } else {
        // The wait begins after a successful send, so a failed one can be tried again at once.
        self->_countdown->start();
        showTopToast(self, QStringLiteral("验证码已发送"));
    }
    self->_sending = false;
    self->refresh();
}

QCoro::Task<> ContactBindSection::bind()
{
    QPointer<ContactBindSection> self(this);
    // The outcome is told on the window: when the binding completes the contacts, the start-up
    // gate replaces this screen with the workspace and the message stays in view across the switch.
    QPointer<QWidget> window = this->window();
    // The texts and the controller are taken out of the section now, because the code after the
    // waits may run when it is gone.
    const QString action = _kind.bindAction;
    const QString boundMessage = _kind.boundMessage;
    AuthController &auth = _auth;
    _binding = true;
    refresh();
    std::exception_ptr failure;
    try {
        // No local check: the server answers empty fields with its own message.
        auto request = _kind.bind(_contact->text(), _code->text());
        co_await request;
        // The fresh user is what reports the contact as bound; this section does not set _bound
        // itself.
        auto refreshed = auth.refreshUser();
        co_await refreshed;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // After a failure the typed code stays for another try.
        if (!failure)
            self->_code->setText(QString());
        self->_binding = false;
        self->refresh();
    }
    // Tested apart from self, since the window can outlive the section.
    if (window)
        showTopToast(window, failure ? friendlyNetworkRequired(failure, action) : boundMessage);
}
