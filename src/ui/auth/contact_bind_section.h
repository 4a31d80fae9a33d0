#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class AuthController;
class BindStatusRow;
class CodeCountdown;
class MacButton;
class MacTextField;
class QLabel;
class WaitClock;

// What sets the phone section of the binding screen apart from the e-mail section.
struct ContactKind {
    QString statusLabel;   // "手机"
    QString fieldLabel;    // "手机号"
    QString fieldHint;     // "11 位手机号"
    QString codeCaption;   // "短信验证码"
    QString bindCaption;   // "确认绑定手机"
    QString missingPrompt; // "请输入手机号"
    QString sendAction;    // "发送短信"
    QString bindAction;    // "绑定手机"
    QString boundMessage;  // "手机绑定成功"
    std::function<QCoro::Task<>(QString contact)> sendCode;
    std::function<QCoro::Task<>(QString contact, QString code)> bind;
};

// One contact of the binding screen: its status, and until it is bound the field, the code row
// with its countdown and the binding button. After a binding the user is fetched again, which
// turns the section into its "已绑定：" line.
class ContactBindSection : public QWidget {
    Q_OBJECT
public:
    ContactBindSection(ContactKind kind, AuthController &auth, WaitClock &clock, QWidget *parent = nullptr);

    // The user's state as the controller now has it.
    void setState(bool bound, const QString &boundValue, bool offline);
    void setContact(const QString &value);

    BindStatusRow *statusRow() const { return _status; }
    QLabel *boundLine() const { return _boundLine; }
    MacTextField *contactField() const { return _contact; }
    MacTextField *codeField() const { return _code; }
    MacButton *codeButton() const { return _codeButton; }
    MacButton *bindButton() const { return _bindButton; }
    int countdown() const;

private:
    void refresh();
    QCoro::Task<> sendCode();
    QCoro::Task<> bind();

    ContactKind _kind;
    AuthController &_auth;
    CodeCountdown *_countdown;
    bool _bound = false;
    bool _offline = false;
    bool _sending = false;
    bool _binding = false;

    BindStatusRow *_status;
    QLabel *_boundLine;
    QWidget *_form;
    MacTextField *_contact;
    MacTextField *_code;
    MacButton *_codeButton;
    MacButton *_bindButton;
};
