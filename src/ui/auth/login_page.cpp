/*
 * One card serves sign-in, registration and password recovery, each by e-mail or phone. The pair
 * _mode and _tab selects the form, and refresh derives texts, visibility and the code button's
 * handler from it. Links and chips change the pair through enterMode and switchTab, which also
 * empty the secret fields and stop the countdown. The main button runs submit, which hands over to
 * the coroutine of the current mode. A coroutine that waits for the server copies what it needs
 * first and checks that the page still exists before touching it again.
 */
#include "ui/auth/login_page.h"

#include "api/api_exception.h"
#include "api/auth_api.h"
#include "auth/auth_controller.h"
#include "config/app_config.h"
#include "ui/auth/centred_card_frame.h"
#include "ui/auth/code_countdown.h"
#include "ui/auth/login_tab_chip.h"
#include "util/error_wording.h"
#include "util/preferences.h"
#include "util/service_registry.h"
#include "util/wait_clock.h"
#include "widgets/app_logo.h"
#include "widgets/drop_shadow.h"
#include "widgets/kefu_qr_card.h"
#include "widgets/mac_button.h"
#include "widgets/mac_check_box.h"
#include "widgets/mac_text_field.h"
#include "widgets/plain_label.h"
#include "widgets/top_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kCardPaddingX = 36;
constexpr int kCardPaddingY = 32;
constexpr int kServiceCardInset = 28;

// The tab is the one the chip stands for, not the selected one: refresh asks for both texts in the
// current mode.
QString tabChipText(LoginPage::Mode mode, int tab)
{
    const bool phone = tab == LoginPage::kPhoneTab;
    switch (mode) {
    case LoginPage::Mode::login:
        return phone ? QStringLiteral("手机登录") : QStringLiteral("邮箱登录");
    case LoginPage::Mode::registration:
        return phone ? QStringLiteral("手机注册") : QStringLiteral("邮箱注册");
    case LoginPage::Mode::recover:
        return phone ? QStringLiteral("手机找回") : QStringLiteral("邮箱找回");
    }
    // Reached by no listed mode. Leaving out a default case lets the compiler warn when a new mode
    // has no text.
    return {};
}

// Sign-in has one subtitle for both tabs; the other modes name the channel that the code comes
// through.
QString subtitleText(LoginPage::Mode mode, int tab)
{
    const bool phone = tab == LoginPage::kPhoneTab;
    switch (mode) {
    case LoginPage::Mode::login:
        return QStringLiteral("代账账务工作台");
    case LoginPage::Mode::registration:
        return phone ? QStringLiteral("手机验证码注册（验证通过即登录）") : QStringLiteral("邮箱验证码注册");
    case LoginPage::Mode::recover:
        return phone ? QStringLiteral("通过短信验证码找回密码") : QStringLiteral("通过邮箱验证码找回密码");
    }
    return {};
}

QString mainButtonText(LoginPage::Mode mode)
{
    switch (mode) {
    case LoginPage::Mode::login:
        return QStringLiteral("登录");
    case LoginPage::Mode::registration:
        return QStringLiteral("注册并登录");
    case LoginPage::Mode::recover:
        return QStringLiteral("重置密码");
    }
    return {};
}

// Size, weight and colour come from the style sheet, by object name.
QLabel *footerDot(QWidget *parent)
{
    auto *dot = new QLabel(QStringLiteral("·"), parent);
    dot->setObjectName(QStringLiteral("loginFooterDot"));
    // The row of links has no spacing, so these margins make the gaps around the dot.
    dot->setContentsMargins(8, 0, 8, 0);
    return dot;
}

} // namespace

// The system clock drives the countdown unless the caller gives another one.
LoginPage::LoginPage(QWidget *parent) : LoginPage(WaitClock::system(), parent) {}

