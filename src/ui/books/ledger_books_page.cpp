#include "ui/books/ledger_books_page.h"

#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/books/books_export.h"
#include "ui/books/books_filters.h"
#include "ui/books/books_search_field.h"
#include "ui/books/books_table_model.h"
#include "ui/books/books_table_view.h"
#include "ui/books/books_tables.h"
#include "ui/books/subject_level_chips.h"
#include "ui/books/voucher_preview_dialog.h"
#include "ui/statements/statement_chip.h"
#include "util/error_wording.h"
#include "util/period_util.h"
#include "documents/report_excel_export.h"
#include "util/service_registry.h"
#include "widgets/circular_spinner.h"
#include "widgets/mac_button.h"
#include "widgets/mac_choice_box.h"
#include "widgets/period_range_bar.h"
#include "widgets/top_toast.h"

#include <QFrame>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

LedgerBooksPage::LedgerBooksPage(QWidget *parent) : QWidget(parent), _session(services().find<AppSession>())
{
    setObjectName(QStringLiteral("ledgerBooksPage"));
    buildLayout();
    redraw();
    // The first frame is drawn before the session's period is taken and the first load starts.
    QTimer::singleShot(0, this, &LedgerBooksPage::start);
    if (_session) {
        connect(_session, &AppSession::changed, this, &LedgerBooksPage::onSessionChanged);
        onSessionChanged();
    }
}

void LedgerBooksPage::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    for (const auto &[label, tab] : {std::pair{QStringLiteral("总账"), Tab::general},
                                     std::pair{QStringLiteral("明细账"), Tab::detail}}) {
        auto *chip = new StatementChip(label, StatementChip::Look::solid);
        const Tab chosen = tab;
        connect(chip, &QAbstractButton::clicked, this, [this, chosen] { switchTab(chosen); });
        _tabChips << chip;
        controls->addWidget(chip);
    }
    controls->addSpacing(4);

    _searchRow = new QWidget;
    auto *searchLayout = new QHBoxLayout(_searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(8);
    auto *searchField = new BooksSearchField;
    _search = searchField->lineEdit();
    connect(_search, &QLineEdit::textChanged, this, [this] { applyGlFilter(); });
    connect(_search, &QLineEdit::returnPressed, this, [this] { applyGlFilter(); });
    _searchButton = new MacButton(QStringLiteral("搜索"), MacButtonStyle::surface);
    _searchButton->setOnPressed([this] { applyGlFilter(); });
    searchLayout->addWidget(searchField, 1);
    searchLayout->addWidget(_searchButton);
    controls->addWidget(_searchRow, 1);

    _subjectChoice = new MacChoiceBox;
    _subjectChoice->setPlaceholderText(QStringLiteral("选择科目"));
    _subjectChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _subjectChoice->setMinimumContentsLength(12);
    connect(_subjectChoice, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(_subjects.size()))
            chooseSubject(_subjects[std::size_t(index)].classId);
    });
    controls->addWidget(_subjectChoice, 1);

    _refreshButton = new MacButton(QStringLiteral("刷新"), MacButtonStyle::surface);
    _refreshButton->setOnPressed([this] { load(); });
    _exportButton = new MacButton(QStringLiteral("导出 Excel"), MacButtonStyle::primary);
    controls->addWidget(_refreshButton);
    controls->addWidget(_exportButton);
    column->addLayout(controls);

    _levelChips = new SubjectLevelChips;
    connect(_levelChips, &SubjectLevelChips::picked, this, &LedgerBooksPage::setLevel);
    column->addWidget(_levelChips);

    _rangeBar = new PeriodRangeBar;
    connect(_rangeBar, &PeriodRangeBar::changed, this, [this] { load(); });
    column->addWidget(_rangeBar);

    _headline = new QLabel;
    _headline->setObjectName(QStringLiteral("booksHeadline"));
    _headline->setWordWrap(true);
    column->addWidget(_headline);
    _messageLabel = new QLabel;
    _messageLabel->setObjectName(QStringLiteral("booksMessage"));
    _messageLabel->setWordWrap(true);
    column->addWidget(_messageLabel);

    auto *card = new QFrame;
    card->setProperty("macCard", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(1, 1, 1, 1);
    _body = new QStackedWidget;
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new CircularSpinner(28, 2), 0, Qt::AlignCenter);
    _notice = new QLabel;
    _notice->setObjectName(QStringLiteral("booksEmpty"));
    _notice->setAlignment(Qt::AlignCenter);
    _table = new BooksTableView;
    connect(_table, &QAbstractItemView::clicked, this, &LedgerBooksPage::onCellClicked);
    _body->addWidget(spinnerPage);
    _body->addWidget(_notice);
    _body->addWidget(_table);
    cardLayout->addWidget(_body);
    column->addWidget(card, 1);
}

