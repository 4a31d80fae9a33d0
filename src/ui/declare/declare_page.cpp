/*
 * Draws the declaration screen from the page's own fields and fills those fields from the local
 * books and the server. A session or account signal redraws at once, then starts a load if the tax
 * id or period is new. `load` gathers results in locals and hands them to the fields near its end,
 * and `redraw` throws the whole widget tree away and builds another from those fields. State that
 * must outlive a redraw therefore belongs in a field, not in a widget. While a run is busy, the
 * rebuild leaves the callbacks that start declarations empty.
 */
#include "ui/declare/declare_page.h"

#include "api/declare_api.h"
#include "auth/auth_controller.h"
#include "local/local_ledger.h"
#include "models/roster_placeholder.h"
#include "session/app_session.h"
#include "ui/declare/declare_section.h"
#include "ui/declare/declare_view_state.h"
#include "ui/declare/xphone_status_bar.h"
#include "util/error_wording.h"
#include "util/service_registry.h"
#include "util/wait_clock.h"
#include "widgets/circular_spinner.h"
#include "widgets/mac_button.h"
#include "widgets/plain_label.h"
#include "widgets/screen_shown.h"
#include "widgets/status_chip.h"
#include "widgets/top_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// `inner` may be created without a parent, because `setWidget` hands it to the scroll area. It
// follows the viewport's width, and with the horizontal bar off nothing wider than the viewport
// can be scrolled to.
QScrollArea *declareScroll(QWidget *inner, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("declareScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inner->setObjectName(QStringLiteral("declareScrollBody"));
    scroll->setWidget(inner);
    return scroll;
}

} // namespace

// The session, account, ledger and API must be registered before the page is made, since they are
// held as references. The wait clock is optional and falls back to the system one.
DeclarePage::DeclarePage(QWidget *parent)
    : QWidget(parent), _session(services().get<AppSession>()), _auth(services().get<AuthController>()),
      _ledger(services().get<LocalLedger>()), _declareApi(services().get<DeclareApi>()),
      _clock(services().find<WaitClock>() ? *services().find<WaitClock>() : WaitClock::system())
{
    setObjectName(QStringLiteral("declarePage"));
    _pageColumn = new QVBoxLayout(this);
    _pageColumn->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    _pageColumn->setSpacing(0);
    _twoColumn = wideEnough();

    // The redraw comes first, so a changed account state shows without waiting for a load. A
    // signal that leaves both the tax id and the period alone costs only this redraw.
    const auto changed = [this] {
        redraw();
        reloadIfChanged();
    };
    connect(&_session, &AppSession::changed, this, changed);
    connect(&_auth, &AuthController::changed, this, changed);
    redraw();
    reloadIfChanged();
}

DeclarePage::~DeclarePage() = default;

bool DeclarePage::isOffline() const
{
    return offlineWith(_auth);
}

// Static, so that a coroutine whose page is gone can still ask. Being signed out counts as
// offline.
bool DeclarePage::offlineWith(const AuthController &auth)
{
    return !auth.signedIn() || auth.offline();
}

// `taxId` is taken by value so it lives in the coroutine's frame across the wait; the ledger is
// only referenced and must outlive the task.
QCoro::Task<std::optional<CompanyItem>> DeclarePage::storedCompany(LocalLedger &ledger, QString taxId)
{
    auto finding = ledger.getLocalCompany(std::move(taxId));
    const std::optional<QVariantMap> row = co_await finding;
    co_return row ? std::optional<CompanyItem>(CompanyItem::fromLocalRow(*row)) : std::nullopt;
}

bool DeclarePage::wideEnough() const
{
    // With a margin of 20 on each side and a threshold of 960, a page 1000 wide gets two columns
    // and one 999 wide gets one.
    return width() - 2 * kMargin >= kTwoColumnWidth;
}

