#pragma once

#include "models/subject_balance_row.h"
#include "ui/books/books_frame.h"

#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

class AppSession;
class BooksTableView;
class BusyOverlay;
class MacButton;
class PeriodRangeBar;
class QLabel;
class QLineEdit;
class SubjectLevelChips;
class WaitClock;

// "科目余额": per subject the opening, period and closing debit and credit of the session's
// company over a range of months, with a total row; filtered by level and search, exported as a
// workbook. The range starts as the session's period and is the screen's own from then on.
class SubjectBalancePage : public QWidget {
    Q_OBJECT
public:
    explicit SubjectBalancePage(QWidget *parent = nullptr);
    ~SubjectBalancePage() override;

    // The request text of the opening-balance upload; the server reads the table by it.
    static const QString kOpeningImportInstruction;
    static constexpr std::chrono::seconds kOpeningImportPoll{2};
    static constexpr std::chrono::seconds kOpeningImportDeadline{180};

    bool isLoading() const { return _frame.isLoading(); }
    bool canImportOpening() const { return _canImportOpening; }
    bool isImporting() const { return _importing; }
    const std::optional<QString> &loadMessage() const { return _frame.message(); }
    const std::vector<SubjectBalanceRow> &rows() const { return _rows; }
    const std::vector<SubjectBalanceRow> &shownRows() const { return _filtered; }
    std::optional<int> levelFilter() const { return _frame.level(); }
    QStringList selectedPeriods() const { return _frame.periods(); }
    QString rangeLabel() const { return _frame.rangeLabel(); }
    QString captionText() const;
    QString emptyHint() const;

    QLineEdit *searchEdit() const { return _frame.searchEdit(); }
    MacButton *searchButton() const { return _frame.searchButton(); }
    MacButton *refreshButton() const { return _refreshButton; }
    MacButton *exportButton() const { return _exportButton; }
    MacButton *importButton() const { return _importButton; }
    BusyOverlay *importOverlay() const { return _importOverlay; }
    SubjectLevelChips *levelChips() const { return _frame.levelChips(); }
    PeriodRangeBar *rangeBar() const { return _frame.rangeBar(); }
    BooksTableView *table() const { return _frame.table(); }
    QLabel *emptyLabel() const { return _frame.notice(); }

    QCoro::Task<> ensureSubjectsThenLoad();
    QCoro::Task<> load();
    QCoro::Task<> exportExcel();
    // Writes the company's opening balances from a trial-balance file that the server reads; the
    // navigation stays locked until it ends.
    QCoro::Task<> importOpeningBalance();

private:
    BooksFrame::Hooks frameHooks();
    void buildTools();
    void redraw();

    AppSession *_session;
    WaitClock &_clock;
    bool _importing = false;
    // Opening balances come in through their own import; until the screen offers it, never.
    bool _canImportOpening = false;
    std::vector<SubjectBalanceRow> _rows;
    std::vector<SubjectBalanceRow> _filtered;

    BooksFrame _frame;
    MacButton *_refreshButton = nullptr;
    MacButton *_exportButton = nullptr;
    MacButton *_importButton = nullptr;
    BusyOverlay *_importOverlay = nullptr;
};