LoginPage::LoginPage(WaitClock &clock, QWidget *parent)
    : QWidget(parent), _auth(services().get<AuthController>()), _authApi(services().get<AuthApi>()),
      _rememberedStore(services().get<Preferences>())
{
    setObjectName(QStringLiteral("loginPage"));
    setAttribute(Qt::WA_StyledBackground);
    // Created before the first refresh, which reads its caption and whether it is running.
    _countdown = new CodeCountdown(clock, this);
    connect(_countdown, &CodeCountdown::changed, this, &LoginPage::refresh);
    connect(&_auth, &AuthController::changed, this, &LoginPage::refresh);

    // The card has to exist before it can be laid out, and the scroll area is known after that;
    // applyCardMinimumHeight therefore allows for a missing one.
    buildCard();
    _scroll = layOutCentredCard(this, _card, QStringLiteral("loginScroll"));

    // The service card floats at the right edge, over the page.
    auto *service = new QFrame(this);
    service->setObjectName(QStringLiteral("loginServiceCard"));
    service->setProperty("macCard", true);
    auto *serviceColumn = new QVBoxLayout(service);
    serviceColumn->setContentsMargins(16, 16, 16, 14);
    serviceColumn->addWidget(new KefuQrCard(112, service));
    // The layout keeps the frame at its size hint, so the card does not stretch with the page.
    serviceColumn->setSizeConstraint(QLayout::SetFixedSize);
    setDropShadow(service, 24, 4, 28);
    _serviceCard = service;

    // Shows the default form first; loadRemembered refreshes again if it finds an account to
    // restore.
    refresh();
    loadRemembered();
}

LoginPage::~LoginPage() = default;

