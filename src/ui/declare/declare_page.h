#pragma once

#include "models/company_item.h"
#include "models/declare_partner_item.h"
#include "models/declare_report_file.h"
#include "models/declare_status.h"
#include "models/declare_xphone_status.h"
#include "models/iit_employee_row.h"
#include "ui/declare/declare_iit_bodies.h"
#include "widgets/screen_loads.h"

#include <QCoroTask>
#include <QMap>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

struct DeclareViewState;
class AppSession;
class AuthController;
class DeclareApi;
class DeclareSection;
class LocalLedger;
class QScrollArea;
class QVBoxLayout;
class WaitClock;
class XphoneStatusBar;

// "智能申报": the enterprise-tax and income-tax declarations of the session's company and period.
// The server files them at the tax bureau; the screen prepares what a declaration needs (the legal
// person and partners, optional statement files, the payroll roster), starts the server's task and
// waits for its end. Loads after its first frame and again whenever the company's tax id or the
// period changes; only the latest-started load shows its result.
class DeclarePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnWidth = 960;
    static constexpr int kMargin = 20;

    explicit DeclarePage(QWidget *parent = nullptr);
    ~DeclarePage() override;

    QCoro::Task<> load();

    // Declaration runs and the data they need.
    QCoro::Task<> runDeclare(CompanyItem company, QString goal, QString label);
    QCoro::Task<> pickReport(CompanyItem company, QString reportType);
    QCoro::Task<> clearReport(CompanyItem company, QString reportType);
    QCoro::Task<> syncEmployeesFromPayroll(CompanyItem company);
    QCoro::Task<> persistEmployeesDraft(CompanyItem company);
    QCoro::Task<> removeRosterRow(IitEmployeeRow row);
    void submitPayroll();
    void submitZeroIit();

    // The legal person and the partners.
    QCoro::Task<> openPeopleDialog(CompanyItem company, QString initialRole = QStringLiteral("legal"),
                                   std::optional<DeclarePartnerItem> editingPartner = std::nullopt);
    QCoro::Task<> persistLegalLocal(CompanyItem company, LegalPersonFields fields);
    QCoro::Task<> clearLegalLocal(CompanyItem company);
    // Local store first, then the server unless offline; the toast says which of the two held.
    QCoro::Task<> saveLocalThenServer(QString subject, std::function<QCoro::Task<>()> store,
                                      std::function<QCoro::Task<>()> send);
    QCoro::Task<> saveLegalPerson(CompanyItem company);
    QCoro::Task<> persistPartnersLocal(CompanyItem company, std::vector<DeclarePartnerItem> partners);
    QCoro::Task<> savePartners(CompanyItem company);
    QCoro::Task<> deletePartner(DeclarePartnerItem partner);
    QCoro::Task<> loadZeroPersonArchive(CompanyItem company);

    // The tax-bureau phone dialog; re-reads the number once it is closed.
    QCoro::Task<> openBindXphoneDialog(CompanyItem company);

    bool isLoading() const { return _loading || _loads.isScheduled(); }
    bool isBusy() const { return _busy; }
    bool isOffline() const;
    bool isTwoColumn() const { return _twoColumn; }
    const QMap<QString, DeclareReportFile> &reportFiles() const { return _reportFiles; }
    const std::vector<IitEmployeeRow> &roster() const { return _roster; }
    const std::vector<DeclarePartnerItem> &partners() const { return _partners; }
    const LegalPersonFields &legalFields() const { return _legal; }
    const std::optional<DeclareXphoneStatus> &phoneStatus() const { return _phone; }

    // What is drawn now; rebuilt at every redraw.
    QWidget *content() const { return _content; }
    DeclareSection *taxSection() const { return _taxSection; }
    DeclareSection *iitSection() const { return _iitSection; }
    XphoneStatusBar *phoneBar() const { return _phoneBar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void reloadIfChanged();
    void scheduleLoad();
    void redraw();
    void buildSections(QVBoxLayout *page, const CompanyItem &company);
    DeclareSection *buildTaxSection(const CompanyItem &company, const DeclareViewState &view);
    DeclareSection *buildIitSection(const CompanyItem &company, const DeclareViewState &view);
    QWidget *buildZeroIitColumn(const CompanyItem &company, const DeclareViewState &view);
    QWidget *withOfflineNotice(DeclareSection *section, bool offline);
    static bool offlineWith(const AuthController &auth);
    // The company as the local books hold it (passwords from the secure store); none when absent.
    static QCoro::Task<std::optional<CompanyItem>> storedCompany(LocalLedger &ledger, QString taxId);
    bool wideEnough() const;
    void setBusy(bool busy);

    AppSession &_session;
    AuthController &_auth;
    LocalLedger &_ledger;
    DeclareApi &_declareApi;
    WaitClock &_clock;

    bool _loading = true;
    ScreenLoads _loads;
    bool _busy = false;
    bool _loadScheduledOnce = false;
    QString _loadedTaxId;
    QString _loadedPeriod;
    QMap<QString, DeclareReportFile> _reportFiles;
    std::vector<IitEmployeeRow> _roster;
    std::vector<DeclarePartnerItem> _partners;
    LegalPersonFields _legal;
    std::optional<DeclareXphoneStatus> _phone;
    std::optional<IitDeclarationStatus> _iitStatus;
    std::optional<DeclarePeriodStatus> _periodStatus;

    bool _twoColumn = false;
    QVBoxLayout *_pageColumn;
    QWidget *_content = nullptr;
    DeclareSection *_taxSection = nullptr;
    DeclareSection *_iitSection = nullptr;
    XphoneStatusBar *_phoneBar = nullptr;
    std::vector<QScrollArea *> _scrolls;
};