void LedgerBooksPage::start()
{
    const QString period = _session ? PeriodUtil::normalize(_session->period()) : QString();
    const QString month = period.isEmpty() ? PeriodUtil::currentMonth() : period;
    _rangeBar->setRange(month, month);
    load();
}

void LedgerBooksPage::onSessionChanged()
{
    const std::optional<QString> taxId = _session->currentTaxId();
    if (!_taxIdSeen || taxId != _lastTaxId) {
        const bool first = !_taxIdSeen;
        _taxIdSeen = true;
        _lastTaxId = taxId;
        _selectedCode.reset();
        // The first load comes with the range, once the first frame is drawn.
        if (!first)
            QTimer::singleShot(0, this, [this] { load(); });
    }
    redraw();
}

QStringList LedgerBooksPage::periods() const
{
    return PeriodUtil::expandRange(_rangeBar->fromText(), _rangeBar->toText());
}

QString LedgerBooksPage::rangeLabel() const
{
    return PeriodUtil::rangeLabel(_rangeBar->fromText(), _rangeBar->toText());
}

QString LedgerBooksPage::selectedSubjectLabel() const
{
    if (!_selectedCode)
        return {};
    for (const LedgerSubject &subject : _subjects) {
        if (subject.classId == *_selectedCode)
            return subject.label();
    }
    return {};
}

QCoro::Task<> LedgerBooksPage::load()
{
    const quint64 generation = ++_loadGeneration;
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    if (!company) {
        _generalRows.clear();
        _shownGeneralRows.clear();
        _detailRows = std::make_shared<DetailLedgerRows>();
        _subjects.clear();
        _loading = false;
        _message = QStringLiteral("请先选择企业");
        _tableStale = _subjectsStale = true;
        redraw();
        co_return;
    }
    const QStringList months = periods();
    if (months.isEmpty()) {
        _generalRows.clear();
        _shownGeneralRows.clear();
        _detailRows = std::make_shared<DetailLedgerRows>();
        _loading = false;
        _message = QStringLiteral("请输入有效的起止年月，如 2024-01");
        _tableStale = true;
        redraw();
        co_return;
    }
    _loading = true;
    _message.reset();
    redraw();

    QPointer<LedgerBooksPage> self(this);
    LocalLedger &ledger = services().get<LocalLedger>();
    const QString taxId = company->taxId;
    // Only the latest load shows its result: rows of an older range never show under a newer headline.
    const auto superseded = [&] { return !self || generation != _loadGeneration; };
    try {
        auto listing = ledger.listSubjects(taxId);
        std::vector<LedgerSubject> subjects = co_await listing;
        if (superseded())
            co_return;
        const bool known = _selectedCode && std::any_of(subjects.begin(), subjects.end(), [&](const LedgerSubject &s) {
                               return s.classId == *_selectedCode;
                           });
        if (!known)
            _selectedCode = subjects.empty() ? std::nullopt : std::optional(subjects.front().classId);
        if (_tab == Tab::general) {
            auto reading = ledger.generalLedgerSheet(months, taxId);
            std::vector<GeneralLedgerRow> rows = co_await reading;
            if (superseded())
                co_return;
            _subjects = std::move(subjects);
            _generalRows = std::move(rows);
            _detailRows = std::make_shared<DetailLedgerRows>();
            _shownGeneralRows = filterGeneralLedgerRows(_generalRows, _levelFilter, _search->text());
        } else {
            DetailLedgerRows rows;
            const QString code = _selectedCode.value_or(QString());
            if (!code.isEmpty()) {
                auto reading = ledger.detailLedger(code, months, taxId);
                rows = co_await reading;
            }
            if (superseded())
                co_return;
            _subjects = std::move(subjects);
            _detailRows = std::make_shared<const DetailLedgerRows>(std::move(rows));
            _generalRows.clear();
            _shownGeneralRows.clear();
        }
        _tableStale = _subjectsStale = true;
    } catch (...) {
        if (superseded())
            co_return;
        _message = errorDisplayText(std::current_exception());
    }
    _loading = false;
    redraw();
}

