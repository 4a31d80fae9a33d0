/*
 * Declares the account page: request coroutines, fold toggles, texts derived from the signed-in
 * user, and accessors to input fields and buttons. Its state is the flags below plus the
 * controller's user, and redraw() turns both into what is on screen. The widgets are plain
 * pointers owned by their Qt parents, while the two API objects belong to the page.
 */
#pragma once

#include <QCoroTask>
#include <QWidget>

#include <memory>

// Declarations are enough for the pointers, references and unique_ptr members here, as long as the
// destructor is defined where AuthApi and UserProfileApi are complete.
class AuthApi;
class AuthController;
class MacButton;
class MacTextField;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class StatusChip;
class UserProfileApi;

// "个人中心": the signed-in account with its nickname, the phone and e-mail bindings with their
// forms, the password change and the sign-out. Each request has its own flag and button; the three
// forms fold and unfold on their own.
class ProfilePage : public QWidget {
    Q_OBJECT
public:
    explicit ProfilePage(QWidget *parent = nullptr);
    ~ProfilePage() override;

    // These catch their own request failures and show them as a toast, so a caller awaiting the
    // task doesn't learn the outcome from it.
    QCoro::Task<> reload();
    QCoro::Task<> sendSms();
    QCoro::Task<> bindPhone();
    QCoro::Task<> sendEmailCode();
    QCoro::Task<> bindEmail();
    QCoro::Task<> resetPassword();

    void togglePhoneForm();
    void toggleEmailForm();
    void togglePasswordForm();

    // Reports the flag, not visibility: an unfolded form on a hidden page still counts as open.
    bool phoneFormOpen() const { return _phoneFormOpen; }
    bool emailFormOpen() const { return _emailFormOpen; }
    bool passwordFormOpen() const { return _passwordFormOpen; }

    // Computed from the controller's user at each call, so they don't depend on a redraw().
    QString nicknameText() const;
    QString phoneValueText() const;
    QString emailValueText() const;
    QString phoneBadgeText() const;
    QString emailBadgeText() const;

    MacTextField *phoneField() const { return _phone; }
    MacTextField *smsCodeField() const { return _smsCode; }
    MacTextField *oldSmsCodeField() const { return _oldSmsCode; }
    MacTextField *emailField() const { return _email; }
    MacTextField *emailCodeField() const { return _emailCode; }
    MacTextField *oldPasswordField() const { return _oldPassword; }
    MacTextField *newPasswordField() const { return _newPassword; }
    MacTextField *confirmPasswordField() const { return _confirmPassword; }
    MacButton *phoneToggle() const { return _phoneToggle; }
    MacButton *emailToggle() const { return _emailToggle; }
    MacButton *passwordToggle() const { return _passwordToggle; }
    MacButton *sendSmsButton() const { return _sendSms; }
    MacButton *bindPhoneButton() const { return _bindPhone; }
    MacButton *sendEmailButton() const { return _sendEmail; }
    MacButton *bindEmailButton() const { return _bindEmail; }
    MacButton *changePasswordButton() const { return _changePassword; }
    MacButton *logoutButton() const { return _logout; }

private:
    QWidget *buildPhoneForm();
    QWidget *buildEmailForm();
    QWidget *buildPasswordForm();
    QHBoxLayout *bindRow(const QString &caption, QLabel *&value, StatusChip *&badge, MacButton *&button);
    void redraw();

    // Not owned. It has to outlive the page and also its running coroutines, which may use it
    // after the page is gone.
    AuthController &_auth;
    std::unique_ptr<UserProfileApi> _profileApi;
    std::unique_ptr<AuthApi> _authApi;

    bool _phoneFormOpen = false;
    bool _emailFormOpen = false;
    bool _passwordFormOpen = false;
    // One flag per request, raised before its await and lowered after it, so different requests
    // may overlap while a button can't start its own twice.
    bool _sendingSms = false;
    bool _sendingEmailCode = false;
    bool _bindingPhone = false;
    bool _bindingEmail = false;
    bool _changingPassword = false;

    // No initial values from here on: the constructor and its builders must set these before the
    // first redraw().
    QLabel *_nickname;
    QLabel *_phoneValue;
    StatusChip *_phoneBadge;
    MacButton *_phoneToggle;
    QWidget *_phoneForm;
    MacTextField *_phone;
    MacTextField *_smsCode;
    MacTextField *_oldSmsCode;
    MacButton *_sendSms;
    MacButton *_bindPhone;
    QLabel *_emailValue;
    StatusChip *_emailBadge;
    MacButton *_emailToggle;
    QWidget *_emailForm;
    MacTextField *_email;
    MacTextField *_emailCode;
    MacButton *_sendEmail;
    MacButton *_bindEmail;
    MacButton *_passwordToggle;
    QWidget *_passwordForm;
    MacTextField *_oldPassword;
    MacTextField *_newPassword;
    MacTextField *_confirmPassword;
    MacButton *_changePassword;
    MacButton *_logout;
};
