#pragma once

#include "session/startup_gate.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class AuthController;
class QStackedLayout;

// The home screen of the main window: shows what the start-up gate decides. The spinner and the
// page of a failed ledger switch are its own; the login, binding and workspace pages come from
// factories that the screens register. A page is made when its screen comes up and thrown away
// when another screen replaces it, so a new sign-in starts on a fresh page.
class BootstrapGateView : public QWidget {
    Q_OBJECT
public:
    using Screen = StartupGate::Screen;
    using PageFactory = std::function<QWidget *(QWidget *parent)>;
    using UpdatePrompt = std::function<void(QWidget *context)>;

    BootstrapGateView(StartupGate &gate, AuthController &auth, QWidget *parent = nullptr);

    void setPageFactory(Screen screen, PageFactory factory);
    // What runs when the gate asks for the update prompt; nothing happens without one.
    void setUpdatePrompt(UpdatePrompt prompt) { _updatePrompt = std::move(prompt); }

    Screen shownScreen() const { return _shown; }
    QWidget *currentPage() const { return _page; }

private:
    void showScreen(Screen screen);
    QWidget *makePage(Screen screen);
    QWidget *makeSpinnerPage();
    QWidget *makeBindFailedPage();

    StartupGate &_gate;
    AuthController &_auth;
    QStackedLayout *_stack;
    std::map<Screen, PageFactory> _factories;
    UpdatePrompt _updatePrompt;
    Screen _shown = Screen::spinner;
    QPointer<QWidget> _page;
};