void LoginPage::buildCard()
{
    // Made without a parent; adding it to the layout in layOutCentredCard gives it one.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("loginCard"));
    card->setProperty("macCard", true);
    card->setMaximumWidth(kCardMaxWidth);
    setDropShadow(card, 40, 8, 22);
    _card = card;

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(kCardPaddingX, kCardPaddingY, kCardPaddingX, kCardPaddingY - 4);
    column->setSpacing(0);
    // Together with the stretch at the end this keeps the content in the middle when the minimum
    // height makes the card taller than its content.
    column->addStretch(1);

    column->addWidget(new AppLogo(72, 16, card), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    auto *title = plainLabel(services().get<AppConfig>().appName, "loginTitle", card);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(6);
    // Starts empty, like the chips and the main button; refresh writes the text for the mode and
    // tab.
    _subtitle = plainLabel(QString(), "loginSubtitle", card);
    _subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(_subtitle);
    column->addSpacing(22);

    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(8);
    _emailChip = new LoginTabChip(QString(), card);
    _phoneChip = new LoginTabChip(QString(), card);
    connect(_emailChip, &QAbstractButton::clicked, this, [this] { switchTab(kEmailTab); });
    connect(_phoneChip, &QAbstractButton::clicked, this, [this] { switchTab(kPhoneTab); });
    tabs->addWidget(_emailChip, 1);
    tabs->addWidget(_phoneChip, 1);
    column->addLayout(tabs);
    column->addSpacing(20);

    auto *fields = new QVBoxLayout;
    fields->setSpacing(14);
    _email = new MacTextField(card);
    _email->setLabel(QStringLiteral("邮箱"));
    _email->setHint(QStringLiteral("name@example.com"));
    _phone = new MacTextField(card);
    _phone->setLabel(QStringLiteral("手机号"));
    _phone->setHint(QStringLiteral("11 位手机号"));
    // Both account fields stay in the layout and refresh shows one of them. A hidden widget takes
    // no room, and its text survives a change of tab.
    fields->addWidget(_email);
    fields->addWidget(_phone);

    auto *codeBlock = new QVBoxLayout;
    codeBlock->setSpacing(MacTextField::kLabelGap);
    _codeCaption = new QLabel(card);
    _codeCaption->setObjectName(QStringLiteral("macFieldLabel"));
    codeBlock->addWidget(_codeCaption);
    // A widget of its own, so that the fields and the button can be hidden in one step.
    _codeRow = new QWidget(card);
    auto *codeRow = new QHBoxLayout(_codeRow);
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->setSpacing(10);
    _emailCode = new MacTextField(_codeRow);
    _emailCode->setHint(QStringLiteral("验证码"));
    _smsCode = new MacTextField(_codeRow);
    _smsCode->setHint(QStringLiteral("验证码"));
    _codeButton = new MacButton(QStringLiteral("获取验证码"), MacButtonStyle::secondary, _codeRow);
    _codeButton->setFixedButtonHeight(44);
    _codeButton->setMinimumWidth(112);
    codeRow->addWidget(_emailCode, 1);
    codeRow->addWidget(_smsCode, 1);
    codeRow->addWidget(_codeButton);
    codeBlock->addWidget(_codeRow);
    fields->addLayout(codeBlock);

    _password = new MacTextField(card);
    _password->setPassword(true);
    _password->setHint(QStringLiteral("请输入密码"));
    _confirm = new MacTextField(card);
    _confirm->setPassword(true);
    fields->addWidget(_password);
    fields->addWidget(_confirm);
    column->addLayout(fields);
    column->addSpacing(12);

    _rememberBox = new MacCheckBox(QString(), card);
    // Runs when the user toggles the box. When refresh sets the box from _remember it blocks the
    // signal, so the two do not call each other.
    connect(_rememberBox, &QAbstractButton::toggled, this, [this](bool on) {
        _remember = on;
        refresh();
    });
    column->addWidget(_rememberBox);
    column->addSpacing(18);

    _mainButton = new MacButton(QString(), MacButtonStyle::primary, card);
    _mainButton->setExpand(true);
    _mainButton->setFixedButtonHeight(43);
    // Set once for all modes, because submit looks at the mode at the time of the press.
    _mainButton->setOnPressed([this] { submit(); });
    // Return in any field of the form presses its button, as on every sign-in form.
    for (MacTextField *field : {_email, _phone, _emailCode, _smsCode, _password, _confirm})
        connect(field->lineEdit(), &QLineEdit::returnPressed, _mainButton, [this] {
            // Return follows the state of the button: while that is disabled the key does nothing.
            if (_mainButton->isEnabled())
                _mainButton->click();
        });
    column->addWidget(_mainButton);
    column->addSpacing(18);

    _loginLinks = new QWidget(card);
    auto *links = new QHBoxLayout(_loginLinks);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(0);
    links->addStretch();
    auto *emailRegister = new FooterLink(QStringLiteral("邮箱注册"), _loginLinks);
    auto *phoneRegister = new FooterLink(QStringLiteral("手机注册"), _loginLinks);
    auto *recover = new FooterLink(QStringLiteral("找回密码"), _loginLinks);
    connect(emailRegister, &QAbstractButton::clicked, this, [this] { enterMode(Mode::registration, kEmailTab); });
    connect(phoneRegister, &QAbstractButton::clicked, this, [this] { enterMode(Mode::registration, kPhoneTab); });
    // No tab is given, so recovery opens on the tab in use, while the two registration links each
    // choose theirs.
    connect(recover, &QAbstractButton::clicked, this, [this] { enterMode(Mode::recover); });
    links->addWidget(emailRegister);
    links->addWidget(footerDot(_loginLinks));
    links->addWidget(phoneRegister);
    links->addWidget(footerDot(_loginLinks));
    links->addWidget(recover);
    links->addStretch();
    column->addWidget(_loginLinks);

    _backLink = new QWidget(card);
    auto *back = new QHBoxLayout(_backLink);
    back->setContentsMargins(0, 0, 0, 0);
    auto *backLink = new FooterLink(QStringLiteral("返回登录"), _backLink);
    connect(backLink, &QAbstractButton::clicked, this, [this] { enterMode(Mode::login); });
    back->addStretch();
    back->addWidget(backLink);
    back->addStretch();
    column->addWidget(_backLink);
    column->addSpacing(12);

    _footnote = plainLabel(QString(), "loginFootnote", card);
    _footnote->setAlignment(Qt::AlignCenter);
    _footnote->setWordWrap(true);
    column->addWidget(_footnote);
    column->addStretch(1);
}

int LoginPage::countdown() const
{
    return _countdown->remaining();
}

// A value other than kPhoneTab gives the e-mail chip.
QAbstractButton *LoginPage::tabChip(int tab) const
{
    return tab == kPhoneTab ? static_cast<QAbstractButton *>(_phoneChip) : _emailChip;
}

// Two links could carry the same text, so a hidden one is passed over. Visibility is asked
// relative to the card, which gives the right answer even before the page itself is on screen. The
// result is nullptr when no shown link matches.
QAbstractButton *LoginPage::footerLink(const QString &text) const
{
    for (auto *link : _card->findChildren<FooterLink *>()) {
        if (link->text() == text && link->isVisibleTo(_card))
            return link;
    }
    return nullptr;
}

// Signing in or registering by phone works with the code alone; recovery needs the new password on
// both tabs.
bool LoginPage::needPassword() const
{
    return _mode == Mode::recover || _tab == kEmailTab;
}

// The password is repeated where a new one is chosen: in recovery and in registration by e-mail.
bool LoginPage::needConfirmPassword() const
{
    return _mode == Mode::recover || (_mode == Mode::registration && _tab == kEmailTab);
}

// Of the six pairs of mode and tab, sign-in by e-mail is the one without a code.
bool LoginPage::needCode() const
{
    return !(_mode == Mode::login && _tab == kEmailTab);
}

// Brings the widgets in line with the fields of the page and the controller. It can be called
// after any change and as often as needed, since it computes the state afresh and does not build
// on what was shown before.
void LoginPage::refresh()
{
    const bool phone = _tab == kPhoneTab;
    _subtitle->setText(subtitleText(_mode, _tab));
    _emailChip->setText(tabChipText(_mode, kEmailTab));
    _phoneChip->setText(tabChipText(_mode, kPhoneTab));
    _emailChip->setSelected(!phone);
    _phoneChip->setSelected(phone);

    _email->setVisible(!phone);
    _phone->setVisible(phone);

    const bool code = needCode();
    _codeCaption->setVisible(code);
    _codeRow->setVisible(code);
    _codeCaption->setText(phone ? QStringLiteral("短信验证码") : QStringLiteral("邮箱验证码"));
    // The row may be hidden as a whole; inside it the code field of the current tab is chosen all
    // the same.
    _smsCode->setVisible(phone);
    _emailCode->setVisible(!phone);
    _codeButton->setText(_countdown->caption());
    // While the countdown runs, the handler is empty and a press sends nothing. The countdown
    // signals each change, so the handler comes back when it reaches zero.
    _codeButton->setOnPressed(_countdown->isRunning() ? std::function<void()>() : [this] { sendCode(); });
    _codeButton->setLoading(_sending);

    _password->setVisible(needPassword());
    _password->setLabel(_mode == Mode::recover ? QStringLiteral("新密码") : QStringLiteral("密码"));
    _confirm->setVisible(needConfirmPassword());
    _confirm->setLabel(_mode == Mode::recover ? QStringLiteral("确认新密码") : QStringLiteral("确认密码"));

    // Hidden in recovery, where submitRecover stores no account.
    _rememberBox->setVisible(_mode != Mode::recover);
    _rememberBox->setText(phone ? QStringLiteral("记住手机号") : QStringLiteral("记住账号"));
    if (_rememberBox->isChecked() != _remember) {
        // Without the blocker, setChecked would emit toggled, whose handler calls refresh again
        // from inside this one.
        const QSignalBlocker quiet(_rememberBox);
        _rememberBox->setChecked(_remember);
    }
    _rememberBox->update();

    _mainButton->setText(mainButtonText(_mode));
    // The controller holds the busy state of the sign-in requests; its changed signal leads back
    // here when that state ends.
    _mainButton->setLoading(_auth.busy());

    _loginLinks->setVisible(_mode == Mode::login);
    _backLink->setVisible(_mode != Mode::login);
    // Registration by phone is the one form with a footnote of its own, since it may end in a
    // plain sign-in.
    _footnote->setText(_mode == Mode::registration && phone
                           ? QStringLiteral("未注册手机号验证通过后将自动开户并登录；已注册则直接登录。")
                           : QStringLiteral("登录态保存在本机。勾选记住后，退出仍保留账号信息。"));
    applyCardMinimumHeight();
}

// Gives the card a steady height where there is room and drops the minimum where there is not.
// With a viewport 500 high, 500 - 48 = 452: sign-in by e-mail gets its 400, while another form,
// wanting 480, gets 0 and takes its natural height.
void LoginPage::applyCardMinimumHeight()
{
    const int wanted = _mode == Mode::login && _tab == kEmailTab ? 400 : 480;
    const int available = _scroll ? _scroll->viewport()->height() : height();
    _card->setMinimumHeight(available - 48 < wanted ? 0 : wanted);
}

// Both the minimum height and the place of the service card depend on the page size, so they are
// worked out again here.
void LoginPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyCardMinimumHeight();
    placeServiceCard();
}

