#pragma once

#include "config/app_config.h"
#include "util/preferences.h"
#include "util/secure_store.h"

#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

class AgentDialogHost;
class AgentJobApi;
class AgentPromptApi;
class ApiClient;
class AppSession;
class AuthApi;
class AuthController;
class BootstrapGateView;
class CompanyApi;
class DeclareApi;
class DesktopBridgeService;
class DesktopSyncApi;
class FormWheelGuard;
class LocalFileDialogs;
class LocalDataActivity;
class LocalLedger;
class MobileRelayApi;
class NavigatorKey;
class PostingApi;
class PrintOutput;
class QTranslator;
class QWidget;
class SubjectApi;
class SubjectSyncService;
class SystemAppearance;
class ThemeApplier;
class ThemeController;
class TokenStore;
class UiModeController;
class VoucherPrintSettings;
class WindowThemeChannel;

// Where the program keeps what outlives a run; tests pass stores in memory and a temporary folder.
struct OrvaneAppStores {
    std::unique_ptr<SecureStore> secureStore;
    std::unique_ptr<Preferences> preferences;
    QString ledgerDirectory; // empty: the application data folder
    WindowThemeChannel *windowChannel = nullptr;

    static OrvaneAppStores system(WindowThemeChannel *windowChannel);
};

// The root of the application: makes every long-lived service once, in a fixed order, provides
// them by type to the screens, and builds the home screen (the start-up gate). Lives as long as
// the process; going away stops the desktop bridge.
class OrvaneApp {
public:
    OrvaneApp(AppConfig config, OrvaneAppStores stores);
    ~OrvaneApp();
    OrvaneApp(const OrvaneApp &) = delete;
    OrvaneApp &operator=(const OrvaneApp &) = delete;

    const AppConfig &config() const { return _config; }

    // Provides the services to the screens, applies the theme and the toolkit's texts for the
    // locale, and returns the start-up gate's view (already started) under parent.
    BootstrapGateView *build(QWidget *parent);

    AuthController &auth() { return *_auth; }
    AppSession &session() { return *_session; }
    LocalLedger &ledger() { return *_ledger; }
    DesktopBridgeService &desktopBridge() { return *_desktopBridge; }
    ThemeController &theme() { return *_theme; }
    NavigatorKey &navigatorKey() { return *_navKey; }
    const QLocale &uiLocale() const { return _uiLocale; }

    // The device's locale, or none when the platform gives only the neutral "C" locale.
    static std::optional<QLocale> deviceLocale();

private:
    void _createServices();
    void _registerServices();
    void _resolveAppVersion();
    void _installToolkitTranslations();

    AppConfig _config;
    OrvaneAppStores _stores;
    QLocale _uiLocale;

    std::unique_ptr<TokenStore> _tokenStore;
    std::unique_ptr<ApiClient> _api;
    std::unique_ptr<AuthApi> _authApi;
    std::unique_ptr<CompanyApi> _companyApi;
    std::unique_ptr<PostingApi> _postingApi;
    std::unique_ptr<SubjectApi> _subjectApi;
    std::unique_ptr<DeclareApi> _declareApi;
    std::unique_ptr<AgentJobApi> _agentJobApi;
    std::unique_ptr<AgentPromptApi> _agentPromptApi;
    std::unique_ptr<MobileRelayApi> _relayApi;
    std::unique_ptr<LocalLedger> _ledger;
    std::unique_ptr<AuthController> _auth;
    std::unique_ptr<AppSession> _session;
    std::unique_ptr<SubjectSyncService> _subjectSync;
    std::unique_ptr<ThemeController> _theme;
    std::unique_ptr<VoucherPrintSettings> _voucherPrintSettings;
    std::unique_ptr<LocalFileDialogs> _fileDialogs;
    std::unique_ptr<PrintOutput> _printOutput;
    std::unique_ptr<UiModeController> _uiMode;
    std::unique_ptr<LocalDataActivity> _localDataActivity;
    std::unique_ptr<NavigatorKey> _navKey;
    std::unique_ptr<DesktopSyncApi> _desktopSyncApi;
    // Before the bridge, which holds it, so that it outlives the bridge.
    std::unique_ptr<AgentDialogHost> _agentDialogs;
    std::unique_ptr<DesktopBridgeService> _desktopBridge;

    std::unique_ptr<SystemAppearance> _systemAppearance;
    std::unique_ptr<ThemeApplier> _themeApplier;
    std::unique_ptr<FormWheelGuard> _formWheelGuard;
    std::unique_ptr<QTranslator> _toolkitTranslator;
    std::optional<QLocale> _previousDefaultLocale;
};