void LedgerBooksPage::applyGlFilter()
{
    _shownGeneralRows = filterGeneralLedgerRows(_generalRows, _levelFilter, _search->text());
    _tableStale = true;
    redraw();
}

void LedgerBooksPage::setLevel(int level)
{
    _levelFilter = level == 0 ? std::nullopt : std::optional(level);
    applyGlFilter();
}

void LedgerBooksPage::switchTab(Tab tab)
{
    if (tab == _tab)
        return;
    _tab = tab;
    _tableStale = true;
    redraw();
    load();
}

void LedgerBooksPage::drillToDetail(const GeneralLedgerRow &row)
{
    _tab = Tab::detail;
    _selectedCode = row.classId;
    _tableStale = _subjectsStale = true;
    redraw();
    load();
}

void LedgerBooksPage::chooseSubject(const QString &code)
{
    _selectedCode = code;
    _subjectsStale = true;
    redraw();
    load();
}

void LedgerBooksPage::onCellClicked(const QModelIndex &index)
{
    if (!index.isValid() || _loading)
        return;
    const std::size_t row = std::size_t(index.row());
    if (_tab == Tab::general) {
        if (row < _shownGeneralRows.size())
            drillToDetail(_shownGeneralRows[row]);
        return;
    }
    if (row < _detailRows->size() && _table->booksModel()->cellAt(index.row(), index.column()).link
        && _detailRows->entry(row).hasVoucher)
        openVoucherPreview(_detailRows->entry(row).voucherId);
}