// Keeps the card at the right edge, centred vertically. On a page 1200 wide and 800 high, a card
// of 150 by 200 goes to x = 1200 - 28 - 150 = 1022 and y = (800 - 200) / 2 = 300.
void LoginPage::placeServiceCard()
{
    _serviceCard->adjustSize();
    _serviceCard->move(width() - kServiceCardInset - _serviceCard->width(), (height() - _serviceCard->height()) / 2);
    // Keeps the card above the scroll area, which covers the same part of the page.
    _serviceCard->raise();
}

void LoginPage::loadRemembered()
{
    // When nothing is to be remembered, the page keeps its defaults and the form already shown.
    const RememberedAccount remembered = _rememberedStore.load();
    if (!remembered.enabled)
        return;
    // Just the field is set; the refresh below carries it over to the check box.
    _remember = true;
    // A stored value other than the phone tab falls back to e-mail, so _tab holds one of the two
    // known tabs.
    _tab = remembered.tab == kPhoneTab ? kPhoneTab : kEmailTab;
    if (_tab == kPhoneTab && !remembered.phone.isEmpty())
        _phone->setText(remembered.phone);
    else if (!remembered.email.isEmpty())
        _email->setText(remembered.email);
    refresh();
}

void LoginPage::enterMode(Mode mode, std::optional<int> tab)
{
    // Mode and tab are set before the clearing, because stopping a running countdown emits changed
    // and so refreshes at once, which must already see the new form. The refresh at the end is
    // still needed: a countdown at zero emits nothing.
    _mode = mode;
    if (tab)
        _tab = *tab;
    clearSensitive();
    refresh();
}

