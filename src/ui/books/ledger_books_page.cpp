/*
 * Shows a company's general ledger, or the detail ledger of one subject, over a range of months
 * and exports the rows on screen to Excel. A load reads from LocalLedger in a coroutine and holds
 * a ticket of the frame, so its result is dropped once a newer load has begun or the page is gone.
 * Changing the tab or the subject first sets the state, then redraws, then loads. redraw() derives
 * the chips, headline, export action and body from that state. Filtering makes a second list from
 * the loaded general rows, without another read.
 */
#include "ui/books/ledger_books_page.h"

#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/books/books_export.h"
#include "ui/books/books_filters.h"
#include "ui/books/books_table_model.h"
#include "ui/books/books_table_view.h"
#include "ui/books/books_tables.h"
#include "ui/books/subject_level_chips.h"
#include "ui/books/voucher_preview_dialog.h"
#include "ui/statements/statement_chip.h"
#include "util/error_wording.h"
#include "documents/report_excel_export.h"
#include "util/service_registry.h"
#include "widgets/mac_button.h"
#include "widgets/mac_choice_box.h"
#include "widgets/record_search_bar.h"
#include "widgets/top_toast.h"
#include "widgets/workbook_save.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

// frameHooks() runs while _frame is still being built, so its lambdas only capture this and touch
// no member until they are called. buildTools() comes before start() because redraw(), which the
// hooks lead to, uses the chips, the choice box and the buttons made there.
LedgerBooksPage::LedgerBooksPage(QWidget *parent)
    : QWidget(parent), _session(services().find<AppSession>()), _frame(this, frameHooks())
{
    setObjectName(QStringLiteral("ledgerBooksPage"));
    buildTools();
    connect(_frame.table(), &QAbstractItemView::clicked, this, &LedgerBooksPage::onCellClicked);
    _frame.start();
}

BooksFrame::Hooks LedgerBooksPage::frameHooks()
{
    BooksFrame::Hooks hooks;
    hooks.load = [this] { load(); };
    hooks.rangeChanged = hooks.load;
    // The list is filtered from the full _generalRows each time, so loosening the filter brings
    // rows back without a read.
    hooks.filter = [this](std::optional<int> level, const QString &text) {
        _shownGeneralRows = filterGeneralLedgerRows(_generalRows, level, text);
    };
    hooks.redraw = [this] { redraw(); };
    // With no code selected, the next load takes the first subject of the company it reads.
    hooks.companyChanged = [this] { _selectedCode.reset(); };
    return hooks;
}

void LedgerBooksPage::buildTools()
{
    QHBoxLayout *controls = _frame.tools();
    // The chips must be added in the order of the Tab values: tabChip() and redraw() use int(tab)
    // as the index, 0 for general and 1 for detail.
    for (const auto &[label, tab] : {std::pair{QStringLiteral("总账"), Tab::general},
                                     std::pair{QStringLiteral("明细账"), Tab::detail}}) {
        auto *chip = new StatementChip(label, StatementChip::Look::solid);
        // A lambda cannot capture a structured binding before C++20, so it gets this copy.
        const Tab chosen = tab;
        connect(chip, &QAbstractButton::clicked, this, [this, chosen] { switchTab(chosen); });
        _tabChips << chip;
        controls->addWidget(chip);
    }
    controls->addSpacing(4);
    controls->addWidget(_frame.searchBar(), 1);

    _subjectChoice = new MacChoiceBox;
    _subjectChoice->setPlaceholderText(QStringLiteral("选择科目"));
    _subjectChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _subjectChoice->setMinimumContentsLength(12);
    // The items stand in the order of _subjects, so an item's index is also the subject's. The
    // activated signal comes only from the user's choice, so filling the box from code starts no
    // load.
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
}

