/*
 * Builds a card with a phone section above an e-mail section and hands each its texts and two
 * request functions. The sections send the codes and bind by themselves; this page pushes state
 * down to them. The auth controller's changed signal runs refresh, which passes on whether each
 * contact is bound, its value and the offline flag. The constructor creates the notice and both
 * sections before its own first refresh, because refresh uses all three.
 */
#include "ui/auth/bind_required_page.h"

#include "api/api_client.h"
#include "api/auth_api.h"
#include "api/user_profile_api.h"
#include "auth/auth_controller.h"
#include "ui/auth/centred_card_frame.h"
#include "ui/auth/contact_bind_section.h"
#include "util/service_registry.h"
#include "util/wait_clock.h"
#include "widgets/drop_shadow.h"
#include "widgets/mac_button.h"
#include "widgets/plain_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The clients are shared with the requests in flight, so a request outlives the screen it came from.
QCoro::Task<> sendSmsWith(std::shared_ptr<AuthApi> api, QString phone)
{
    // The client and the text are taken by value, so both live in the coroutine frame until the
    // reply is in. A reference parameter could dangle once the closure that made the call is gone.
    co_await api->sendSms(phone);
}

QCoro::Task<> sendEmailWith(std::shared_ptr<AuthApi> api, QString email)
{
    co_await api->sendEmail(email);
}

QCoro::Task<> bindPhoneWith(std::shared_ptr<UserProfileApi> api, QString phone, QString code)
{
    co_await api->bindPhone(phone, code);
}

QCoro::Task<> bindEmailWith(std::shared_ptr<UserProfileApi> api, QString email, QString code)
{
    co_await api->bindEmail(email, code);
}

QLabel *centredLabel(const QString &text, const char *objectName, QWidget *parent)
{
    QLabel *label = wrappedLabel(text, objectName, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Uses the system clock; the other constructor takes the clock that drives both code countdowns.
BindRequiredPage::BindRequiredPage(QWidget *parent) : BindRequiredPage(WaitClock::system(), parent) {}

BindRequiredPage::BindRequiredPage(WaitClock &clock, QWidget *parent)
    : QWidget(parent), _auth(services().get<AuthController>()),
      _profileApi(std::make_shared<UserProfileApi>(services().get<ApiClient>())),
      _authApi(std::make_shared<AuthApi>(services().get<ApiClient>()))
{
    setObjectName(QStringLiteral("bindRequiredPage"));
    // A QWidget subclass paints no style sheet background of its own unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("bindCard"));
    card->setProperty("macCard", true);
    card->setMaximumWidth(kCardMaxWidth);
    setDropShadow(card, 40, 8, 22);
    _card = card;
    auto *content = new QVBoxLayout(card);
    content->setContentsMargins(36, 32, 36, 28);
    // With zero spacing the gaps are exactly the addSpacing values between the items.
    content->setSpacing(0);

    content->addWidget(centredLabel(QStringLiteral("完善账号信息"), "bindTitle", card));
    content->addSpacing(8);
    content->addWidget(
        centredLabel(QStringLiteral("须同时绑定手机号与邮箱后才能使用软件，此步骤无法跳过。"), "bindNotice", card));
    _offlineNotice = centredLabel(QStringLiteral("当前离线，请联网后再完成绑定。"), "bindOfflineNotice", card);
    content->addSpacing(6);
    content->addWidget(_offlineNotice);
    content->addSpacing(22);

    // Local copies, because a lambda that named the members would capture this. The closures own
    // the clients instead and do not depend on the page.
    auto authApi = _authApi;
    auto profileApi = _profileApi;
    // The nine texts are matched to the fields of ContactKind by position. Two swapped strings
    // would still compile and show up in the wrong place, so keep the order of the struct.
    _phone = new ContactBindSection(
        ContactKind{QStringLiteral("手机"), QStringLiteral("手机号"), QStringLiteral("11 位手机号"),
                    QStringLiteral("短信验证码"), QStringLiteral("确认绑定手机"), QStringLiteral("请输入手机号"),
                    QStringLiteral("发送短信"), QStringLiteral("绑定手机"), QStringLiteral("手机绑定成功"),
                    [authApi](QString phone) { return sendSmsWith(authApi, phone); },
                    [profileApi](QString phone, QString code) { return bindPhoneWith(profileApi, phone, code); }},
        _auth, clock, card);
    _phone->setObjectName(QStringLiteral("phoneSection"));
    content->addWidget(_phone);
    content->addSpacing(22);
    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    content->addWidget(divider);
    content->addSpacing(22);
    _email = new ContactBindSection(
        ContactKind{QStringLiteral("邮箱"), QStringLiteral("邮箱"), QStringLiteral("name@example.com"),
                    QStringLiteral("邮箱验证码"), QStringLiteral("确认绑定邮箱"), QStringLiteral("请输入邮箱"),
                    QStringLiteral("发送邮件"), QStringLiteral("绑定邮箱"), QStringLiteral("邮箱绑定成功"),
                    [authApi](QString email) { return sendEmailWith(authApi, email); },
                    [profileApi](QString email, QString code) { return bindEmailWith(profileApi, email, code); }},
        _auth, clock, card);
    _email->setObjectName(QStringLiteral("emailSection"));
    content->addWidget(_email);
    content->addSpacing(26);

    _logout = new MacButton(QStringLiteral("退出登录"), MacButtonStyle::secondary, card);
    _logout->setExpand(true);
    _logout->setFixedButtonHeight(43);
    // The closure holds the controller and not the page, so the handler touches nothing of this
    // screen even if signing out removes it.
    AuthController &auth = _auth;
    _logout->setOnPressed([&auth] { auth.logout(); });
    content->addWidget(_logout);

    layOutCentredCard(this, card, QStringLiteral("bindScroll"));

    // The fields start with what the user record already has.
    if (const auto &user = _auth.user()) {
        // An empty value is skipped, which leaves the field with its hint.
        if (!user->phone.isEmpty())
            _phone->setContact(user->phone);
        if (!user->email.isEmpty())
            _email->setContact(user->email);
    }
    // With this as the context object, the connection ends when the page is destroyed.
    connect(&_auth, &AuthController::changed, this, &BindRequiredPage::refresh);
    // The signal reports later changes, so the first state has to be fetched by hand.
    refresh();
}

BindRequiredPage::~BindRequiredPage() = default;

void BindRequiredPage::refresh()
{
    const auto &user = _auth.user();
    const bool offline = _auth.offline();
    _offlineNotice->setVisible(offline);
    // Without a user the contact counts as unbound with an empty value, so its form is shown.
    _phone->setState(user && user->hasPhoneBound(), user ? user->phone : QString(), offline);
    _email->setState(user && user->hasEmailBound(), user ? user->email : QString(), offline);
}

