/*
 * Runs the number dialog as several coroutines that share one set of fields and redraw the body
 * after a change. The constructor starts bootstrap(), which loads or allocates the number and then
 * starts the cool-down and the poll; send() and the poll later update the same status and
 * remaining seconds. The widget may be deleted while a coroutine is suspended, so they hold a
 * QPointer to it and check that before touching members again. The two timer loops also carry a
 * run number, and starting a new run ends the old one when it next wakes.
 */
#include "ui/declare/xphone_bind_dialog.h"

#include "api/declare_api.h"
#include "util/error_wording.h"
#include "util/wait_clock.h"
#include "widgets/circular_spinner.h"
#include "widgets/mac_button.h"
#include "widgets/modal_sheet.h"
#include "widgets/plain_label.h"
#include "widgets/screen_shown.h"
#include "widgets/top_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kXphoneDialogWidth = 420;

} // namespace

// The api and the clock are kept as references and used by the coroutines, so both must outlive
// the dialog.
XphoneBindDialog::XphoneBindDialog(QString taxId, DeclareApi &api, WaitClock &clock,
                                   std::optional<DeclareXphoneStatus> start, StatusChanged changed, QWidget *parent)
    : QWidget(parent), _taxId(std::move(taxId)), _api(api), _clock(clock), _changed(std::move(changed))
{
    setObjectName(QStringLiteral("xphoneBindDialog"));
    setFixedWidth(kXphoneDialogWidth);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(12);
    _column->addWidget(plainLabel(QStringLiteral("绑定办税小号"), "dialogTitle", this));
    // The known status only bridges the wait: the spinner still shows, but a start with 45 seconds
    // left already captions the button "发送（45s）".
    if (start) {
        _status = *start;
        _remaining = start->sendCooldownSec;
    }
    redraw();
    bootstrap();
}

QString XphoneBindDialog::sendCaption() const
{
    // A request under way takes precedence over the countdown.
    if (_sending)
        return QStringLiteral("发送中…");
    if (_remaining < 1)
        return QStringLiteral("发送");
    return QStringLiteral("发送（") + QString::number(_remaining) + QStringLiteral("s）");
}

QString XphoneBindDialog::messageText() const
{
    // There is no message label while the spinner or an error is shown, and the text is then
    // empty.
    return _message ? _message->text() : QString();
}

// Runs at construction and again from "重试". Success replaces the status, tells the listener and
// starts both timers.
QCoro::Task<> XphoneBindDialog::bootstrap()
{
    _loading = true;
    _error.reset();
    redraw();
    QPointer<XphoneBindDialog> self(this);
    // The local reference and copy let the allocation after the first wait go ahead without
    // reading members of a dialog that may be gone by then.
    DeclareApi &api = _api;
    const QString taxId = _taxId;
    DeclareXphoneStatus answer;
    try {
        auto fetching = api.getXphone(taxId);
        answer = co_await fetching;
        // A number counts only if it is flagged as bound and not empty. Otherwise the allocation's
        // answer replaces the first one, and a failure of either request ends in the same handler.
        if (!answer.bound || answer.xphone.isEmpty()) {
            auto allocating = api.allocateXphone(taxId);
            answer = co_await allocating;
        }
    } catch (...) {
        if (!screenStillShown(self))
            co_return;
        // The failure path returns before the timers are started, so after a failed first load
        // nothing is polled until a retry succeeds.
        _loading = false;
        _error = errorDisplayText(std::current_exception());
        redraw();
        co_return;
    }
    if (!screenStillShown(self))
        co_return;
    _status = answer;
    _remaining = answer.sendCooldownSec;
    _loading = false;
    redraw();
    if (_changed)
        _changed(_status);
    armCooldown();
    startPoll();
}

QCoro::Task<> XphoneBindDialog::send()
{
    // Repeats the button's own conditions, because the method is public and can be called without
    // the button.
    if (_sending || _remaining >= 1)
        co_return;
    _sending = true;
    redraw();
    QPointer<XphoneBindDialog> self(this);
    DeclareApi &api = _api;
    try {
        auto sending = api.sendXphone(_taxId);
        const DeclareXphoneStatus answer = co_await sending;
        if (!screenStillShown(self))
            co_return;
        _status = answer;
        // An answer without a cool-down still blocks resending: 0 becomes 120, while 90 stays 90.
        _remaining = answer.sendCooldownSec >= 1 ? answer.sendCooldownSec : kFallbackCooldownSec;
        _sending = false;
        redraw();
        if (_changed)
            _changed(_status);
        armCooldown();
        showTopToast(this, QStringLiteral("已发送，等待税局短信回写到本小号"));
    } catch (...) {
        if (!screenStillShown(self))
            co_return;
        // The remaining seconds are left alone on failure, so sending is possible again at once
        // unless a poll has raised them meanwhile.
        _sending = false;
        redraw();
        showTopToast(this, errorDisplayText(std::current_exception()));
    }
}

void XphoneBindDialog::armCooldown()
{
    // The number goes up even when there is nothing to count, which stops an earlier countdown.
    // Two running side by side would take two seconds off per second.
    const quint64 run = ++_cooldownRun;
    if (_remaining > 0)
        countDown(run);
}

QCoro::Task<> XphoneBindDialog::countDown(quint64 run)
{
    QPointer<XphoneBindDialog> self(this);
    WaitClock &clock = _clock;
    while (true) {
        auto pause = clock.sleep(std::chrono::seconds(1));
        co_await pause;
        // The pointer is tested first, since the run number can be read only from a living dialog.
        if (!self || self->_cooldownRun != run)
            co_return;
        // From 3 the dialog shows 2, then 1, then 0, and the loop ends with the redraw that frees
        // the send button.
        if (self->_remaining > 1) {
            --self->_remaining;
            self->redraw();
            continue;
        }
        self->_remaining = 0;
        self->redraw();
        co_return;
    }
}