// Empty when no code is selected, and also when the selected code is not among the loaded
// subjects; callers need to handle both.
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
    // Taken before the checks below, so that a load ending early also supersedes an older one
    // still waiting.
    const quint64 ticket = _frame.startLoad();
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    if (!company) {
        // Cleared before showNoRows(), whose redraw refills the choice box from this list.
        _subjects.clear();
        _subjectsStale = true;
        showNoRows(QStringLiteral("请先选择企业"));
        co_return;
    }
    const QStringList months = periods();
    if (months.isEmpty()) {
        showNoRows(QStringLiteral("请输入有效的起止年月，如 2024-01"));
        co_return;
    }
    redraw();

    // The page can be deleted during any wait below. The test looks at self first, since the frame
    // is a member and goes with the page.
    QPointer<LedgerBooksPage> self(this);
    LocalLedger &ledger = services().get<LocalLedger>();
    const QString taxId = company->taxId;
    // Only the latest load shows its result: rows of an older range never show under a newer headline.
    const auto superseded = [&] { return !self || !_frame.isLatestLoad(ticket); };
    std::optional<QString> failure;
    try {
        auto listing = ledger.listSubjects(taxId);
        std::vector<LedgerSubject> subjects = co_await listing;
        if (superseded())
            co_return;
        // The selection is kept if the new list still has it, otherwise the first subject is
        // taken: with 1002 selected and a list of 1001 and 1122, it becomes 1001. An empty list
        // leaves nothing selected.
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
            // The members are assigned only after the last wait and its test, so a superseded load
            // leaves subjects and rows untouched. The other book's rows are emptied: only the
            // current tab's rows are held.
            _subjects = std::move(subjects);
            _generalRows = std::move(rows);
            _detailRows = std::make_shared<DetailLedgerRows>();
            _shownGeneralRows = filterGeneralLedgerRows(_generalRows, _frame.level(), _frame.searchEdit()->text());
        } else {
            DetailLedgerRows rows;
            // A copy, because the selection can change while the ledger is read. Without a subject
            // nothing is read and the rows stay empty.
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
        _frame.rowsChanged();
        _subjectsStale = true;
    } catch (...) {
        // An outdated load must also fail silently, or its error would be shown for the newer one.
        if (superseded())
            co_return;
        failure = errorDisplayText(std::current_exception());
    }
    _frame.endLoad(failure);
    redraw();
}

void LedgerBooksPage::showNoRows(const QString &why)
{
    _generalRows.clear();
    _shownGeneralRows.clear();
    // A new empty object instead of clearing the old one, which the table or a running export may
    // still hold. The pointer is never null, as detailRows() dereferences it.
    _detailRows = std::make_shared<DetailLedgerRows>();
    _frame.endLoad(why);
    _frame.rowsChanged();
    redraw();
}

// QCoro tasks start at once, so load() runs up to its first wait although nobody awaits it here.
// Choosing the current tab again does not reload.
void LedgerBooksPage::switchTab(Tab tab)
{
    if (tab == _tab)
        return;
    _tab = tab;
    _frame.rowsChanged();
    redraw();
    load();
}

void LedgerBooksPage::drillToDetail(const GeneralLedgerRow &row)
{
    _tab = Tab::detail;
    // The row can be an element of _shownGeneralRows, which load() may clear; its code is copied
    // first and the row is not read afterwards.
    _selectedCode = row.classId;
    _frame.rowsChanged();
    _subjectsStale = true;
    redraw();
    load();
}

void LedgerBooksPage::chooseSubject(const QString &code)
{
    // The code can refer to an element of _subjects, so it is copied before load() replaces or
    // clears that list.
    _selectedCode = code;
    _subjectsStale = true;
    redraw();
    load();
}

