#pragma once

#include "local/chart/chart_of_accounts.h"
#include "models/detail_ledger_rows.h"
#include "models/ledger_book_rows.h"
#include "ui/books/books_frame.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AppSession;
class BooksTableView;
class MacButton;
class MacChoiceBox;
class PeriodRangeBar;
class QLineEdit;
class StatementChip;
class SubjectLevelChips;

// "账簿查询": the general ledger of every subject or the detail ledger of one subject with its
// children, for the session's company over a range of months. The general ledger filters by level
// and search without reloading and leads to a subject's detail ledger; a voucher number of the
// detail ledger opens the voucher read-only. Nothing here changes the books or the session.
class LedgerBooksPage : public QWidget {
    Q_OBJECT
public:
    enum class Tab { general, detail };

    explicit LedgerBooksPage(QWidget *parent = nullptr);

    Tab tab() const { return _tab; }
    bool isLoading() const { return _frame.isLoading(); }
    const std::optional<QString> &message() const { return _frame.message(); }
    const std::vector<GeneralLedgerRow> &generalRows() const { return _generalRows; }
    const std::vector<GeneralLedgerRow> &shownGeneralRows() const { return _shownGeneralRows; }
    const DetailLedgerRows &detailRows() const { return *_detailRows; }
    const std::vector<LedgerSubject> &subjects() const { return _subjects; }
    const std::optional<QString> &selectedCode() const { return _selectedCode; }
    std::optional<int> levelFilter() const { return _frame.level(); }
    QStringList periods() const { return _frame.periods(); }
    QString rangeLabel() const { return _frame.rangeLabel(); }
    QString selectedSubjectLabel() const;
    QString headline() const;
    // What the table area shows: the spinner, the table or the text in its middle.
    enum class BodyState { spinner, table, notice };
    BodyState bodyState() const;
    QString noticeText() const;

    StatementChip *tabChip(Tab tab) const;
    QLineEdit *searchEdit() const { return _frame.searchEdit(); }
    MacButton *searchButton() const { return _frame.searchButton(); }
    MacChoiceBox *subjectChoice() const { return _subjectChoice; }
    MacButton *refreshButton() const { return _refreshButton; }
    MacButton *exportButton() const { return _exportButton; }
    SubjectLevelChips *levelChips() const { return _frame.levelChips(); }
    PeriodRangeBar *rangeBar() const { return _frame.rangeBar(); }
    BooksTableView *table() const { return _frame.table(); }

    QCoro::Task<> load();
    void switchTab(Tab tab);
    void drillToDetail(const GeneralLedgerRow &row);
    void chooseSubject(const QString &code);
    QCoro::Task<> openVoucherPreview(qint64 voucherId);
    QCoro::Task<> exportExcel();

private:
    BooksFrame::Hooks frameHooks();
    void buildTools();
    void onCellClicked(const QModelIndex &index);
    void fillSubjectChoice();
    // A load that cannot read: no rows, and why on the message line.
    void showNoRows(const QString &why);
    void redraw();

    AppSession *_session;
    Tab _tab = Tab::general;
    std::vector<GeneralLedgerRow> _generalRows;
    std::vector<GeneralLedgerRow> _shownGeneralRows;
    // Shared with the table, which makes its cells from them, and with an export under way.
    std::shared_ptr<const DetailLedgerRows> _detailRows = std::make_shared<DetailLedgerRows>();
    std::vector<LedgerSubject> _subjects;
    std::optional<QString> _selectedCode;
    bool _subjectsStale = true;

    BooksFrame _frame;
    QList<StatementChip *> _tabChips;
    MacChoiceBox *_subjectChoice = nullptr;
    MacButton *_refreshButton = nullptr;
    MacButton *_exportButton = nullptr;
};
