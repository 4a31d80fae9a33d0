/*
 * Builds the workspace once in the constructor and then swaps parts of it as state changes. A
 * change of section, whether from the sidebar, the footer or a screen's callback, goes through
 * selectNav(), which sets _current and has showScreen() replace the widget in the body. Session
 * and sign-in changes go to refresh(), which brings the company chip, the footer's account and the
 * offline strip in line. _current must be set before showScreen() runs, since the screen, the
 * title and both selection marks are derived from it.
 */
#include "ui/shell/shell_page.h"

#include "auth/auth_controller.h"
#include "config/app_config.h"
#include "session/app_session.h"
#include "session/ui_mode_controller.h"
#include "theme/theme_controller.h"
#include "theme/window_chrome.h"
#include "ui/shell/mac_shell_scaffold.h"
#include "ui/shell/offline_strip.h"
#include "ui/shell/shell_sections.h"
#include "ui/shell/sidebar_profile_footer.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/delayed_tool_tip.h"
#include "widgets/mac_icon_button.h"
#include "widgets/top_toast.h"
#include "widgets/window_theme_channel_lookup.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

ShellPage::ShellPage(QWidget *parent)
    : QWidget(parent), _session(services().get<AppSession>()), _auth(services().get<AuthController>()),
      _theme(services().get<ThemeController>()), _uiMode(services().find<UiModeController>()),
      _current(shell_sections::kWorkbench)
{
    setObjectName(QStringLiteral("shellPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _scaffold = new MacShellScaffold(services().get<AppConfig>().appName, shell_sections::navItems(), this);
    column->addWidget(_scaffold);

    _themeButton = new MacIconButton(MacIcon::moon, 14, QString(), nullptr);
    _themeButton->setObjectName(QStringLiteral("shellThemeButton"));
    _themeButton->setTint(MacIconButton::Tint::tertiary);
    DelayedToolTip::install(_themeButton, kThemeToolTipDelayMs);
    connect(_themeButton, &QAbstractButton::clicked, this, &ShellPage::toggleTheme);
    _scaffold->setSidebarAction(_themeButton);

    _bodyColumn = new QWidget;
    _bodyColumn->setObjectName(QStringLiteral("shellBody"));
    _bodyLayout = new QVBoxLayout(_bodyColumn);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    _bodyLayout->setSpacing(0);
    _scaffold->setBody(_bodyColumn);

    // A new footer gets its selection and account here, because showScreen() and refresh() update
    // only the footer that exists when they run.
    _scaffold->setFooterBuilder([this](bool collapsed) -> QWidget * {
        auto *footer = new SidebarProfileFooter;
        footer->setCollapsed(collapsed);
        footer->setSelected(_current == shell_sections::kProfile);
        footer->setAccount(_auth.user(), _auth.offline());
        connect(footer, &QAbstractButton::clicked, this, [this] { selectNav(shell_sections::kProfile); });
        return footer;
    });
    connect(_scaffold, &MacShellScaffold::navSelected, this, &ShellPage::selectNav);
    connect(_scaffold, &MacShellScaffold::zoomRequested, this, &ShellPage::toggleZoom);

    connect(&_session, &AppSession::changed, this, &ShellPage::refresh);
    connect(&_auth, &AuthController::changed, this, &ShellPage::refresh);
    connect(&_theme, &ThemeController::changed, this, &ShellPage::refreshThemeButton);
    if (_uiMode)
        connect(_uiMode, &UiModeController::changed, this, &ShellPage::consumePendingNav);
    // Once the first frame is up, a navigation request left waiting is taken (and dropped).
    QTimer::singleShot(0, this, &ShellPage::consumePendingNav);

    // The first screen is built directly: _current already holds the workbench key, so selectNav()
    // with that key would return without creating anything.
    showScreen();
    refresh();
    refreshThemeButton();
}

ShellPage::~ShellPage()
{
    // The screen goes first, while the shell is whole: it may still tell the session something
    // (an import releasing the navigation lock) that the shell answers.
    delete _screen;
}

QLabel *ShellPage::companyChip() const
{
    // No field holds the chip. The scaffold's actions slot is the one record of it, and an empty
    // slot gives null, which refresh() takes as the sign to create a label.
    return qobject_cast<QLabel *>(_scaffold->actions());
}

void ShellPage::selectNav(const QString &key)
{
    // The lock is checked first, so while it holds even a click on the section already shown
    // brings up the reason.
    if (_session.navigationLocked()) {
        showTopToast(this, _session.navigationLockReason());
        return;
    }
    // Mapped before the comparison, so "services" chosen while the profile is open counts as the
    // same section and keeps its screen.
    const QString target = key == QLatin1String("services") ? shell_sections::kProfile : key;
    if (target == _current)
        return;
    _current = target;
    showScreen();
}

void ShellPage::showScreen()
{
    if (_screen) {
        _bodyLayout->removeWidget(_screen);
        _screen->hide();
        // Deletion waits for the event loop because the old screen may itself have asked for the
        // change through its callback. Deleting it here would destroy an object whose code is
        // still running.
        _screen->deleteLater();
    }
    // A screen may keep the callback, so it holds a guarded pointer: a call that comes after the
    // shell is gone does nothing.
    QPointer<ShellPage> self(this);
    _screen = shell_sections::createScreen(_current, [self](const QString &key) {
        if (self)
            self->selectNav(key);
    });
    // The stretch of 1 gives the screen the height that the offline strip, inserted at index 0,
    // does not use.
    _bodyLayout->addWidget(_screen, 1);
    _scaffold->setSelectedKey(_current);
    _scaffold->setTitle(shell_sections::titleFor(_current));
    if (auto *footer = qobject_cast<SidebarProfileFooter *>(_scaffold->footer()))
        footer->setSelected(_current == shell_sections::kProfile);
}

void ShellPage::refresh()
{
    // The company chip: name · period while a company is open.
    const auto &company = _session.currentCompany();
    if (company) {
        auto *chip = companyChip();
        if (!chip) {
            chip = new QLabel;
            chip->setObjectName(QStringLiteral("companyChip"));
            chip->setTextFormat(Qt::PlainText);
            chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // centred in the title bar
            _scaffold->setActions(chip);
        }
        chip->setText(company->companyName + QStringLiteral(" · ") + _session.period());
    } else if (_scaffold->actions()) {
        _scaffold->setActions(nullptr);
    }

    if (auto *footer = qobject_cast<SidebarProfileFooter *>(_scaffold->footer()))
        footer->setAccount(_auth.user(), _auth.offline());

    // Both conditions are needed: being offline without a signed-in user shows no strip. The
    // branches below act only when the strip's presence differs from this flag, so repeated
    // refreshes neither stack strips nor rebuild the one shown.
    const bool showStrip = _auth.signedIn() && _auth.offline();
    if (showStrip && !_offlineStrip) {
        _offlineStrip = new OfflineStrip(_bodyColumn);
        connect(_offlineStrip, &QAbstractButton::clicked, this, &ShellPage::goOnline);
        _bodyLayout->insertWidget(0, _offlineStrip);
    } else if (!showStrip && _offlineStrip) {
        _bodyLayout->removeWidget(_offlineStrip);
        _offlineStrip->hide();
        // A click on the strip calls tryGoOnline(). If the auth controller signals a change during
        // that call, this code runs while the strip is still handling its click, so the deletion
        // is deferred.
        _offlineStrip->deleteLater();
        _offlineStrip = nullptr;
    }
}

void ShellPage::refreshThemeButton()
{
    // The button shows the mode it would switch to, not the current one: a sun in dark mode and a
    // moon in light. It has no text, so the tip doubles as its accessible name.
    const bool dark = AppTheme::inEffect().isDark();
    _themeButton->setIcon(dark ? MacIcon::sun : MacIcon::moon);
    const QString tip = dark ? QStringLiteral("切换到白天模式") : QStringLiteral("切换到夜间模式");
    _themeButton->setToolTip(tip);
    _themeButton->setAccessibleName(tip);
}

void ShellPage::changeEvent(QEvent *event)
{
    // The look in effect changed (also when "system" followed the desktop).
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        refreshThemeButton();
    QWidget::changeEvent(event);
}

void ShellPage::consumePendingNav()
{
    // The controller is optional: it came from find(), and the QPointer turns null if it is
    // destroyed.
    if (_uiMode)
        _uiMode->takePendingNav();
}

void ShellPage::toggleTheme()
{
    // Passes the brightness now in effect, so the switch starts from what the user sees even when
    // the look follows the desktop.
    _theme.toggleLightDark(AppTheme::inEffect().brightness);
}

void ShellPage::goOnline()
{
    _auth.tryGoOnline();
}

void ShellPage::toggleZoom()
{
    WindowChrome::toggleZoom(windowThemeChannel());
}
