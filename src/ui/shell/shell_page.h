#pragma once

#include <QPointer>
#include <QWidget>

class AppSession;
class AuthController;
class MacIconButton;
class MacShellScaffold;
class OfflineStrip;
class QLabel;
class QVBoxLayout;
class ThemeController;
class UiModeController;

// The workspace: the sidebar of sections with the profile footer, the title bar with the company
// chip and the theme button, the offline strip, and the screen of the chosen section. The shell
// owns the choice of section and refuses to leave one while the session is locked.
class ShellPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThemeToolTipDelayMs = 400;

    explicit ShellPage(QWidget *parent = nullptr);
    ~ShellPage() override;

    // The one way to change section: refused with the lock's reason while the session is locked;
    // "services" opens the profile; choosing the shown section again keeps its screen.
    void selectNav(const QString &key);
    QString current() const { return _current; }
    QWidget *currentScreen() const { return _screen; }

    MacShellScaffold *scaffold() const { return _scaffold; }
    MacIconButton *themeButton() const { return _themeButton; }
    // Null while there is nothing to show.
    OfflineStrip *offlineStrip() const { return _offlineStrip; }
    QLabel *companyChip() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void refreshThemeButton();
    void showScreen();
    void consumePendingNav();
    void toggleTheme();
    void goOnline();
    void toggleZoom();

    AppSession &_session;
    AuthController &_auth;
    ThemeController &_theme;
    QPointer<UiModeController> _uiMode;
    QString _current;
    MacShellScaffold *_scaffold;
    MacIconButton *_themeButton;
    QWidget *_bodyColumn;
    QVBoxLayout *_bodyLayout;
    OfflineStrip *_offlineStrip = nullptr;
    QWidget *_screen = nullptr;
};
