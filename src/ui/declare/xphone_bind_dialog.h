#pragma once

#include "models/declare_xphone_status.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class DeclareApi;
class MacButton;
class QLabel;
class QVBoxLayout;
class WaitClock;

// "绑定办税小号": fetches the company's tax-bureau message number (allocating one when it has
// none), asks the server to have the bureau send its message, counts the resend cool-down down
// once a second and re-reads the number's status every 3 seconds while it is open. Both timers run
// on the given clock. A poll is skipped while the previous one is still waiting for its answer.
class XphoneBindDialog : public QWidget {
    Q_OBJECT
public:
    using StatusChanged = std::function<void(const DeclareXphoneStatus &)>;
    static constexpr int kFallbackCooldownSec = 120;

    XphoneBindDialog(QString taxId, DeclareApi &api, WaitClock &clock, std::optional<DeclareXphoneStatus> start,
                     StatusChanged changed, QWidget *parent = nullptr);

    QCoro::Task<> bootstrap();
    QCoro::Task<> send();

    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorText() const { return _error; }
    const DeclareXphoneStatus &status() const { return _status; }
    qint64 remainingSeconds() const { return _remaining; }
    // "发送中…", "发送" or "发送（Ns）".
    QString sendCaption() const;
    // The buttons as drawn now; the send button is none while an error is shown, "重试" otherwise.
    MacButton *sendButton() const { return _send; }
    MacButton *retryButton() const { return _retry; }
    MacButton *closeButton() const { return _close; }
    QString messageText() const;

Q_SIGNALS:
    void closeRequested();

private:
    void armCooldown();
    void startPoll();
    QCoro::Task<> countDown(quint64 run);
    QCoro::Task<> pollEvery(quint64 run);
    QCoro::Task<> pollOnce();
    void redraw();

    QString _taxId;
    DeclareApi &_api;
    WaitClock &_clock;
    StatusChanged _changed;

    bool _loading = true;
    bool _sending = false;
    bool _pollOut = false;
    std::optional<QString> _error;
    DeclareXphoneStatus _status;
    qint64 _remaining = 0;
    quint64 _cooldownRun = 0;
    quint64 _pollRun = 0;

    QVBoxLayout *_column;
    QWidget *_body = nullptr;
    MacButton *_send = nullptr;
    MacButton *_retry = nullptr;
    MacButton *_close = nullptr;
    QLabel *_message = nullptr;
};

// Shows the dialog over the context's window; a click beside it does not close it, only "关闭".
QCoro::Task<> showXphoneBindDialog(QWidget *context, QString taxId, DeclareApi &api, WaitClock &clock,
                                   std::optional<DeclareXphoneStatus> start, XphoneBindDialog::StatusChanged changed);
