/*
 * Creates the application's long-lived services, publishes them to the screens and tears them down
 * again. The constructor builds the services from the configuration and the stores. `build` then
 * enters them in the shared registry, sets the locale and theme, and returns a view whose start-up
 * gate is already running. Ownership stays in this object's `unique_ptr` members while the
 * registry gets plain pointers, so the screens must be gone before this object is. The gate's
 * signals start and stop the desktop bridge, and the destructor stops it once more before the
 * services go.
 */
#include "ui/orvane_app.h"

#include "api/agent_job_api.h"
#include "api/agent_prompt_api.h"
#include "api/api_client.h"
#include "api/auth_api.h"
#include "api/company_api.h"
#include "api/declare_api.h"
#include "api/desktop_sync_api.h"
#include "api/mobile_relay_api.h"
#include "api/posting_api.h"
#include "api/subject_api.h"
#include "auth/auth_controller.h"
#include "auth/token_store.h"
#include "config/ui_locale.h"
#include "agent/bridge/desktop_bridge_service.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "session/startup_gate.h"
#include "session/subject_sync_service.h"
#include "session/ui_mode_controller.h"
#include "theme/system_appearance.h"
#include "theme/theme_controller.h"
#include "theme/window_theme_channel.h"
#include "ui/agent/window_agent_dialog_host.h"
#include "ui/auth/bind_required_page.h"
#include "ui/auth/login_page.h"
#include "ui/bootstrap_gate_view.h"
#include "ui/settings/local_data_activity.h"
#include "ui/shell/workspace_page.h"
#include "ui/update/desktop_update_prompt.h"
#include "util/navigator_key.h"
#include "util/preferences.h"
#include "util/secure_store.h"
#include "util/service_registry.h"
#include "documents/voucher_print_settings.h"
#include "widgets/form_wheel_guard.h"
#include "widgets/qt_local_file_dialogs.h"
#include "widgets/qt_print_output.h"
#include "widgets/theme_applier.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

// The window channel is borrowed: its owner must keep it alive as long as the application object.
// It may be null, in which case `_registerServices` makes no entry for it.
OrvaneAppStores OrvaneAppStores::system(WindowThemeChannel *windowChannel)
{
    return {SecureStore::createSystem(), Preferences::createSystem(), QString(), windowChannel};
}

// `_config` and `_stores` are declared before the service pointers and filled first, because
// `_createServices` reads both. The UI locale is settled here once, so a system language changed
// during the run has no effect on it.
OrvaneApp::OrvaneApp(AppConfig config, OrvaneAppStores stores)
    : _config(std::move(config)), _stores(std::move(stores)), _uiLocale(resolveUiLocale(deviceLocale()))
{
    _createServices();
    // Writes into the bridge, so it has to follow `_createServices`.
    _resolveAppVersion();
}

// The body runs while the members still exist. They are then destroyed in reverse order of
// declaration, so the bridge goes before the APIs, the ledger and the session it was built on.
// Keep that in mind when moving a member in the header.
OrvaneApp::~OrvaneApp()
{
    // Stopped first, while the objects the bridge works with are still there.
    _desktopBridge->stop();
    // The default locale belongs to the whole process. The saved value is empty if `build` never
    // ran, and then there is nothing to restore.
    if (_previousDefaultLocale)
        QLocale::setDefault(*_previousDefaultLocale);
    // The registry must not hand out services that are gone.
    ServiceRegistry &registry = services();
    registry.remove<AppConfig>();
    registry.remove<ApiClient>();
    registry.remove<AuthApi>();
    registry.remove<CompanyApi>();
    registry.remove<PostingApi>();
    registry.remove<SubjectApi>();
    registry.remove<DeclareApi>();
    registry.remove<AgentJobApi>();
    registry.remove<AgentPromptApi>();
    registry.remove<MobileRelayApi>();
    registry.remove<LocalLedger>();
    registry.remove<SubjectSyncService>();
    registry.remove<DesktopBridgeService>();
    registry.remove<AuthController>();
    registry.remove<AppSession>();
    registry.remove<ThemeController>();
    registry.remove<VoucherPrintSettings>();
    registry.remove<LocalFileDialogs>();
    registry.remove<PrintOutput>();
    registry.remove<UiModeController>();
    registry.remove<Preferences>();
    registry.remove<WindowThemeChannel>();
}