void LoginPage::switchTab(int tab)
{
    // A click on the selected chip must not wipe what has been typed.
    if (tab == _tab)
        return;
    _tab = tab;
    clearSensitive();
    refresh();
}

// Passwords and codes do not carry over to another form; the account fields are left alone.
// Stopping the countdown frees the code button for the new form.
void LoginPage::clearSensitive()
{
    for (MacTextField *field : {_password, _confirm, _emailCode, _smsCode})
        field->setText(QString());
    _countdown->reset();
}

void LoginPage::toast(const QString &message)
{
    showTopToast(this, message);
}

void LoginPage::toastFailure(std::exception_ptr error)
{
    // An exception_ptr cannot be inspected directly, so it is thrown again to sort it by type. An
    // ApiException is shown with its own message, and anything else gets a general wording.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        toast(e.message());
    } catch (...) {
        toast(friendlyAuthMessage(std::current_exception()));
    }
}

QCoro::Task<> LoginPage::sendCode()
{
    QPointer<LoginPage> self(this);
    // Set ahead of the check for an empty account. Both branches meet at the end, where the flag
    // is cleared, unless the page is gone by then.
    _sending = true;
    refresh();
    const bool phone = _tab == kPhoneTab;
    // Trimmed, so blanks alone count as no account and pasted spaces are not sent.
    const QString account = (phone ? _phone : _email)->text().trimmed();
    if (account.isEmpty()) {
        toast(phone ? QStringLiteral("请输入手机号") : QStringLiteral("请输入邮箱"));
    } else {
        // The failure is kept until after the check of self, because telling it needs a living
        // page.
        std::exception_ptr failure;
        try {
            auto request = phone ? _authApi.sendSms(account) : _authApi.sendEmail(account);
            co_await request;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            self->toast(friendlyAuthMessage(failure));
        } else {
            // Started after a successful send alone, so after a failure the button can be pressed
            // again straight away.
            self->_countdown->start();
            self->toast(QStringLiteral("验证码已发送"));
        }
    }
    if (self) {
        self->_sending = false;
        self->refresh();
    }
}

// The mode is read once, at the press. Each branch waits for its coroutine, so this one ends when
// the chosen form is done.
QCoro::Task<> LoginPage::submit()
{
    if (_mode == Mode::recover) {
        auto task = submitRecover();
        co_await task;
    } else if (_mode == Mode::registration) {
        auto task = submitRegister();
        co_await task;
    } else {
        auto task = submitLogin();
        co_await task;
    }
}

// Serves sign-in on both tabs and registration by phone. Missing input is told in the order of the
// fields, and nothing is sent before the checks pass.
QCoro::Task<> LoginPage::submitLogin()
{
    QPointer<LoginPage> self(this);
    // Read now: a successful sign-in replaces this screen before the account is remembered.
    RememberedAccountStore store = _rememberedStore;
    // A copy, for the same reason as the store: after the wait no member may be read without
    // checking self.
    const bool remember = _remember;
    try {
        if (_tab == kPhoneTab) {
            const QString phone = _phone->text().trimmed();
            const QString code = _smsCode->text().trimmed();
            if (phone.isEmpty()) {
                toast(QStringLiteral("请输入手机号"));
                co_return;
            }
            if (code.isEmpty()) {
                toast(QStringLiteral("请输入短信验证码"));
                co_return;
            }
            auto login = _auth.loginWithPhone(phone, code);
            co_await login;
            // Reached after a successful sign-in, since a failure jumps to the handler below. It
            // uses locals and constants, so it works with the page already gone. The e-mail is
            // passed as empty because this sign-in did not use one.
            store.save(remember, kPhoneTab, QString(), phone);
        } else {
            const QString email = _email->text().trimmed();
            // Not trimmed, unlike the account: spaces may be part of a password.
            const QString password = _password->text();
            if (email.isEmpty()) {
                toast(QStringLiteral("请输入邮箱"));
                co_return;
            }
            if (password.isEmpty()) {
                toast(QStringLiteral("请输入密码"));
                co_return;
            }
            auto login = _auth.loginWithEmail(email, password);
            co_await login;
            store.save(remember, kEmailTab, email);
        }
    } catch (...) {
        // If the page is gone there is nowhere to show the message, and the failure is dropped.
        if (self)
            self->toastFailure(std::current_exception());
    }
}

