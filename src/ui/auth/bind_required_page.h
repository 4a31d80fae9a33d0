#pragma once

#include <QWidget>

#include <memory>

class AuthApi;
class AuthController;
class ContactBindSection;
class MacButton;
class QLabel;
class QScrollArea;
class UserProfileApi;
class WaitClock;

// The screen of a signed-in user who lacks a bound phone or e-mail: both must be bound, each by a
// code the server sends, before the workspace opens. Its only other way out is signing out. It
// never navigates: once the refreshed user has both contacts, the start-up gate moves on.
class BindRequiredPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardMaxWidth = 480;

    explicit BindRequiredPage(WaitClock &clock, QWidget *parent = nullptr);
    explicit BindRequiredPage(QWidget *parent = nullptr);
    ~BindRequiredPage() override;

    ContactBindSection *phoneSection() const { return _phone; }
    ContactBindSection *emailSection() const { return _email; }
    QLabel *offlineNotice() const { return _offlineNotice; }
    MacButton *logoutButton() const { return _logout; }
    QWidget *card() const { return _card; }

private:
    void refresh();

    AuthController &_auth;
    std::shared_ptr<UserProfileApi> _profileApi;
    std::shared_ptr<AuthApi> _authApi;
    QWidget *_card;
    QLabel *_offlineNotice;
    ContactBindSection *_phone;
    ContactBindSection *_email;
    MacButton *_logout;
};
