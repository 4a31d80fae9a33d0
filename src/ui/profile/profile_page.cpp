/*
 * Shows the signed-in account and runs its phone binding, e-mail binding, password change and
 * sign-out. The constructor builds the widgets, then redraw() derives texts, visibility and
 * request handlers from AuthController's user and the page's own flags, so a state change means
 * setting a flag and calling redraw(). User data is not stored here: requests go out through an
 * API object or the controller, and a binding then has the controller refresh its user. The
 * request methods are coroutines that may resume after the page is gone, so they hold a QPointer
 * and test it before touching members.
 */
#include "ui/profile/profile_page.h"

#include "api/api_client.h"
#include "api/auth_api.h"
#include "api/user_profile_api.h"
#include "auth/auth_controller.h"
#include "util/error_wording.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icons.h"
#include "widgets/mac_text_field.h"
#include "widgets/plain_label.h"
#include "widgets/section_card.h"
#include "widgets/status_chip.h"
#include "widgets/top_toast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by the phone and e-mail rows, so that their values start at the same x whatever the
// caption.
constexpr int kProfileCaptionWidth = 48;

// QPointer turns null when the page is destroyed, so a coroutine can ask this after an await
// without touching a dead object. A page that still exists but is hidden, itself or through an
// ancestor, also counts as not shown.
bool profileShown(const QPointer<ProfilePage> &page)
{
    return page && page->isVisible();
}

QFrame *profileSeparator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

MacTextField *profileField(const QString &label, QWidget *parent, bool password = false)
{
    auto *field = new MacTextField(parent);
    field->setLabel(label);
    field->setPassword(password);
    return field;
}

} // namespace

// The page owns both API objects but only refers to the controller.
ProfilePage::ProfilePage(QWidget *parent)
    : QWidget(parent), _auth(services().get<AuthController>()),
      _profileApi(std::make_unique<UserProfileApi>(services().get<ApiClient>())),
      _authApi(std::make_unique<AuthApi>(services().get<ApiClient>()))
{
    setObjectName(QStringLiteral("profilePage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("profileScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("profileContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 24);

    auto *card = new SectionCard(QStringLiteral("基本资料"),
                                 QStringLiteral("头像与昵称仅供展示；手机与邮箱须同时绑定。退出不影响本机账套数据。"), content);
    QVBoxLayout *body = card->body();

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *avatar = new QLabel(card);
    avatar->setObjectName(QStringLiteral("profileAvatar"));
    avatar->setFixedSize(52, 52);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(mac_icons::pixmap(MacIcon::person, 26, MacColors::of(this).textSecondary, devicePixelRatioF()));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(plainLabel(QStringLiteral("昵称"), "profileCaption", card));
    _nickname = plainLabel(QString(), "profileNickname", card);
    names->addWidget(_nickname);
    header->addWidget(avatar);
    header->addLayout(names, 1);
    body->addLayout(header);
    body->addWidget(profileSeparator(card));

    body->addWidget(plainLabel(QStringLiteral("账号绑定"), "profileHeading", card));
    body->addWidget(wrappedLabel(QStringLiteral("手机 / 邮箱用于登录与找回；微信绑定状态在桌面端展示。"), "profileHint", card));
    body->addLayout(bindRow(QStringLiteral("手机"), _phoneValue, _phoneBadge, _phoneToggle));
    // bindRow() has to run first: it fills _phoneToggle through its reference parameter, and
    // before that the pointer leads to no button.
    _phoneToggle->setOnPressed([this] { togglePhoneForm(); });
    _phoneForm = buildPhoneForm();
    body->addWidget(_phoneForm);
    body->addLayout(bindRow(QStringLiteral("邮箱"), _emailValue, _emailBadge, _emailToggle));
    _emailToggle->setOnPressed([this] { toggleEmailForm(); });
    _emailForm = buildEmailForm();
    body->addWidget(_emailForm);

    body->addWidget(profileSeparator(card));
    auto *passwordHeading = new QHBoxLayout;
    passwordHeading->addWidget(plainLabel(QStringLiteral("修改密码"), "profileHeading", card));
    passwordHeading->addStretch(1);
    _passwordToggle = new MacButton(QStringLiteral("展开"), MacButtonStyle::plain, card);
    // The fold buttons and the sign-out get their handler once, here; redraw() sets those of the
    // five request buttons again on each call.
    _passwordToggle->setOnPressed([this] { togglePasswordForm(); });
    passwordHeading->addWidget(_passwordToggle);
    body->addLayout(passwordHeading);
    _passwordForm = buildPasswordForm();
    body->addWidget(_passwordForm);

    body->addWidget(profileSeparator(card));
    _logout = new MacButton(QStringLiteral("退出登录"), MacButtonStyle::primary, card);
    _logout->setExpand(true);
    // At once, without a question, even while another request of this screen runs.
    _logout->setOnPressed([this] { _auth.logout(); });
    body->addWidget(_logout);

    column->addWidget(card);
    column->addStretch(1);
    scroll->setWidget(content);

    // A change signalled by the controller redraws the whole page, whatever caused it. With this
    // as receiver, Qt drops the connection when the page is destroyed.
    connect(&_auth, &AuthController::changed, this, &ProfilePage::redraw);
    // Needs the widgets in place, so it comes after the builders. It also gives the request
    // buttons their first handlers and hides the three forms, which start folded.
    redraw();
    QPointer<ProfilePage> self(this);
    // A zero timer puts the first load off until control is back in the event loop, so the
    // constructor finishes before the request starts. With this as context, Qt drops the call if
    // the page is deleted first.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->reload();
    });
}

// Defined here, where UserProfileApi and AuthApi are complete: the unique_ptr members have to
// delete them, and the header only declares the two classes.
ProfilePage::~ProfilePage() = default;

// Hands value, badge and button back through the reference parameters, so one builder serves two
// sets of members. All three start with empty text, which redraw() fills in. The caller must add
// the returned layout to another one, which then owns it.
QHBoxLayout *ProfilePage::bindRow(const QString &caption, QLabel *&value, StatusChip *&badge, MacButton *&button)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    QLabel *captionLabel = plainLabel(caption, "profileCaption", this);
    captionLabel->setFixedWidth(kProfileCaptionWidth);
    value = plainLabel(QString(), "profileValue", this);
    badge = new StatusChip(QString(), StatusChipTone::neutral, false, this);
    button = new MacButton(QString(), MacButtonStyle::plain, this);
    row->addWidget(captionLabel);
    row->addWidget(value);
    row->addWidget(badge);
    row->addStretch(1);
    row->addWidget(button);
    return row;
}