std::optional<QLocale> OrvaneApp::deviceLocale()
{
    const QLocale system = QLocale::system();
    // With no value, `resolveUiLocale` has to choose a language without any hint from the device.
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
        return std::nullopt;
    return system;
}

// Each service is made after those it is built from, since the constructor calls dereference the
// earlier pointers. One such chain is token store, client, `AuthApi`, `AuthController`,
// `SubjectSyncService`. Both stores must be non-null on entry.
void OrvaneApp::_createServices()
{
    Preferences &preferences = *_stores.preferences;

    _tokenStore = std::make_unique<TokenStore>(*_stores.secureStore, preferences);
    _api = std::make_unique<ApiClient>(_config.apiBaseUrl, _tokenStore.get());
    _authApi = std::make_unique<AuthApi>(*_api);
    _companyApi = std::make_unique<CompanyApi>(*_api);
    _postingApi = std::make_unique<PostingApi>(*_api);
    _subjectApi = std::make_unique<SubjectApi>(*_api);
    _declareApi = std::make_unique<DeclareApi>(*_api);
    _agentJobApi = std::make_unique<AgentJobApi>(*_api);
    _agentPromptApi = std::make_unique<AgentPromptApi>();
    _relayApi = std::make_unique<MobileRelayApi>(*_api);
    // Closed until the start-up gate binds it to the signed-in user.
    _ledger = std::make_unique<LocalLedger>(_stores.ledgerDirectory);
    _ledger->setSecureStore(_stores.secureStore.get());
    _auth = std::make_unique<AuthController>(*_authApi, *_tokenStore);
    _session = std::make_unique<AppSession>(preferences);
    _session->load();
    _subjectSync = std::make_unique<SubjectSyncService>(*_subjectApi, *_auth, *_ledger, preferences);
    // Attached by a setter because the session is made, and its saved state loaded, before the
    // sync service exists.
    _session->setSubjectSync(_subjectSync.get());
    _theme = std::make_unique<ThemeController>(preferences, _stores.windowChannel);
    _theme->load();
    _voucherPrintSettings = std::make_unique<VoucherPrintSettings>(preferences);
    _voucherPrintSettings->load();
    _fileDialogs = std::make_unique<QtLocalFileDialogs>();
    _printOutput = std::make_unique<QtPrintOutput>();
    _uiMode = std::make_unique<UiModeController>();
    _uiMode->load();
    _localDataActivity = std::make_unique<LocalDataActivity>();
    _navKey = std::make_unique<NavigatorKey>();
    _desktopSyncApi = std::make_unique<DesktopSyncApi>(*_api);
    // Takes nine of the objects made above, so it has to come after them, the navigator key and
    // the sync API included.
    _desktopBridge = std::make_unique<DesktopBridgeService>(*_agentJobApi, *_companyApi, *_declareApi,
                                                            *_desktopSyncApi, *_ledger, *_navKey, *_postingApi,
                                                            *_relayApi, *_session);
    // The agent steps' dialogs open over the navigator's window, the context the bridge hands on.
    _agentDialogs = std::make_unique<WindowAgentDialogHost>();
    _desktopBridge->setDialogHost(_agentDialogs.get());
}

// Reads the version once, so it must be set on the application before this object is constructed.
void OrvaneApp::_resolveAppVersion()
{
    // The short version the runner gave the application, not the build number.
    _desktopBridge->appVersion = QCoreApplication::applicationVersion();
}

