#pragma once

#include "auth/remembered_account_store.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AuthApi;
class AuthController;
class CodeCountdown;
class MacButton;
class MacCheckBox;
class MacTextField;
class QAbstractButton;
class QLabel;
class QScrollArea;
class WaitClock;
class LoginTabChip;

// The screen for whoever is not signed in: one card for signing in, registering and recovering a
// password, each by e-mail or by phone. It checks the input, asks for verification codes, hands
// the account work to the AuthController and reports every outcome in the top toast. It never
// navigates: a sign-in changes the controller, and the start-up gate moves on.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    enum class Mode { login, recover, registration };
    static constexpr int kEmailTab = RememberedAccount::kEmailTab;
    static constexpr int kPhoneTab = RememberedAccount::kPhoneTab;
    static constexpr int kCardMaxWidth = 440;

    explicit LoginPage(WaitClock &clock, QWidget *parent = nullptr);
    explicit LoginPage(QWidget *parent = nullptr);
    ~LoginPage() override;

    Mode mode() const { return _mode; }
    int tab() const { return _tab; }
    bool remember() const { return _remember; }
    int countdown() const;

    // What the user sees and touches, for the screen's own tests.
    MacTextField *emailField() const { return _email; }
    MacTextField *phoneField() const { return _phone; }
    MacTextField *passwordField() const { return _password; }
    MacTextField *confirmField() const { return _confirm; }
    MacTextField *emailCodeField() const { return _emailCode; }
    MacTextField *smsCodeField() const { return _smsCode; }
    MacButton *codeButton() const { return _codeButton; }
    MacButton *mainButton() const { return _mainButton; }
    MacCheckBox *rememberBox() const { return _rememberBox; }
    QAbstractButton *tabChip(int tab) const;
    // The footer link with this text, or nullptr when it is not shown.
    QAbstractButton *footerLink(const QString &text) const;
    QLabel *subtitleLabel() const { return _subtitle; }
    QLabel *footnoteLabel() const { return _footnote; }
    QLabel *codeCaption() const { return _codeCaption; }
    QWidget *card() const { return _card; }
    QWidget *serviceCard() const { return _serviceCard; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildCard();
    void refresh();
    void placeServiceCard();
    void applyCardMinimumHeight();

    bool needPassword() const;
    bool needConfirmPassword() const;
    bool needCode() const;

    void loadRemembered();
    void enterMode(Mode mode, std::optional<int> tab = std::nullopt);
    void switchTab(int tab);
    void clearSensitive();
    QCoro::Task<> sendCode();
    QCoro::Task<> submit();
    QCoro::Task<> submitLogin();
    QCoro::Task<> submitRegister();
    QCoro::Task<> submitRecover();
    void toast(const QString &message);
    // The failure's text: an ApiException's own message, anything else in friendly words.
    void toastFailure(std::exception_ptr error);

    AuthController &_auth;
    AuthApi &_authApi;
    RememberedAccountStore _rememberedStore;
    CodeCountdown *_countdown;

    Mode _mode = Mode::login;
    int _tab = kEmailTab;
    bool _remember = false;
    bool _sending = false;

    QScrollArea *_scroll = nullptr;
    QWidget *_card = nullptr;
    QWidget *_serviceCard = nullptr;
    QLabel *_subtitle = nullptr;
    LoginTabChip *_emailChip = nullptr;
    LoginTabChip *_phoneChip = nullptr;
    MacTextField *_email = nullptr;
    MacTextField *_phone = nullptr;
    QLabel *_codeCaption = nullptr;
    QWidget *_codeRow = nullptr;
    MacTextField *_emailCode = nullptr;
    MacTextField *_smsCode = nullptr;
    MacButton *_codeButton = nullptr;
    MacTextField *_password = nullptr;
    MacTextField *_confirm = nullptr;
    MacCheckBox *_rememberBox = nullptr;
    MacButton *_mainButton = nullptr;
    QWidget *_loginLinks = nullptr;
    QWidget *_backLink = nullptr;
    QLabel *_footnote = nullptr;
};