QCoro::Task<> LoginPage::submitRegister()
{
    if (_tab == kPhoneTab) {
        // The server opens an account for a new number at its first SMS sign-in.
        auto login = submitLogin();
        // Same request and same checks as signing in by phone, including what is remembered
        // afterwards.
        co_await login;
        co_return;
    }
    QPointer<LoginPage> self(this);
    RememberedAccountStore store = _rememberedStore;
    const bool remember = _remember;
    // The inputs are read before the wait; the checks below stop at the first one that fails, with
    // one message and no request.
    const QString email = _email->text().trimmed();
    const QString code = _emailCode->text().trimmed();
    const QString password = _password->text();
    const QString confirmation = _confirm->text();
    if (email.isEmpty()) {
        toast(QStringLiteral("请输入邮箱"));
        co_return;
    }
    if (code.isEmpty()) {
        toast(QStringLiteral("请输入邮箱验证码"));
        co_return;
    }
    // One message covers both fields, and it comes before the comparison, so two empty fields are
    // not taken for a match.
    if (password.isEmpty() || confirmation.isEmpty()) {
        toast(QStringLiteral("请填写密码"));
        co_return;
    }
    // An exact comparison: a difference in case or a trailing space counts as a mismatch.
    if (password != confirmation) {
        toast(QStringLiteral("两次输入的密码不一致"));
        co_return;
    }
    try {
        auto signup = _auth.signup(email, code, password, confirmation);
        co_await signup;
        // As in submitLogin, this runs after success and uses the copies, not the page.
        store.save(remember, kEmailTab, email);
    } catch (...) {
        if (self)
            self->toastFailure(std::current_exception());
    }
}

// Sets a new password and returns to the sign-in form; it neither signs in nor remembers the
// account.
QCoro::Task<> LoginPage::submitRecover()
{
    QPointer<LoginPage> self(this);
    const bool phone = _tab == kPhoneTab;
    const QString account = (phone ? _phone : _email)->text().trimmed();
    // The code comes from the field of the chosen tab; the other code field is ignored.
    const QString code = (phone ? _smsCode : _emailCode)->text().trimmed();
    if (account.isEmpty()) {
        toast(phone ? QStringLiteral("请输入手机号") : QStringLiteral("请输入邮箱"));
        co_return;
    }
    if (code.isEmpty()) {
        toast(phone ? QStringLiteral("请输入短信验证码") : QStringLiteral("请输入邮箱验证码"));
        co_return;
    }
    const QString password = _password->text();
    const QString confirmation = _confirm->text();
    if (password.isEmpty() || confirmation.isEmpty()) {
        toast(QStringLiteral("请填写新密码"));
        co_return;
    }
    if (password != confirmation) {
        toast(QStringLiteral("两次输入的新密码不一致"));
        co_return;
    }
    try {
        // The third and fourth arguments carry the e-mail and its code, the fifth and sixth the
        // phone and its code. The phone case therefore fills the e-mail pair with nullopt, so that
        // the account is not taken for an address.
        auto recovery = phone ? _auth.findPassword(password, confirmation, std::nullopt, std::nullopt, account, code)
                              : _auth.findPassword(password, confirmation, account, code);
        co_await recovery;
        if (!self)
            co_return;
        self->toast(QStringLiteral("密码已重置，请使用新密码登录"));
        // Empties the password and code fields but keeps the tab and the account, so the user need
        // not type the account again.
        self->enterMode(Mode::login);
    } catch (...) {
        if (self)
            self->toastFailure(std::current_exception());
    }
}