void XphoneBindDialog::startPoll()
{
    // The new run number ends an older loop, so repeated bootstraps do not add up to several
    // polls.
    pollEvery(++_pollRun);
}

QCoro::Task<> XphoneBindDialog::pollEvery(quint64 run)
{
    QPointer<XphoneBindDialog> self(this);
    WaitClock &clock = _clock;
    while (true) {
        auto pause = clock.sleep(std::chrono::seconds(3));
        co_await pause;
        if (!self || self->_pollRun != run)
            co_return;
        // These cases skip one turn but keep the loop alive, so polling resumes by itself once the
        // dialog is visible, has a number and has no poll waiting.
        if (!self->isVisible() || self->_status.xphone.isEmpty() || self->_pollOut)
            continue;
        // Not awaited, so a slow answer does not stretch the three-second rhythm.
        self->pollOnce();
    }
}

QCoro::Task<> XphoneBindDialog::pollOnce()
{
    _pollOut = true;
    QPointer<XphoneBindDialog> self(this);
    DeclareApi &api = _api;
    // Stays empty when the request fails. A failed poll is not shown to the user; the next turn
    // simply tries again.
    std::optional<DeclareXphoneStatus> answer;
    try {
        auto fetching = api.getXphone(_taxId);
        answer = co_await fetching;
    } catch (...) {
    }
    if (!self)
        co_return;
    // Must be cleared before the early return below: a poll that ended while the dialog was hidden
    // would otherwise leave it set and block later ones.
    _pollOut = false;
    if (!answer || !isVisible())
        co_return;
    _status = *answer;
    // The server can only lengthen the countdown. With 50 left here and 48 in the answer, 50
    // stays; with 0 here and 60 there, a new countdown starts at 60.
    if (_remaining < answer->sendCooldownSec) {
        _remaining = answer->sendCooldownSec;
        armCooldown();
    }
    redraw();
    if (_changed)
        _changed(_status);
}

void XphoneBindDialog::redraw()
{
    // The old body is hidden at once but deleted later, because a redraw can start inside the
    // press of one of its own buttons, as with "重试" and "发送".
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("xphoneBindBody"));
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The label and button pointers refer into the body just discarded, so they are cleared or
    // replaced at each redraw. Callers should fetch them anew instead of keeping them.
    _message = nullptr;
    if (_loading) {
        column->addWidget(new CircularSpinner(28, 2.5, _body), 0, Qt::AlignCenter);
    } else if (_error) {
        column->addWidget(wrappedLabel(*_error, "declareDanger", _body));
    } else {
        column->addWidget(plainLabel(QStringLiteral("办税小号"), "macFieldLabel", _body));
        QLabel *number = plainLabel(_status.xphone.isEmpty() ? QStringLiteral("—") : _status.xphone, "xphoneNumber", _body);
        number->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(number);
        column->addWidget(plainLabel(QStringLiteral("短信结果"), "macFieldLabel", _body));
        auto *box = new QFrame(_body);
        box->setObjectName(QStringLiteral("xphoneMessageBox"));
        box->setMinimumHeight(72);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 10, 12, 10);
        _message = wrappedLabel(_status.smsContent.isEmpty() ? QStringLiteral("暂无短信，点击发送后等待回写…") : _status.smsContent,
                                _status.smsContent.isEmpty() ? "declareNote" : "declareValue", box);
        _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        boxColumn->addWidget(_message, 0, Qt::AlignTop);
        column->addWidget(box);
        column->addWidget(wrappedLabel(QStringLiteral("发送后 2 分钟内不可重复发送；短信由税局下发至小号后自动回写。"),
                                       "declareNote", _body));
    }
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 6, 0, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    _close = new MacButton(QStringLiteral("关闭"), MacButtonStyle::secondary, _body);
    _close->setOnPressed([this] { Q_EMIT closeRequested(); });
    actions->addWidget(_close);
    _send = nullptr;
    _retry = nullptr;
    if (_error) {
        _retry = new MacButton(QStringLiteral("重试"), MacButtonStyle::primary, _body);
        _retry->setOnPressed([this] { bootstrap(); });
        actions->addWidget(_retry);
    } else {
        _send = new MacButton(sendCaption(), MacButtonStyle::primary, _body);
        // The action is set only when send() would go ahead and there is a number to send to.
        if (!_loading && !_sending && _remaining < 1 && !_status.xphone.isEmpty())
            _send->setOnPressed([this] { send(); });
        actions->addWidget(_send);
    }
    column->addLayout(actions);
    _column->addWidget(_body);
    _body->show();
}

QCoro::Task<> showXphoneBindDialog(QWidget *context, QString taxId, DeclareApi &api, WaitClock &clock,
                                   std::optional<DeclareXphoneStatus> start, XphoneBindDialog::StatusChanged changed)
{
    // Without a context nothing is built and the caller continues at once.
    if (!context)
        co_return;
    auto *dialog = new XphoneBindDialog(std::move(taxId), api, clock, std::move(start), std::move(changed));
    auto *sheet = new ModalSheet(context, dialog, false);
    QPointer<ModalSheet> guard(sheet);
    QObject::connect(dialog, &XphoneBindDialog::closeRequested, sheet, [guard] {
        if (guard)
            guard->dismiss();
    });
    AsyncLatch closed = sheet->whenClosed();
    // The caller resumes only after the sheet has closed.
    co_await closed;
}