void DeclarePage::reloadIfChanged()
{
    const QString taxId = _session.currentTaxId().value_or(QString());
    const QString period = _session.period();
    // The flag makes the first call load even when the tax id and period are both empty and so
    // equal the initial values.
    if (_loadScheduledOnce && taxId == _loadedTaxId && period == _loadedPeriod)
        return;
    // Recorded before the load runs, so further signals for the same choice, including those
    // raised during the load, don't schedule another.
    _loadScheduledOnce = true;
    _loadedTaxId = taxId;
    _loadedPeriod = period;
    scheduleLoad();
}

void DeclarePage::scheduleLoad()
{
    _loads.schedule(this, [this] { load(); });
}

void DeclarePage::setBusy(bool busy)
{
    // Callbacks are fixed when the widgets are built, so the flag takes effect only through the
    // redraw.
    _busy = busy;
    redraw();
}

QCoro::Task<> DeclarePage::load()
{
    // The ticket is taken before the first wait. A later `begin` makes it stale, and a stale load
    // leaves without touching the screen.
    const quint64 ticket = _loads.begin();
    const std::optional<CompanyItem> company = _session.currentCompany();
    // With no company there is nothing to wait for: the held lists and statuses are dropped and
    // the redraw shows the prompt to choose one.
    if (!company) {
        _loading = false;
        _reportFiles.clear();
        _roster.clear();
        _partners.clear();
        _phone.reset();
        _iitStatus.reset();
        _periodStatus.reset();
        redraw();
        co_return;
    }
    _loading = true;
    redraw();

    // The page can be destroyed during any wait below. The services are reached through these
    // locals, and members may be used again only after `screenStillShown(self)` has passed.
    QPointer<DeclarePage> self(this);
    LocalLedger &ledger = _ledger;
    DeclareApi &api = _declareApi;
    AuthController &auth = _auth;
    AppSession &session = _session;
    const QString taxId = company->taxId;
    const QString period = _session.period();
    QMap<QString, DeclareReportFile> files;
    std::vector<IitEmployeeRow> roster;
    std::vector<DeclarePartnerItem> partners;
    try {
        auto finding = storedCompany(ledger, taxId);
        const std::optional<CompanyItem> stored = co_await finding;
        if (!screenStillShown(self) || !_loads.isLatest(ticket))
            co_return;
        // The books win over the session when the zero flag or legal ID number differs, because
        // the zero flag decides which sections are built. The tax id is already recorded, so a
        // change signal from here doesn't start a second load.
        if (stored && (stored->isZero != company->isZero || stored->legalIdNo != company->legalIdNo))
            session.selectCompany(*stored);
        // Set ahead of the other results, but the spinner covers it until the final redraw. Text
        // typed and not saved is replaced here.
        _legal = LegalPersonFields::of(stored.value_or(*company));

        auto reportsReading = ledger.listDeclareReports(period, taxId);
        // Keyed by report type, so if two rows share a type the later one stays.
        for (const DeclareReportFile &file : co_await reportsReading)
            files.insert(file.reportType, file);
        auto rosterReading = ledger.listIitEmployees(period, taxId);
        roster = co_await rosterReading;
        for (IitEmployeeRow &row : roster)
            row.zzhm = RosterPlaceholder::knownIdNumber(row.zzhm);
        auto partnersReading = ledger.listDeclarePartners(taxId);
        partners = co_await partnersReading;
    } catch (...) {
        // A stale load fails silently, since the newer one now owns the spinner and the messages.
        if (!screenStillShown(self) || !_loads.isLatest(ticket))
            co_return;
        _loading = false;
        redraw();
        showTopToast(this, errorDisplayText(std::current_exception()));
        co_return;
    }

    std::optional<DeclareXphoneStatus> phone;
    std::optional<IitDeclarationStatus> iitStatus;
    std::optional<DeclarePeriodStatus> periodStatus;
    // The page may be gone by now: the account is asked directly.
    if (!offlineWith(auth)) {
        // A failed phone lookup is swallowed: the number stays unknown and the rest of the page
        // still loads.
        try {
            auto fetching = api.getXphone(taxId);
            phone = co_await fetching;
        } catch (...) {
        }
        auto resolving = api.resolveDeclareStatus(period, taxId);
        const ResolvedDeclareStatus resolved = co_await resolving;
        iitStatus = resolved.iit;
        periodStatus = resolved.period;
    }
    // Checked again after the server waits. There is no suspension from here to the redraw, so the
    // fields change together and come from a single load.
    if (!screenStillShown(self) || !_loads.isLatest(ticket))
        co_return;
    _reportFiles = std::move(files);
    _roster = std::move(roster);
    _partners = std::move(partners);
    // When offline these three are still empty, which clears whatever an earlier online load had
    // left.
    _phone = phone;
    _iitStatus = iitStatus;
    _periodStatus = periodStatus;
    _loading = false;
    redraw();
}

void DeclarePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing redraws only when the threshold is crossed, as each redraw rebuilds the entire
    // content.
    if (wideEnough() != _twoColumn)
        redraw();
}

void DeclarePage::redraw()
{
    // Scroll positions survive the rebuild, so a run started low in a section leaves it in view.
    std::vector<int> offsets;
    // Read before the list is cleared, while the old scroll areas still exist.
    for (QScrollArea *scroll : _scrolls)
        offsets.push_back(scroll->verticalScrollBar()->value());
    _scrolls.clear();
    // Cleared before the rebuild so the accessors can't return widgets about to be deleted. They
    // stay null while the prompt or the spinner is shown.
    _taxSection = nullptr;
    _iitSection = nullptr;
    _phoneBar = nullptr;
    // The old content may hold the button whose press is running this redraw.
    if (_content) {
        // Deletion waits for the event loop, so the old content is hidden now to keep it from
        // sharing the page with the new one.
        _content->hide();
        _content->deleteLater();
    }
    _twoColumn = wideEnough();
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("declareContent"));
    QVBoxLayout *column = declareColumn(_content, 0);
    const std::optional<CompanyItem> company = _session.currentCompany();
    // Tested before `_loading`, which starts out true: without a company the prompt shows, not a
    // spinner.
    if (!company) {
        column->addWidget(plainLabel(QStringLiteral("请先在企业管理选择企业"), "declareNoCompany", _content), 1, Qt::AlignCenter);
    } else if (_loading) {
        column->addWidget(new CircularSpinner(32, 2.5, _content), 1, Qt::AlignCenter);
    } else {
        buildSections(column, *company);
    }
    _pageColumn->addWidget(_content);
    // A child created after its parent became visible isn't shown along with it.
    _content->show();
    // Offsets are matched by position. Going from two columns to one keeps only the tax column's
    // offset; going from one to two gives the single offset to the tax column. The spinner has no
    // scroll areas, so after a load the sections start at the top.
    for (std::size_t i = 0; i < _scrolls.size() && i < offsets.size(); ++i) {
        if (offsets[i] <= 0)
            continue;
        QPointer<QScrollArea> scroll(_scrolls[i]);
        // The new scroll bar has no range until the layout has run, and a value set now would be
        // clamped to it. Another redraw may delete the area before the timer fires, hence the
        // guarded pointer.
        QTimer::singleShot(0, this, [scroll, offset = offsets[i]] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(offset);
        });
    }
}

