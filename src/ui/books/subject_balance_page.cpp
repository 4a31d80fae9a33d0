#include "ui/books/subject_balance_page.h"

#include "local/local_ledger.h"
#include "session/app_session.h"
#include "session/subject_sync_service.h"
#include "ui/books/books_export.h"
#include "ui/books/books_filters.h"
#include "ui/books/books_search_field.h"
#include "ui/books/books_table_view.h"
#include "ui/books/books_tables.h"
#include "ui/books/subject_level_chips.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "util/report_excel_export.h"
#include "util/service_registry.h"
#include "widgets/circular_spinner.h"
#include "widgets/mac_button.h"
#include "widgets/period_range_bar.h"
#include "widgets/top_toast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

SubjectBalancePage::SubjectBalancePage(QWidget *parent) : QWidget(parent), _session(services().find<AppSession>())
{
    setObjectName(QStringLiteral("subjectBalancePage"));
    buildLayout();
    redraw();
    // The first frame is drawn before the session's period is taken and the first load starts.
    QTimer::singleShot(0, this, &SubjectBalancePage::start);
    if (_session) {
        connect(_session, &AppSession::changed, this, &SubjectBalancePage::onSessionChanged);
        onSessionChanged();
    }
}

void SubjectBalancePage::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    auto *searchField = new BooksSearchField;
    _search = searchField->lineEdit();
    connect(_search, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(_search, &QLineEdit::returnPressed, this, [this] { applyFilter(); });
    _searchButton = new MacButton(QStringLiteral("搜索"), MacButtonStyle::surface);
    _refreshButton = new MacButton(QStringLiteral("刷新"), MacButtonStyle::surface);
    _exportButton = new MacButton(QStringLiteral("导出 Excel"), MacButtonStyle::primary);
    toolbar->addWidget(searchField, 1);
    toolbar->addWidget(_searchButton);
    toolbar->addWidget(_refreshButton);
    toolbar->addWidget(_exportButton);
    column->addLayout(toolbar);

    _levelChips = new SubjectLevelChips;
    connect(_levelChips, &SubjectLevelChips::picked, this, &SubjectBalancePage::setLevel);
    column->addWidget(_levelChips);

    _rangeBar = new PeriodRangeBar;
    connect(_rangeBar, &PeriodRangeBar::changed, this, [this] {
        if (!_importing)
            load();
    });
    column->addWidget(_rangeBar);

    _caption = new QLabel;
    _caption->setObjectName(QStringLiteral("booksHeadline"));
    _caption->setWordWrap(true);
    column->addWidget(_caption);
    _message = new QLabel;
    _message->setObjectName(QStringLiteral("booksMessage"));
    _message->setWordWrap(true);
    column->addWidget(_message);

    auto *card = new QFrame;
    card->setProperty("macCard", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(1, 1, 1, 1);
    _body = new QStackedWidget;
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    _spinner = new CircularSpinner(28, 2);
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _empty = new QLabel;
    _empty->setObjectName(QStringLiteral("booksEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    _table = new BooksTableView;
    _body->addWidget(spinnerPage);
    _body->addWidget(_empty);
    _body->addWidget(_table);
    cardLayout->addWidget(_body);
    column->addWidget(card, 1);
}

void SubjectBalancePage::start()
{
    const QString period = _session ? PeriodUtil::normalize(_session->period()) : QString();
    const QString month = period.isEmpty() ? PeriodUtil::currentMonth() : period;
    _rangeBar->setRange(month, month);
    ensureSubjectsThenLoad();
}

void SubjectBalancePage::onSessionChanged()
{
    const std::optional<CompanyItem> &company = _session->currentCompany();
    const std::optional<QString> taxId = company ? std::optional(company->taxId) : std::nullopt;
    if (!_taxIdSeen || taxId != _lastTaxId) {
        const bool first = !_taxIdSeen;
        _taxIdSeen = true;
        _lastTaxId = taxId;
        // The first load comes with the range, once the first frame is drawn.
        if (!first)
            QTimer::singleShot(0, this, [this] { ensureSubjectsThenLoad(); });
    }
    redraw();
}

QStringList SubjectBalancePage::selectedPeriods() const
{
    return PeriodUtil::expandRange(_rangeBar->fromText(), _rangeBar->toText());
}

QString SubjectBalancePage::rangeLabel() const
{
    return PeriodUtil::rangeLabel(_rangeBar->fromText(), _rangeBar->toText());
}

QCoro::Task<> SubjectBalancePage::ensureSubjectsThenLoad()
{
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    QPointer<SubjectBalancePage> self(this);
    if (company) {
        if (auto *sync = services().find<SubjectSyncService>()) {
            try {
                co_await sync->ensureForCompany(*company);
            } catch (...) {
                // The balances come from the local books; a chart that could not be fetched
                // does not keep them from showing.
            }
        }
    }
    if (self)
        co_await load();
}

QCoro::Task<> SubjectBalancePage::load()
{
    const quint64 generation = ++_loadGeneration;
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    const QStringList periods = selectedPeriods();
    if (!company || periods.isEmpty()) {
        _loading = false;
        _canImportOpening = false;
        _rows.clear();
        _filtered.clear();
        _loadMessage = company ? QStringLiteral("请输入有效的起止年月，如 2024-01")
                               : QStringLiteral("请先到「企业管理」新增并选中企业，再返回本页初始化期初余额");
        redraw();
        co_return;
    }
    _loading = true;
    _loadMessage.reset();
    redraw();

    QPointer<SubjectBalancePage> self(this);
    try {
        auto task = services().get<LocalLedger>().subjectBalanceSheet(periods, company->taxId);
        std::vector<SubjectBalanceRow> rows = co_await task;
        if (!self || generation != _loadGeneration)
            co_return;
        _rows = std::move(rows);
        _loadMessage.reset();
        applyFilter();
    } catch (...) {
        if (!self || generation != _loadGeneration)
            co_return;
        _rows.clear();
        _filtered.clear();
        _tableStale = true;
        _loadMessage = errorDisplayText(std::current_exception());
    }
    _loading = false;
    redraw();
}

void SubjectBalancePage::applyFilter()
{
    _filtered = filterSubjectBalanceRows(_rows, _levelFilter, _search->text());
    _tableStale = true;
    redraw();
}

void SubjectBalancePage::setLevel(int level)
{
    _levelFilter = level == 0 ? std::nullopt : std::optional(level);
    applyFilter();
}

QString SubjectBalancePage::captionText() const
{
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    if (!company)
        return QStringLiteral("科目余额");
    QString caption = company->companyName + QStringLiteral(" · ") + rangeLabel();
    const QStringList periods = selectedPeriods();
    if (!periods.isEmpty())
        caption += QStringLiteral("（覆盖 ") + periods.first() + QStringLiteral(" ~ ") + periods.last() + QStringLiteral("）");
    if (_levelFilter)
        caption += QStringLiteral(" · %1级").arg(*_levelFilter);
    if (!_search->text().trimmed().isEmpty() || _levelFilter)
        caption += QStringLiteral(" · 筛选 %1/%2 项").arg(_filtered.size()).arg(_rows.size());
    return caption;
}

QString SubjectBalancePage::emptyHint() const
{
    if (!_session || !_session->currentCompany())
        return QStringLiteral("请先到「企业管理」新增并选中企业，再返回本页导入期初余额。");
    if (_canImportOpening)
        return QStringLiteral("新账套暂无科目余额。请点击上方「初始化期初余额」导入余额表。");
    if (_loadMessage && !_loadMessage->trimmed().isEmpty())
        return *_loadMessage;
    return QStringLiteral("暂无数据");
}

void SubjectBalancePage::redraw()
{
    _levelChips->setLevel(_levelFilter);
    _caption->setText(captionText());
    _message->setText(_loadMessage.value_or(QString()));
    _message->setVisible(_loadMessage.has_value());
    const auto actionUnlessImporting = [this](std::function<void()> action) {
        return _importing ? std::function<void()>() : std::move(action);
    };
    _searchButton->setOnPressed(actionUnlessImporting([this] { applyFilter(); }));
    _refreshButton->setOnPressed(actionUnlessImporting([this] { ensureSubjectsThenLoad(); }));
    if (_loading || _importing || _filtered.empty())
        _exportButton->setOnPressed(nullptr);
    else
        _exportButton->setOnPressed([this] { exportExcel(); });

    if (_loading) {
        _body->setCurrentIndex(0);
    } else if (_filtered.empty()) {
        _empty->setText(emptyHint());
        _body->setCurrentWidget(_empty);
    } else {
        if (_tableStale)
            _table->showTable(layoutSubjectBalance(_filtered));
        _tableStale = false;
        _body->setCurrentWidget(_table);
    }
}

QCoro::Task<> SubjectBalancePage::exportExcel()
{
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    if (!company) {
        showTopToast(this, QStringLiteral("请先选择企业"));
        co_return;
    }
    if (_filtered.empty()) {
        showTopToast(this, QStringLiteral("暂无数据可导出"));
        co_return;
    }
    const QString companyName = company->companyName;
    const QString range = rangeLabel();
    const std::vector<SubjectBalanceRow> rows = _filtered;
    co_await saveBooksWorkbook(
        this, [&] { return buildSubjectBalanceExcel(companyName, range, rows); },
        suggestedExcelFileName(companyName, range, QStringLiteral("科目余额")));
}
