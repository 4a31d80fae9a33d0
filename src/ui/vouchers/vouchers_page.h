#pragma once

#include "models/audit_log_item.h"
#include "local/vouchers/voucher_list_pages.h"
#include "models/local_voucher.h"
#include "widgets/screen_loads.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppSession;
class AuthController;
class ChoiceChip;
class LocalLedger;
class MacButton;
class PeriodRangeBar;
class ElidedLabel;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class VoucherDetailPane;
class VoucherList;
struct ConfirmRequest;

// "凭证管理": the current company's vouchers over a range of months, or its recycle bin, with
// search, selection, checks, the detail pane, manual entry and editing, audit, the recycle bin,
// printing and PDF export of one voucher or a batch, and the voucher's source file.
class VouchersPage : public QWidget {
    Q_OBJECT
public:
    enum class Tab { active, trash };

    explicit VouchersPage(QWidget *parent = nullptr);

    // Reloads the list of the present tab, company, range and search text.
    QCoro::Task<> load();
    void switchTab(Tab tab);
    void selectVoucher(const LocalVoucher &voucher);
    void toggleCheck(qint64 id, bool checked);
    void toggleCheckAll(bool checked);
    QCoro::Task<> createManual();
    QCoro::Task<> editSelected();

    // Actions on the selected voucher (vouchers_page_actions.cpp); each reports in the top toast.
    QCoro::Task<> toggleAudit();
    QCoro::Task<> moveToTrash();
    QCoro::Task<> restoreFromTrash();
    QCoro::Task<> purgeSelected();
    QCoro::Task<> printVoucher(LocalVoucher voucher);
    QCoro::Task<> exportVoucherPdf(LocalVoucher voucher);
    QCoro::Task<> openAttachment(LocalVoucher voucher);
    // The checked vouchers, or after a question all listed ones.
    QCoro::Task<> printBatch();
    QCoro::Task<> exportBatchPdf();
    // The name printed after "制单：": the stored preparer, else the operator.
    QString printPreparer() const;

    // The month new vouchers are written into, also handed to the editor.
    QString defaultPeriod() const;
    QString operatorName() const;

    Tab tab() const { return _tab; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &message() const { return _message; }
    // The vouchers read so far: the list's first pages, the rest as the user scrolls.
    const std::vector<LocalVoucher> &vouchers() const { return _vouchers; }
    // All the listed vouchers, read or not.
    qint64 listedCount() const { return _listedCount; }
    bool allRead() const { return !_nextPage; }
    const std::optional<LocalVoucher> &selected() const { return _selected; }
    const std::vector<AuditLogItem> &logs() const { return _logs; }
    const QSet<qint64> &checkedIds() const { return _checkedIds; }

    ChoiceChip *tabChip(Tab tab) const;
    QLineEdit *searchField() const { return _search; }
    MacButton *searchButton() const { return _searchButton; }
    MacButton *refreshButton() const { return _refreshButton; }
    MacButton *checkAllButton() const { return _checkAll; }
    MacButton *batchPrintButton() const { return _batchPrint; }
    MacButton *batchExportButton() const { return _batchExport; }
    // "正在生成凭证联 d/t" while a batch is painted.
    QLabel *batchProgressLabel() const { return _batchProgress; }
    MacButton *manualButton() const { return _manual; }
    PeriodRangeBar *rangeBar() const { return _range; }
    ElidedLabel *headerLabel() const { return _header; }
    QLabel *noticeLabel() const { return _notice; }
    QLabel *emptyListLabel() const { return _emptyList; }
    QLabel *noSelectionLabel() const { return _noSelection; }
    VoucherList *list() const { return _list; }
    // The pane of the selected voucher, nullptr while nothing is selected.
    VoucherDetailPane *detailPane() const { return _detail; }

private:
    enum class Batch { none, print, exportPdf };
    // A change of one voucher in the books, made under the operator's name.
    using VoucherChange = QCoro::Task<void> (LocalLedger::*)(QString operatorName, qint64 voucherId);

    void onSessionChanged();
    void scheduleLoad();
    QCoro::Task<> loadLogsAfterSelection();
    QCoro::Task<std::vector<AuditLogItem>> fetchLogs(LocalVoucher voucher);
    void takeLoadedList(std::vector<LocalVoucher> vouchers);
    void takeOpenedList(VoucherListOpening opening);
    QCoro::Task<> fetchNextPage();
    QCoro::Task<> checkAllListed();
    QCoro::Task<std::vector<LocalVoucher>> readListed();
    bool allChecked() const;
    QCoro::Task<std::optional<std::vector<LocalVoucher>>> resolveBatchTargets(QString confirmLabel, QString title);
    QCoro::Task<> runBatch(Batch batch);
    void setBatch(Batch batch);
    QCoro::Task<> setAuditAndRecount(LocalVoucher voucher);
    QCoro::Task<> changeSelected(ConfirmRequest request, VoucherChange change, QString done);
    QCoro::Task<> applyChange(std::function<QCoro::Task<>()> change, QString done);
    std::function<void(int, int)> batchProgress();
    void connectDetail();

    void buildToolRow(QVBoxLayout *column);
    void buildHeader(QVBoxLayout *column);
    QWidget *buildBody();
    void refreshChrome();
    void refreshList();
    void refreshDetail();

    LocalLedger &_ledger;
    AppSession &_session;
    AuthController &_auth;

    Tab _tab = Tab::active;
    bool _loading = true;
    // When loads overlap, only the latest started shows its list and ends the loading.
    ScreenLoads _loads;
    std::optional<QString> _message;
    std::vector<LocalVoucher> _vouchers;
    qint64 _listedCount = 0;
    // The live list being shown, and where its next unread page starts.
    VoucherListFilter _filter;
    std::optional<VoucherListPosition> _nextPage;
    bool _fetchingPage = false;
    int _listGeneration = 0;
    std::optional<LocalVoucher> _selected;
    std::vector<AuditLogItem> _logs;
    // The company's closed months as of the last load: their vouchers cannot be changed or deleted.
    QSet<QString> _closedPeriods;
    QSet<qint64> _checkedIds;
    Batch _batch = Batch::none;
    std::optional<QString> _lastTaxId;
    bool _periodReady = false;
    QString _lastPeriod;

    ChoiceChip *_activeChip = nullptr;
    ChoiceChip *_trashChip = nullptr;
    QLineEdit *_search = nullptr;
    MacButton *_searchButton = nullptr;
    MacButton *_refreshButton = nullptr;
    MacButton *_checkAll = nullptr;
    MacButton *_batchPrint = nullptr;
    MacButton *_batchExport = nullptr;
    QLabel *_batchProgress = nullptr;
    MacButton *_manual = nullptr;
    PeriodRangeBar *_range = nullptr;
    ElidedLabel *_header = nullptr;
    QLabel *_notice = nullptr;
    QStackedWidget *_body = nullptr;
    QStackedWidget *_listStack = nullptr;
    QLabel *_emptyList = nullptr;
    VoucherList *_list = nullptr;
    QWidget *_detailHost = nullptr;
    QLabel *_noSelection = nullptr;
    VoucherDetailPane *_detail = nullptr;
};