void DeclarePage::buildSections(QVBoxLayout *page, const CompanyItem &company)
{
    const DeclareViewState view =
        DeclareViewState::of(company, _session.period(), isOffline(), _periodStatus, _iitStatus);
    XphoneStatusBarInputs bar;
    bar.status = _phone;
    // Opening the phone dialog needs only a connection; initialising also waits for a running task
    // to finish.
    bar.actionsAllowed = !view.offline;
    bar.initialisationAllowed = !view.offline && !_busy;
    // The company is captured by value because the reference ends with this drawing. The called
    // coroutines take their arguments by value too, so they carry on after a redraw has deleted
    // the button and its callback.
    bar.open = [this, company] { openBindXphoneDialog(company); };
    bar.initialise = [this, company] { runDeclare(company, QStringLiteral("setup"), QStringLiteral("申报通道初始化")); };
    _phoneBar = new XphoneStatusBar(bar, _content);

    _taxSection = buildTaxSection(company, view);
    _iitSection = buildIitSection(company, view);
    // The notice wraps the section from outside; `_taxSection` and `_iitSection` keep pointing at
    // the sections themselves.
    QWidget *tax = withOfflineNotice(_taxSection, view.offline);
    QWidget *iit = withOfflineNotice(_iitSection, view.offline);
    // Here the phone bar stays fixed above two columns that scroll separately. The narrow layout
    // below puts it inside the one scroll area with both sections.
    if (_twoColumn) {
        page->addWidget(_phoneBar);
        page->addSpacing(12);
        auto *row = new QHBoxLayout;
        row->setSpacing(14);
        for (QWidget *section : {tax, iit}) {
            auto *inner = new QWidget;
            QVBoxLayout *innerColumn = declareColumn(inner, 0);
            innerColumn->addWidget(section);
            innerColumn->addStretch(1);
            QScrollArea *scroll = declareScroll(inner, _content);
            _scrolls.push_back(scroll);
            row->addWidget(scroll, 1);
        }
        page->addLayout(row, 1);
        return;
    }
    auto *inner = new QWidget;
    QVBoxLayout *innerColumn = declareColumn(inner, 0);
    innerColumn->addWidget(_phoneBar);
    innerColumn->addSpacing(12);
    innerColumn->addWidget(tax);
    innerColumn->addSpacing(14);
    innerColumn->addWidget(iit);
    innerColumn->addStretch(1);
    QScrollArea *scroll = declareScroll(inner, _content);
    _scrolls.push_back(scroll);
    page->addWidget(scroll, 1);
}

QWidget *DeclarePage::withOfflineNotice(DeclareSection *section, bool offline)
{
    if (!offline)
        return section;
    // Only the body is disabled. The notice sits outside it and so keeps its normal look.
    section->body()->setEnabled(false);
    auto *holder = new QWidget;
    QVBoxLayout *column = declareColumn(holder, 6);
    column->addWidget(wrappedLabel(QStringLiteral("需登录并联网后才能申报"), "declareOfflineNotice", holder));
    column->addWidget(section);
    return holder;
}

DeclareSection *DeclarePage::buildTaxSection(const CompanyItem &company, const DeclareViewState &view)
{
    std::vector<StatusChip *> chips = {
        new StatusChip(company.packageLabel(), StatusChipTone::neutral, view.zero),
        new StatusChip(DeclareViewState::taxpayerChipLabel(company), StatusChipTone::neutral, false),
        new StatusChip(view.taxChipLabel(), view.taxChipTone(), false),
    };
    const QString period = _session.period();
    // Outside the filing month the body gets a reason and no declare action. While merely busy it
    // gets neither, so the two cases can be told apart.
    const std::optional<QString> blocked = view.filingMonth ? std::nullopt : std::optional<QString>(view.periodHint);
    DeclareBodyAction declare;
    if (!_busy && view.filingMonth) {
        const QString goal = view.zero ? QStringLiteral("tax_zero") : QStringLiteral("tax_flow");
        const QString label = view.zero ? QStringLiteral("企税零申报") : QStringLiteral("企税正常申报");
        declare = [this, company, goal, label] { runDeclare(company, goal, label); };
    }
    QWidget *body = nullptr;
    if (view.zero) {
        body = new ZeroTaxBody({company, period, declare, blocked});
    } else {
        NormalTaxBodyInputs inputs{company, period, _reportFiles, {}, {}, declare, blocked};
        if (view.filingMonth) {
            inputs.upload = [this, company](const QString &type) { pickReport(company, type); };
            inputs.clear = [this, company](const QString &type) { clearReport(company, type); };
        } else {
            // Upload stays connected outside the filing month so that a press explains why nothing
            // is picked; clearing does nothing then.
            inputs.upload = [this, hint = view.periodHint](const QString &) { showTopToast(this, hint); };
            inputs.clear = [](const QString &) {};
        }
        body = new NormalTaxBody(inputs);
    }
    return new DeclareSection(QStringLiteral("企税申报"), view.taxSubtitle(), std::move(chips), body);
}