// Neither button gets a handler here: redraw() installs them before the constructor ends. Whether
// the form is visible is left to redraw() too, by _phoneFormOpen.
QWidget *ProfilePage::buildPhoneForm()
{
    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _phone = profileField(QStringLiteral("手机号"), form);
    _phone->setHint(QStringLiteral("11 位手机号"));
    column->addWidget(_phone);
    auto *codeRow = new QHBoxLayout;
    _smsCode = profileField(QStringLiteral("短信验证码"), form);
    _sendSms = new MacButton(QStringLiteral("获取验证码"), MacButtonStyle::secondary, form);
    codeRow->addWidget(_smsCode, 1);
    codeRow->addWidget(_sendSms, 0, Qt::AlignBottom);
    column->addLayout(codeRow);
    // Created for every account but shown only for one flagged as bound; redraw() decides that
    // each time.
    _oldSmsCode = profileField(QStringLiteral("原手机验证码（换绑必填）"), form);
    column->addWidget(_oldSmsCode);
    _bindPhone = new MacButton(QStringLiteral("确认绑定手机"), MacButtonStyle::primary, form);
    column->addWidget(_bindPhone, 0, Qt::AlignLeft);
    column->addWidget(profileSeparator(form));
    return form;
}

// Has no field for a code from the old address: bindEmail() sends just the new address and its
// code.
QWidget *ProfilePage::buildEmailForm()
{
    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _email = profileField(QStringLiteral("邮箱"), form);
    _email->setHint(QStringLiteral("name@example.com"));
    column->addWidget(_email);
    auto *codeRow = new QHBoxLayout;
    _emailCode = profileField(QStringLiteral("邮箱验证码"), form);
    _sendEmail = new MacButton(QStringLiteral("获取验证码"), MacButtonStyle::secondary, form);
    codeRow->addWidget(_emailCode, 1);
    codeRow->addWidget(_sendEmail, 0, Qt::AlignBottom);
    column->addLayout(codeRow);
    _bindEmail = new MacButton(QStringLiteral("确认绑定邮箱"), MacButtonStyle::primary, form);
    column->addWidget(_bindEmail, 0, Qt::AlignLeft);
    return form;
}

