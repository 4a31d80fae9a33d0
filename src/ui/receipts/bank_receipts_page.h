#pragma once

#include "models/local_bank_receipt.h"
#include "ui/shell/record_screen_loads.h"
#include "widgets/record_search_bar.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class AppSession;
class AttachmentStore;
class LocalLedger;
class MacButton;
class MacTextField;
class PeriodRangeBar;
class QLabel;
class ReceiptTile;
class RecordInfoStrip;
class RecordList;

// "银行回单": the bank receipt files of the session's company, archived into the current accounting
// period and listed by a range of months and a search. A file is copied into the attachment store
// and recorded in the books; it is opened, shown in the file manager, moved to another month with a
// remark, or deleted with its stored copy.
class BankReceiptsPage : public QWidget {
    Q_OBJECT
public:
    explicit BankReceiptsPage(QWidget *parent = nullptr);

    QCoro::Task<> load() { return _loads.load(); }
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
    const std::optional<QString> &errorText() const { return _loads.error(); }
    QList<ReceiptTile *> tiles() const;
    PeriodRangeBar *rangeBar() const { return _searchBar->rangeBar(); }
    MacTextField *searchField() const { return _searchBar->field(); }
    MacButton *queryButton() const { return _searchBar->button(); }
    MacButton *archiveButton() const { return _archive; }
    QString infoText() const;

private:
    using StoredFileUse = QCoro::Task<void> (AttachmentStore::*)(QString) const;

    // Opens or reveals the receipt's stored file; a failure is told.
    QCoro::Task<> useStoredFile(LocalBankReceipt receipt, StoredFileUse use);
    QCoro::Task<RecordScreenLoads::Found> read(std::optional<CompanyItem> company);
    void clearRecords();
    // Widens the query range so that it holds the month.
    void widenRangeTo(const QString &month);
    void redraw();
    void showRecords(std::vector<LocalBankReceipt> rows);

    AppSession &_session;
    LocalLedger &_ledger;

    bool _importing = false;
    std::vector<LocalBankReceipt> _rows;

    RecordSearchBar *_searchBar;
    MacButton *_archive;
    RecordInfoStrip *_info;
    RecordList *_list;
    RecordScreenLoads _loads;
};