// Clicks during a load are ignored, since the rows are about to change. In the general ledger a
// click on any column drills down; in the detail ledger only a link cell of a row with a voucher
// reacts.
void LedgerBooksPage::onCellClicked(const QModelIndex &index)
{
    if (!index.isValid() || isLoading())
        return;
    const std::size_t row = std::size_t(index.row());
    if (_tab == Tab::general) {
        if (row < _shownGeneralRows.size())
            drillToDetail(_shownGeneralRows[row]);
        return;
    }
    if (row < _detailRows->size() && table()->booksModel()->cellAt(index.row(), index.column()).link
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
    // The page may have been closed during the look-up, and both dialogs need it as parent.
    if (!self)
        co_return;
    if (!voucher)
        co_await showVoucherMissingNotice(this);
    else
        co_await VoucherPreviewDialog::open(this, std::move(*voucher));
}

// The parts are appended in a fixed order. With level 2 chosen and 3 of 40 rows left by the
// filter, the general headline contains " · 2级" and ends in " · 筛选 3/40".
QString LedgerBooksPage::headline() const
{
    const std::optional<CompanyItem> company = _session ? _session->currentCompany() : std::nullopt;
    if (!company)
        return QStringLiteral("账簿查询");
    const QString span = _frame.monthSpan();
    const QString monthsPart = span.isEmpty() ? QString() : QStringLiteral("（") + span + QStringLiteral("）");
    if (_tab == Tab::detail) {
        const QString label = selectedSubjectLabel();
        return company->companyName + QStringLiteral(" · 明细账 · ") + rangeLabel()
            + (label.isEmpty() ? QString() : QStringLiteral(" · ") + label) + monthsPart + QStringLiteral(" · 含下级科目分录");
    }
    QString text = company->companyName + QStringLiteral(" · 总账 · ") + rangeLabel() + monthsPart;
    if (const std::optional<int> level = _frame.level())
        text += QStringLiteral(" · %1级").arg(*level);
    text += QStringLiteral(" · 上级含下级合计 · 点击科目可下钻明细账");
    if (_frame.isFiltered())
        text += QStringLiteral(" · 筛选 %1/%2").arg(_shownGeneralRows.size()).arg(_generalRows.size());
    return text;
}

LedgerBooksPage::BodyState LedgerBooksPage::bodyState() const
{
    if (isLoading())
        return BodyState::spinner;
    return _frame.showsTable() ? BodyState::table : BodyState::notice;
}

QString LedgerBooksPage::noticeText() const
{
    if (_tab == Tab::general)
        return QStringLiteral("暂无数据");
    return _subjects.empty() ? QStringLiteral("暂无科目数据") : QStringLiteral("请选择科目");
}

// value() returns null for an index without a chip, where operator[] would not be allowed.
StatementChip *LedgerBooksPage::tabChip(Tab tab) const
{
    return _tabChips.value(int(tab));
}

void LedgerBooksPage::fillSubjectChoice()
{
    // Clearing and refilling changes the current index several times; the box's signals stay
    // blocked until the function returns.
    const QSignalBlocker blocker(_subjectChoice);
    _subjectChoice->clear();
    int current = -1;
    for (const LedgerSubject &subject : _subjects) {
        // The count before adding is the index the item is about to get. If no subject matches, -1
        // leaves the box on its placeholder.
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
    _frame.searchBar()->setVisible(general);
    _subjectChoice->setVisible(!general);
    _frame.levelChips()->setVisible(general);
    // The box is rebuilt only when the subjects or the selection have changed, so other redraws
    // leave it alone.
    if (_subjectsStale) {
        fillSubjectChoice();
        _subjectsStale = false;
    }
    _frame.setHeadline(headline());
    _frame.showMessage();
    const bool hasRows = general ? !_shownGeneralRows.empty() : !_detailRows->empty();
    if (!isLoading() && hasRows)
        _exportButton->setOnPressed([this] { exportExcel(); });
    else
        _exportButton->setOnPressed(nullptr);

    if (isLoading()) {
        _frame.showSpinner();
    } else if (!hasRows) {
        _frame.showNotice(noticeText());
    } else {
        // The lambda refers to the local variable general, so it may only be run during this call
        // and must not be kept.
        _frame.showRows([&] { return general ? layoutGeneralLedger(_shownGeneralRows) : layoutDetailLedger(_detailRows); });
        table()->viewport()->setCursor(general ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

QCoro::Task<> LedgerBooksPage::exportExcel()
{
    const bool general = _tab == Tab::general;
    const std::optional<CompanyItem> company =
        booksExportCompany(this, _session, general ? !_shownGeneralRows.empty() : !_detailRows->empty());
    if (!company)
        co_return;
    const QString companyName = company->companyName;
    const QString range = rangeLabel();
    if (general) {
        // A copy, because a filter or a load can replace the shown rows while the file is being
        // chosen. The workbook lambda refers to these locals, which live on in the coroutine until
        // the saving is awaited.
        const std::vector<GeneralLedgerRow> rows = _shownGeneralRows;
        auto saving = saveWorkbook(
            this, [&] { return buildGeneralLedgerExcel(companyName, range, rows); },
            suggestedExcelFileName(companyName, range, QStringLiteral("总账")));
        co_await saving;
        co_return;
    }
    QString label = selectedSubjectLabel();
    if (label.isEmpty())
        label = _selectedCode.value_or(QString());
    // With Unicode properties, \s also matches blanks such as the full-width space. A label "1001
    // 库存现金" gives the report name "明细账_1001库存现金"; the blanks are removed from a copy, so the label
    // passed to the workbook keeps them.
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString reportName = QStringLiteral("明细账_") + QString(label).remove(blanks);
    // The rows stay as they are while the file is chosen, even when the screen loads others.
    const std::shared_ptr<const DetailLedgerRows> rows = _detailRows;
    auto saving = saveWorkbook(
        this, [&] { return buildDetailLedgerExcel(companyName, range, *rows, label); },
        suggestedExcelFileName(companyName, range, reportName));
    co_await saving;
}