// Entries are keyed by the type named in the angle brackets, and that same type is needed to look
// up or remove one. The token store, the desktop sync API and the navigator key get no entry.
void OrvaneApp::_registerServices()
{
    ServiceRegistry &registry = services();
    registry.provide<AppConfig>(&_config);
    registry.provide<ApiClient>(_api.get());
    registry.provide<AuthApi>(_authApi.get());
    registry.provide<CompanyApi>(_companyApi.get());
    registry.provide<PostingApi>(_postingApi.get());
    registry.provide<SubjectApi>(_subjectApi.get());
    registry.provide<DeclareApi>(_declareApi.get());
    registry.provide<AgentJobApi>(_agentJobApi.get());
    registry.provide<AgentPromptApi>(_agentPromptApi.get());
    registry.provide<MobileRelayApi>(_relayApi.get());
    registry.provide<LocalLedger>(_ledger.get());
    registry.provide<SubjectSyncService>(_subjectSync.get());
    registry.provide<DesktopBridgeService>(_desktopBridge.get());
    registry.provide<AuthController>(_auth.get());
    registry.provide<AppSession>(_session.get());
    registry.provide<ThemeController>(_theme.get());
    registry.provide<VoucherPrintSettings>(_voucherPrintSettings.get());
    // Filed under the base type, not `QtLocalFileDialogs`, so that callers don't depend on the Qt
    // version of it. The print output below is handled the same way.
    registry.provide<LocalFileDialogs>(_fileDialogs.get());
    registry.provide<PrintOutput>(_printOutput.get());
    registry.provide<UiModeController>(_uiMode.get());
    registry.provide<LocalDataActivity>(_localDataActivity.get());
    // The login screen remembers the account in the same preferences; the screens' zoom goes to
    // the runner's window.
    registry.provide<Preferences>(_stores.preferences.get());
    // Without a channel there is no entry, so code looking it up has to cope with its absence.
    if (_stores.windowChannel)
        registry.provide<WindowThemeChannel>(_stores.windowChannel);
}

void OrvaneApp::_installToolkitTranslations()
{
    // Saved on the first call only. A second `build` would otherwise save `_uiLocale` itself, and
    // the destructor would restore the wrong locale.
    if (!_previousDefaultLocale)
        _previousDefaultLocale = QLocale();
    QLocale::setDefault(_uiLocale);
    // Compares the language alone, so any Chinese locale gets the same catalogue whatever its
    // territory. For other languages the toolkit keeps its current texts, and a translator already
    // installed is not loaded again.
    if (_toolkitTranslator || _uiLocale.language() != QLocale::Chinese)
        return;
    auto translator = std::make_unique<QTranslator>();
    // Dialog buttons, date pickers and text menus of the toolkit itself.
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Qt does not take ownership of an installed translator, hence the move into the member.
        // If loading fails the member stays empty and a later call tries again.
        QCoreApplication::installTranslator(translator.get());
        _toolkitTranslator = std::move(translator);
    }
}

BootstrapGateView *OrvaneApp::build(QWidget *parent)
{
    // Must precede the view: pages such as `PostingPage` fetch services from the registry in their
    // constructors.
    _registerServices();
    _installToolkitTranslations();
    // These objects are made once and serve later calls of `build` too, which keeps the event
    // filter from being replaced by a second guard.
    if (!_themeApplier) {
        _systemAppearance = std::make_unique<SystemAppearance>();
        _systemAppearance->watchDesktop();
        _themeApplier = std::make_unique<ThemeApplier>(*_theme, *_systemAppearance);
        _formWheelGuard = std::make_unique<FormWheelGuard>();
        // A filter on the application object sees events before their target widgets do, so one
        // guard covers forms in every window.
        QCoreApplication::instance()->installEventFilter(_formWheelGuard.get());
    }
    // A null parent leaves the navigator's current context as it was.
    if (parent)
        _navKey->setCurrentContext(parent);

    // Has no parent yet because the view needs the gate for its own constructor. `setParent` below
    // then hands it over, and it is deleted with the view.
    auto *gate = new StartupGate(*_ledger, *_auth, *_session, *_subjectSync, *_companyApi);
    // The gate decides when the bridge runs for the signed-in user; the root owns the bridge.
    DesktopBridgeService *bridge = _desktopBridge.get();
    // The gate is also the context object, so the connection ends with it. The lambda holds a
    // plain pointer, which is valid only while this object lives.
    QObject::connect(gate, &StartupGate::bridgeStartRequested, gate, [bridge] { bridge->start(); });
    QObject::connect(gate, &StartupGate::bridgeStopRequested, gate, [bridge] { bridge->stop(); });
    auto *view = new BootstrapGateView(*gate, *_auth, parent);
    gate->setParent(view);
    view->setPageFactory(StartupGate::Screen::login, [](QWidget *parent) { return new LoginPage(parent); });
    view->setPageFactory(StartupGate::Screen::binding, [](QWidget *parent) { return new BindRequiredPage(parent); });
    view->setPageFactory(StartupGate::Screen::workspace, [](QWidget *parent) { return new WorkspacePage(parent); });
    view->setUpdatePrompt([](QWidget *context) { maybePromptDesktopUpdate(context); });
    // Comes last: the gate may ask for a screen or the bridge straight away, and the connections
    // and page factories must be in place by then.
    gate->start();
    return view;
}