// On screen the old password comes first, while updatePassword() takes the new one first;
// resetPassword() does the reordering.
QWidget *ProfilePage::buildPasswordForm()
{
    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _oldPassword = profileField(QStringLiteral("原密码"), form, true);
    _newPassword = profileField(QStringLiteral("新密码"), form, true);
    _confirmPassword = profileField(QStringLiteral("确认新密码"), form, true);
    column->addWidget(_oldPassword);
    column->addWidget(_newPassword);
    column->addWidget(_confirmPassword);
    _changePassword = new MacButton(QStringLiteral("确认修改"), MacButtonStyle::primary, form);
    _changePassword->setExpand(true);
    column->addWidget(_changePassword);
    return form;
}

// Trimming comes before the test, so a nickname of three spaces shows the dash, just as an empty
// one or no user does.
QString ProfilePage::nicknameText() const
{
    const std::optional<UserInfo> &user = _auth.user();
    const QString nickname = user ? user->nickname.trimmed() : QString();
    return nickname.isEmpty() ? QStringLiteral("—") : nickname;
}

// Goes by the number itself, not by phoneBound. No user and an empty number give the same text.
QString ProfilePage::phoneValueText() const
{
    const std::optional<UserInfo> &user = _auth.user();
    return user && !user->phone.isEmpty() ? user->phone : QStringLiteral("未绑定");
}

QString ProfilePage::emailValueText() const
{
    const std::optional<UserInfo> &user = _auth.user();
    return user && !user->email.isEmpty() ? user->email : QStringLiteral("未绑定");
}

// Either sign counts as bound: the account's flag or a number present. With phoneBound false and a
// number present the chip reads 已绑, while the old-code field stays hidden, as that goes by the
// flag alone. redraw() compares this text to pick the tone, so a new wording has to change there
// too.
QString ProfilePage::phoneBadgeText() const
{
    const std::optional<UserInfo> &user = _auth.user();
    return user && (user->phoneBound || !user->phone.isEmpty()) ? QStringLiteral("已绑") : QStringLiteral("未绑");
}

// Same rule as for the phone, and the same text comparison in redraw() depends on it.
QString ProfilePage::emailBadgeText() const
{
    const std::optional<UserInfo> &user = _auth.user();
    return user && (user->emailBound || !user->email.isEmpty()) ? QStringLiteral("已绑") : QStringLiteral("未绑");
}

// Folding only hides the fields: typed text stays and is there again on unfolding, unlike in the
// password form.
void ProfilePage::togglePhoneForm()
{
    _phoneFormOpen = !_phoneFormOpen;
    redraw();
}

void ProfilePage::toggleEmailForm()
{
    _emailFormOpen = !_emailFormOpen;
    redraw();
}

// Closing empties the three fields, so no typed password stays behind in a hidden form; opening
// leaves them alone. resetPassword() relies on this after a success.
void ProfilePage::togglePasswordForm()
{
    _passwordFormOpen = !_passwordFormOpen;
    if (!_passwordFormOpen) {
        _oldPassword->setText(QString());
        _newPassword->setText(QString());
        _confirmPassword->setText(QString());
    }
    redraw();
}