QCoro::Task<> LedgerBooksPage::openVoucherPreview(qint64 voucherId)
{
    QPointer<LedgerBooksPage> self(this);
    std::optional<LocalVoucher> voucher;
    try {
        auto lookup = services().get<LocalLedger>().getVoucherById(voucherId);
        voucher = co_await lookup;
    } catch (...) {
        // No silent failure: the look-up's error is told, nothing else changes.
        if (self)
            showTopToast(self, errorDisplayText(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    if (!voucher)
        co_await showVoucherMissingNotice(this);
    else
        co_await VoucherPreviewDialog::open(this, std::move(*voucher));
}

QString LedgerBooksPage::headline() const
{
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    if (!company)
        return QStringLiteral("账簿查询");
    const QStringList months = periods();
    const QString monthsPart =
        months.isEmpty() ? QString() : QStringLiteral("（") + months.first() + QStringLiteral(" ~ ") + months.last() + QStringLiteral("）");
    if (_tab == Tab::detail) {
        const QString label = selectedSubjectLabel();
        return company->companyName + QStringLiteral(" · 明细账 · ") + rangeLabel()
            + (label.isEmpty() ? QString() : QStringLiteral(" · ") + label) + monthsPart + QStringLiteral(" · 含下级科目分录");
    }
    QString text = company->companyName + QStringLiteral(" · 总账 · ") + rangeLabel() + monthsPart;
    if (_levelFilter)
        text += QStringLiteral(" · %1级").arg(*_levelFilter);
    text += QStringLiteral(" · 上级含下级合计 · 点击科目可下钻明细账");
    if (!_search->text().trimmed().isEmpty() || _levelFilter)
        text += QStringLiteral(" · 筛选 %1/%2").arg(_shownGeneralRows.size()).arg(_generalRows.size());
    return text;
}

LedgerBooksPage::BodyState LedgerBooksPage::bodyState() const
{
    if (_loading)
        return BodyState::spinner;
    return _body->currentWidget() == _table ? BodyState::table : BodyState::notice;
}

QString LedgerBooksPage::noticeText() const
{
    if (_tab == Tab::general)
        return QStringLiteral("暂无数据");
    return _subjects.empty() ? QStringLiteral("暂无科目数据") : QStringLiteral("请选择科目");
}

StatementChip *LedgerBooksPage::tabChip(Tab tab) const
{
    return _tabChips.value(int(tab));
}

void LedgerBooksPage::fillSubjectChoice()
{
    const QSignalBlocker blocker(_subjectChoice);
    _subjectChoice->clear();
    int current = -1;
    for (const LedgerSubject &subject : _subjects) {
        if (_selectedCode && subject.classId == *_selectedCode)
            current = _subjectChoice->count();
        _subjectChoice->addItem(subject.label());
    }
    _subjectChoice->setCurrentIndex(current);
}

void LedgerBooksPage::redraw()
{
    const bool general = _tab == Tab::general;
    for (int i = 0; i < _tabChips.size(); ++i)
        _tabChips[i]->setChosen(i == int(_tab));
    _searchRow->setVisible(general);
    _subjectChoice->setVisible(!general);
    _levelChips->setVisible(general);
    _levelChips->setLevel(_levelFilter);
    if (_subjectsStale) {
        fillSubjectChoice();
        _subjectsStale = false;
    }
    _headline->setText(headline());
    _messageLabel->setText(_message.value_or(QString()));
    _messageLabel->setVisible(_message.has_value());
    const bool hasRows = general ? !_shownGeneralRows.empty() : !_detailRows->empty();
    if (!_loading && hasRows)
        _exportButton->setOnPressed([this] { exportExcel(); });
    else
        _exportButton->setOnPressed(nullptr);

    if (_loading) {
        _body->setCurrentIndex(0);
    } else if (!hasRows) {
        _notice->setText(noticeText());
        _body->setCurrentWidget(_notice);
    } else {
        if (_tableStale)
            _table->showTable(general ? layoutGeneralLedger(_shownGeneralRows) : layoutDetailLedger(_detailRows));
        _tableStale = false;
        _table->viewport()->setCursor(general ? Qt::PointingHandCursor : Qt::ArrowCursor);
        _body->setCurrentWidget(_table);
    }
}

QCoro::Task<> LedgerBooksPage::exportExcel()
{
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    if (!company) {
        showTopToast(this, QStringLiteral("请先选择企业"));
        co_return;
    }
    const QString companyName = company->companyName;
    const QString range = rangeLabel();
    if (_tab == Tab::general) {
        if (_shownGeneralRows.empty()) {
            showTopToast(this, QStringLiteral("暂无数据可导出"));
            co_return;
        }
        const std::vector<GeneralLedgerRow> rows = _shownGeneralRows;
        co_await saveBooksWorkbook(
            this, [&] { return buildGeneralLedgerExcel(companyName, range, rows); },
            suggestedExcelFileName(companyName, range, QStringLiteral("总账")));
        co_return;
    }
    if (_detailRows->empty()) {
        showTopToast(this, QStringLiteral("暂无数据可导出"));
        co_return;
    }
    QString label = selectedSubjectLabel();
    if (label.isEmpty())
        label = _selectedCode.value_or(QString());
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString reportName = QStringLiteral("明细账_") + QString(label).remove(blanks);
    // The rows stay as they are while the file is chosen, even when the screen loads others.
    const std::shared_ptr<const DetailLedgerRows> rows = _detailRows;
    co_await saveBooksWorkbook(
        this, [&] { return buildDetailLedgerExcel(companyName, range, *rows, label); },
        suggestedExcelFileName(companyName, range, reportName));
}
