#pragma once

#include "models/local_bank_receipt.h"
#include "widgets/screen_loads.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class AppSession;
class LocalLedger;
class MacButton;
class MacTextField;
class PeriodRangeBar;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ReceiptTile;

// "银行回单": the bank receipt files of the session's company, archived into the current accounting
// period and listed by a range of months and a search. A file is copied into the attachment store
// and recorded in the books; it is opened, shown in the file manager, moved to another month with a
// remark, or deleted with its stored copy.
class BankReceiptsPage : public QWidget {
    Q_OBJECT
public:
    explicit BankReceiptsPage(QWidget *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> importFiles();
    QCoro::Task<> openFile(LocalBankReceipt receipt);
    QCoro::Task<> reveal(LocalBankReceipt receipt);
    QCoro::Task<> editMeta(LocalBankReceipt receipt);
    QCoro::Task<> remove(LocalBankReceipt receipt);

    // The session's month in "YYYY-MM", or the current month when the session has none.
    QString archiveMonth() const;

    bool isLoading() const { return _loads.isLoading(); }
    bool isImporting() const { return _importing; }
    const std::vector<LocalBankReceipt> &rows() const { return _rows; }
    const std::optional<QString> &errorText() const { return _error; }
    QList<ReceiptTile *> tiles() const;
    PeriodRangeBar *rangeBar() const { return _rangeBar; }
    MacTextField *searchField() const { return _search; }
    MacButton *queryButton() const { return _query; }
    MacButton *archiveButton() const { return _archive; }
    QString infoText() const;
    QLabel *emptyLabel() const { return _empty; }

private:
    void onSessionChanged();
    void scheduleLoad();
    // Widens the query range so that it holds the month.
    void widenRangeTo(const QString &month);
    void redraw();
    void rebuildTiles();

    AppSession &_session;
    LocalLedger &_ledger;

    ScreenLoads _loads;
    bool _importing = false;
    std::optional<QString> _error;
    std::vector<LocalBankReceipt> _rows;
    std::optional<QString> _lastTaxId;
    bool _rangeFilled = false;

    PeriodRangeBar *_rangeBar;
    MacTextField *_search;
    MacButton *_query;
    MacButton *_archive;
    QLabel *_info;
    QLabel *_errorLabel;
    QStackedWidget *_listArea;
    QLabel *_empty;
    QScrollArea *_scroll;
    QWidget *_rowsHost;
    QVBoxLayout *_rowsColumn;
};