// Starts no request and changes no flag, so it can be called at any moment after construction,
// also twice in a row. A changed flag shows on screen only after the next call.
void ProfilePage::redraw()
{
    _nickname->setText(nicknameText());
    _phoneValue->setText(phoneValueText());
    _emailValue->setText(emailValueText());
    // Pairing badge and text sends both chips through one tone rule: 已绑 gives positive, the other
    // text warning.
    for (const auto &[badge, text] : {std::pair{_phoneBadge, phoneBadgeText()}, std::pair{_emailBadge, emailBadgeText()}}) {
        badge->setLabel(text);
        badge->setTone(text == QStringLiteral("已绑") ? StatusChipTone::positive : StatusChipTone::warning);
    }
    _phoneToggle->setText(_phoneFormOpen ? QStringLiteral("收起") : QStringLiteral("绑定/换绑"));
    _emailToggle->setText(_emailFormOpen ? QStringLiteral("收起") : QStringLiteral("绑定"));
    _passwordToggle->setText(_passwordFormOpen ? QStringLiteral("收起") : QStringLiteral("展开"));
    _phoneForm->setVisible(_phoneFormOpen);
    _emailForm->setVisible(_emailFormOpen);
    _passwordForm->setVisible(_passwordFormOpen);
    // The old number's code only proves a number bound before, by the account's own flag.
    const std::optional<UserInfo> &user = _auth.user();
    _oldSmsCode->setVisible(user && user->phoneBound);

    // While a request runs the button has an empty handler, so a second press has nothing to call.
    // sendSms() and sendEmailCode() have no running check of their own and depend on this. With
    // _sendingSms true the button reads 发送中…; the redraw() after the request puts text and handler
    // back.
    auto setAction = [](MacButton *button, bool running, const QString &idle, const QString &runningText,
                        std::function<void()> action) {
        button->setText(running ? runningText : idle);
        button->setOnPressed(running ? std::function<void()>() : std::move(action));
    };
    setAction(_sendSms, _sendingSms, QStringLiteral("获取验证码"), QStringLiteral("发送中…"), [this] { sendSms(); });
    setAction(_sendEmail, _sendingEmailCode, QStringLiteral("获取验证码"), QStringLiteral("发送中…"),
              [this] { sendEmailCode(); });
    // This button and the two below keep their handler while loading; a repeated call ends at the
    // running check on top of bindPhone(), bindEmail() or resetPassword().
    _bindPhone->setLoading(_bindingPhone);
    _bindPhone->setOnPressed([this] { bindPhone(); });
    _bindEmail->setLoading(_bindingEmail);
    _bindEmail->setOnPressed([this] { bindEmail(); });
    _changePassword->setLoading(_changingPassword);
    _changePassword->setOnPressed([this] { resetPassword(); });
}

// Shows nothing itself on success. The exception is caught here because the constructor's timer
// drops the returned task, so no caller would see it.
QCoro::Task<> ProfilePage::reload()
{
    QPointer<ProfilePage> self(this);
    AuthController &auth = _auth;
    try {
        auto refreshing = auth.refreshUser();
        co_await refreshing;
    } catch (...) {
        if (profileShown(self))
            showTopToast(self, friendlyNetworkRequired(std::current_exception(), QStringLiteral("加载个人资料")));
    }
}

// An empty number ends the call before a flag is set. The number is read once, before the await,
// so later edits in the field don't affect the request.
QCoro::Task<> ProfilePage::sendSms()
{
    const QString phone = _phone->text().trimmed();
    if (phone.isEmpty()) {
        showTopToast(this, QStringLiteral("请输入手机号"));
        co_return;
    }
    QPointer<ProfilePage> self(this);
    AuthApi &api = *_authApi;
    // Flag and redraw() come before the first await, so the handler is gone by the time control
    // returns to the event loop.
    _sendingSms = true;
    redraw();
    // Starts as the success text and is overwritten on failure, so both outcomes share the path
    // below.
    QString message = QStringLiteral("验证码已发送");
    try {
        auto sending = api.sendSms(phone);
        co_await sending;
    } catch (...) {
        message = friendlyNetworkRequired(std::current_exception(), QStringLiteral("发送短信"));
    }
    // Members are touched from here on, so a destroyed page has to leave first. A hidden page
    // skips just the toast and still gets its flag and button reset.
    if (!self)
        co_return;
    if (self->isVisible())
        showTopToast(this, message);
    _sendingSms = false;
    redraw();
}

// Takes the same steps as sendSms() but with its own flag, so both codes can be requested at the
// same time.
QCoro::Task<> ProfilePage::sendEmailCode()
{
    const QString email = _email->text().trimmed();
    if (email.isEmpty()) {
        showTopToast(this, QStringLiteral("请输入邮箱"));
        co_return;
    }
    QPointer<ProfilePage> self(this);
    AuthApi &api = *_authApi;
    _sendingEmailCode = true;
    redraw();
    QString message = QStringLiteral("验证码已发送");
    try {
        auto sending = api.sendEmail(email);
        co_await sending;
    } catch (...) {
        message = friendlyNetworkRequired(std::current_exception(), QStringLiteral("发送邮件"));
    }
    if (!self)
        co_return;
    if (self->isVisible())
        showTopToast(this, message);
    _sendingEmailCode = false;
    redraw();
}

