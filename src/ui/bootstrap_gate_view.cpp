/*
 * Turns the signals of the start-up gate into the one page that fills the view. showScreen gets a
 * page from makePage, puts it on the stack and drops the former one; toasts and the update prompt
 * leave the page as it is. The spinner page made in the constructor matches the initial value of
 * _shown.
 */
#include "ui/bootstrap_gate_view.h"

#include "auth/auth_controller.h"
#include "util/error_wording.h"
#include "widgets/app_theme.h"
#include "widgets/circular_spinner.h"
#include "widgets/mac_button.h"
#include "widgets/top_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

BootstrapGateView::BootstrapGateView(StartupGate &gate, AuthController &auth, QWidget *parent)
    : QWidget(parent), _gate(gate), _auth(auth), _stack(new QStackedLayout(this))
{
    _stack->setContentsMargins(0, 0, 0, 0);
    _page = makeSpinnerPage();
    _stack->addWidget(_page);

    // Screens are learned only through this signal, so the view has to be connected before the
    // gate leaves the spinner.
    connect(&_gate, &StartupGate::screenChanged, this, &BootstrapGateView::showScreen);
    connect(&_gate, &StartupGate::toast, this, [this](const QString &text) { showTopToast(this, text); });
    connect(&_gate, &StartupGate::updatePromptRequested, this, [this] {
        if (_updatePrompt)
            _updatePrompt(this);
    });
}

void BootstrapGateView::setPageFactory(Screen screen, PageFactory factory)
{
    // Registering a screen again replaces its factory, but a page already on show stays until
    // another screen replaces it.
    _factories[screen] = std::move(factory);
}

void BootstrapGateView::showScreen(Screen screen)
{
    // The same screen keeps its page (and what the user typed into it).
    if (screen == _shown && _page)
        return;
    QWidget *next = makePage(screen);
    _stack->addWidget(next);
    _stack->setCurrentWidget(next);
    if (_page) {
        _stack->removeWidget(_page);
        // Deletion waits for the event loop, because the screen change may have been started by a
        // button on this very page, such as 重试.
        _page->deleteLater();
    }
    _page = next;
    _shown = screen;
}

// The two built-in screens are answered first, so a factory registered for them is not used. A
// screen without a factory gets an empty widget, so showScreen still has a page to show.
QWidget *BootstrapGateView::makePage(Screen screen)
{
    if (screen == Screen::spinner)
        return makeSpinnerPage();
    if (screen == Screen::bindFailed)
        return makeBindFailedPage();
    const auto factory = _factories.find(screen);
    if (factory != _factories.end() && factory->second)
        return factory->second(this);
    return new QWidget(this);
}

QWidget *BootstrapGateView::makeSpinnerPage()
{
    auto *page = new QWidget(this);
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, MacColors::of(this).windowBackground);
    page->setPalette(palette);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new CircularSpinner(36, 2, page), 0, Qt::AlignCenter);
    return page;
}

QWidget *BootstrapGateView::makeBindFailedPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *message = new QLabel(_gate.bindError().value_or(QString()), page);
    message->setObjectName(QStringLiteral("bindErrorText"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    layout->addWidget(message);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *retry = new MacButton(QStringLiteral("重试"), MacButtonStyle::primary, page);
    auto *logout = new MacButton(QStringLiteral("退出登录"), MacButtonStyle::secondary, page);
    buttons->addWidget(retry);
    buttons->addWidget(logout);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    retry->setOnPressed([this] { _gate.retryBind(); });
    logout->setOnPressed([this] {
        QPointer<BootstrapGateView> self(this);
        // The lambda captures nothing and takes its pointers as parameters. Parameters are copied
        // into the coroutine frame, while captures would be gone with the temporary lambda after
        // the first suspension.
        [](AuthController *auth, QPointer<BootstrapGateView> view) -> QCoro::Task<> {
            try {
                co_await auth->logout();
            } catch (const std::exception &error) {
                // The view may have been destroyed while the logout ran.
                if (view)
                    showTopToast(view, errorDisplayText(error));
            }
        }(&_auth, self);
    });
    return page;
}