DeclareSection *DeclarePage::buildIitSection(const CompanyItem &company, const DeclareViewState &view)
{
    std::vector<StatusChip *> chips = {
        new StatusChip(view.iitLabel, view.iitDeclared ? StatusChipTone::positive : StatusChipTone::neutral,
                       !view.iitDeclared && view.iitStatusPresent),
        new StatusChip(view.zero ? QStringLiteral("法人零申报") : QStringLiteral("全员申报"), StatusChipTone::neutral, false),
    };
    QWidget *body = nullptr;
    if (view.zero) {
        body = buildZeroIitColumn(company, view);
    } else {
        NormalIitBodyInputs inputs{_session.period(), _roster, {}, {}, {}, view.iitActionLabel};
        // Left empty while busy. Unlike the tax section, the filing month plays no part here.
        if (!_busy) {
            inputs.sync = [this, company] { syncEmployeesFromPayroll(company); };
            inputs.remove = [this](const IitEmployeeRow &row) { removeRosterRow(row); };
            inputs.declare = [this] { submitPayroll(); };
        }
        body = new NormalIitBody(inputs);
    }
    return new DeclareSection(QStringLiteral("个税申报"), view.iitSubtitle(), std::move(chips), body);
}

QWidget *DeclarePage::buildZeroIitColumn(const CompanyItem &company, const DeclareViewState &view)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("zeroIitColumn"));
    QVBoxLayout *column = declareColumn(holder, 0);
    const bool idle = !_busy;
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *add = new MacButton(QStringLiteral("添加人员"), MacButtonStyle::surface, holder);
    auto *archive = new MacButton(QStringLiteral("加载零申报人员"), MacButtonStyle::secondary, holder);
    if (idle) {
        add->setOnPressed([this, company] { openPeopleDialog(company); });
        archive->setOnPressed([this, company] { loadZeroPersonArchive(company); });
    }
    buttons->addWidget(add);
    buttons->addWidget(archive);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addSpacing(12);

    // Each keystroke goes to `_legal` without a redraw, which would replace the field being typed
    // in. A later redraw refills the fields from `_legal`, so unsaved text survives it. This
    // callback is set even while busy.
    ZeroIitBodyInputs inputs{_legal, [this](const LegalPersonFields &fields) { _legal = fields; }, {}, {}, {},
                             view.iitActionLabel};
    if (idle) {
        inputs.save = [this, company] { saveLegalPerson(company); };
        inputs.clear = [this, company] { clearLegalLocal(company); };
        inputs.declare = [this] { submitZeroIit(); };
    }
    column->addWidget(new ZeroIitBody(inputs, holder));
    // Partners appear only for a partnership, and only in the zero column.
    if (view.partnership) {
        column->addSpacing(16);
        // Adding, editing and removing work on the local list; `sync` is the one that also sends
        // it to the server.
        PartnersBodyInputs partners{_partners, {}, {}, {}, {}};
        if (idle) {
            partners.add = [this, company] { openPeopleDialog(company, QStringLiteral("partner")); };
            partners.edit = [this, company](const DeclarePartnerItem &partner) {
                openPeopleDialog(company, QStringLiteral("partner"), partner);
            };
            partners.remove = [this](const DeclarePartnerItem &partner) { deletePartner(partner); };
            partners.sync = [this, company] { savePartners(company); };
        }
        column->addWidget(new PartnersBody(partners, holder));
    }
    return holder;
}