QCoro::Task<> ProfilePage::bindPhone()
{
    if (_bindingPhone)
        co_return;
    QPointer<ProfilePage> self(this);
    const std::optional<UserInfo> user = _auth.user();
    // The old code counts only for an account flagged as bound. Otherwise an empty string goes
    // out, even if the hidden field still holds text.
    const QString oldCode = user && user->phoneBound ? _oldSmsCode->text() : QString();
    const QString phone = _phone->text();
    const QString code = _smsCode->text();
    UserProfileApi &profileApi = *_profileApi;
    // Held as a local reference because refreshUser() is called after the first await, when the
    // page may be gone and _auth could no longer be read through it.
    AuthController &auth = _auth;
    _bindingPhone = true;
    redraw();
    std::optional<QString> failure;
    try {
        auto binding = profileApi.bindPhone(phone, code, oldCode);
        co_await binding;
        // Reached only if the binding did not throw. The labels take the new number from the
        // controller's user, not from the input field.
        auto refreshing = auth.refreshUser();
        co_await refreshing;
    } catch (...) {
        failure = friendlyNetworkRequired(std::current_exception(), QStringLiteral("绑定手机"));
    }
    // Gone or hidden: no toast, and the form stays as it is. A page that still exists gets its
    // flag lowered, or the check at the top would refuse later attempts.
    if (!profileShown(self)) {
        if (self)
            _bindingPhone = false;
        co_return;
    }
    if (failure) {
        showTopToast(this, *failure);
    } else {
        // Only a success empties the codes and folds the form; after a failure the input stays for
        // another try. The number stays in its field either way.
        _smsCode->setText(QString());
        _oldSmsCode->setText(QString());
        _phoneFormOpen = false;
        showTopToast(this, QStringLiteral("手机绑定成功"));
    }
    _bindingPhone = false;
    redraw();
}

// Follows bindPhone() without an old code. Its separate flag lets a phone and an e-mail binding
// run side by side.
QCoro::Task<> ProfilePage::bindEmail()
{
    if (_bindingEmail)
        co_return;
    QPointer<ProfilePage> self(this);
    const QString email = _email->text();
    const QString code = _emailCode->text();
    UserProfileApi &profileApi = *_profileApi;
    AuthController &auth = _auth;
    _bindingEmail = true;
    redraw();
    std::optional<QString> failure;
    try {
        auto binding = profileApi.bindEmail(email, code);
        co_await binding;
        auto refreshing = auth.refreshUser();
        co_await refreshing;
    } catch (...) {
        failure = friendlyNetworkRequired(std::current_exception(), QStringLiteral("绑定邮箱"));
    }
    if (!profileShown(self)) {
        if (self)
            _bindingEmail = false;
        co_return;
    }
    if (failure) {
        showTopToast(this, *failure);
    } else {
        // The used code goes, the address stays in its field.
        _emailCode->setText(QString());
        _emailFormOpen = false;
        showTopToast(this, QStringLiteral("邮箱绑定成功"));
    }
    _bindingEmail = false;
    redraw();
}

// The new password and its confirmation are not compared here; both are handed to
// updatePassword(), and whatever it throws becomes the toast.
QCoro::Task<> ProfilePage::resetPassword()
{
    if (_changingPassword)
        co_return;
    QPointer<ProfilePage> self(this);
    AuthController &auth = _auth;
    const QString newPassword = _newPassword->text();
    const QString oldPassword = _oldPassword->text();
    const QString confirmation = _confirmPassword->text();
    _changingPassword = true;
    redraw();
    std::optional<QString> failure;
    try {
        // New, old, confirmation: three strings of one type, so a swapped order would still
        // compile.
        auto changing = auth.updatePassword(newPassword, oldPassword, confirmation);
        co_await changing;
    } catch (...) {
        failure = friendlyNetworkRequired(std::current_exception(), QStringLiteral("修改密码"));
    }
    if (!profileShown(self)) {
        if (self)
            _changingPassword = false;
        co_return;
    }
    if (failure) {
        showTopToast(this, *failure);
    } else {
        // Had the user folded the form while the request ran, the flag would be false and the
        // toggle would open it again; setting it first makes the toggle fold in both cases.
        _passwordFormOpen = true; // folded below, which also empties the fields
        togglePasswordForm();
        showTopToast(this, QStringLiteral("密码已修改"));
    }
    _changingPassword = false;
    redraw();
}
