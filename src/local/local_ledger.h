#pragma once

#include "local/assets/fixed_asset_register.h"
#include "local/attachment_store.h"
#include "local/chart/chart_of_accounts.h"
#include "local/close/month_close.h"
#include "local/close/period_states.h"
#include "local/close/year_close.h"
#include "local/companies/company_status_summaries.h"
#include "local/companies/company_summaries.h"
#include "local/companies/company_upsert.h"
#include "local/db/ledger_worker.h"
#include "local/db/sqlite_database.h"
#include "local/declarations/declare_store.h"
#include "local/invoices/invoice_register.h"
#include "local/ledger_state_error.h"
#include "local/receipts/bank_receipts.h"
#include "local/vouchers/voucher_list_pages.h"
#include "models/audit_log_item.h"
#include "models/auto_write_off_result.h"
#include "models/bank_flow_item.h"
#include "models/company_item.h"
#include "models/detail_ledger_rows.h"
#include "models/financial_statements.h"
#include "models/import_posting_result.h"
#include "models/ledger_book_rows.h"
#include "models/local_voucher.h"
#include "models/open_item.h"
#include "models/period_close_info.h"
#include "models/posting_task.h"
#include "models/report_line.h"
#include "models/subject_balance_row.h"
#include "models/workbench_todo_row.h"
#include "util/report_granularity.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AsyncLatch;
class AttachmentWrites;
class BooksHold;
class MonthReads;
class QLockFile;
class SecureStore;

// A store into the attachments folder under way (LocalLedger::beginAttachmentWrite), until it goes.
using AttachmentWrite = std::shared_ptr<AttachmentWrites>;

// The local books of the signed-in user: one SQLite file per user id in the application data
// folder, opened by bindOwner. One object for the life of the process.
//
// Every operation runs on the ledger's one worker thread and is awaited on the UI thread. The
// logic of each concern is plain synchronous code over an open SqliteDatabase (in its own folder
// under src/local/); the operations below are thin wrappers that hand it to the worker through
// withDb, which fails with "LocalLedger 未初始化" while no database is open. Each concern keeps
// its operations in its own section here and its own local_ledger_<concern>.cpp.
class LocalLedger {
public:
    // supportDirectory: where the files live; empty means the application data folder.
    explicit LocalLedger(QString supportDirectory = {});
    ~LocalLedger();
    LocalLedger(const LocalLedger &) = delete;
    LocalLedger &operator=(const LocalLedger &) = delete;

    // Runs fn(db) on the worker with the open database and hands back its result. In a coroutine,
    // name the task before awaiting it (auto task = withDb(...); co_await task;): GCC 12 destroys a
    // lambda that sits inside a co_await expression twice.
    template <class F> auto withDb(F fn) -> QCoro::Task<std::invoke_result_t<F &, SqliteDatabase &>>
    {
        return _worker.run([this, fn = std::move(fn)]() mutable { return fn(openDatabase()); });
    }
    // The same with the ledger's kept month reads (vouchers, balance tables and statements of recent
    // months), which answer as reading afresh: dropped at the next commit and at every owner switch.
    template <class F> auto withMonthReads(F fn) -> QCoro::Task<std::invoke_result_t<F &, SqliteDatabase &, MonthReads &>>
    {
        return _worker.run([this, fn = std::move(fn)]() mutable { return fn(openDatabase(), *_monthReads.get()); });
    }

    // ---- Lifecycle (local_ledger.cpp) ----

    bool initialized() const { return _initialized.load(); }
    int ownerUid() const { return _ownerUid; }

    // Switches to the user's file (uid below 1: no user, the ledger stays closed). Each switch
    // waits for the one before it, then does its own work whatever that one's outcome was.
    // The user's books are locked for this process (a lock file beside the database) from the
    // switch to them until the next switch or the ledger's end; a second process that binds the
    // same user is refused with ownerLockedText and touches nothing.
    QCoro::Task<void> bindOwner(int uid);
    // Holds the books while their files are replaced (a restore): waits for the switches asked
    // before it; the switches asked while the hold lives wait for its end, so nothing binds,
    // settles or opens the books in between but the holder.
    QCoro::Task<BooksHold> holdBooks();
    // Whether a switch, backup export, restore or clear holds the books or waits to: nothing may
    // then write into their folder.
    bool booksHeld() const { return _pendingBind != nullptr; }
    // Taken for a store into the attachments folder together with the record of the stored file in
    // the books, and kept until both are done: a hold asked for meanwhile waits until it goes, so
    // the file and its record are both in the books that the hold then replaces or clears. While
    // the books are held it fails with attachmentsHeldText, before anything is stored. A store is a
    // use of the books: what an interrupted restore left is settled and the books opened first, so
    // that no folder of the store stands where the settle moves the books; it fails as that
    // opening does.
    QCoro::Task<AttachmentWrite> beginAttachmentWrite();
    // The books open now, as the writes that follow a server call must find them again: any closing
    // counts, so a switch back to the same user or a restore is other books too.
    struct OpenBooks {
        int ownerUid = 0;
        quint64 opening = 0;
        bool operator==(const OpenBooks &) const = default;
    };
    OpenBooks openBooks() const { return {_ownerUid, _closings}; }
    // Taken after a server call for the writes of its answer, kept until they are done: like a store
    // into the attachments, a hold asked for meanwhile waits until it goes, so nothing switches the
    // books between this check and the writes. Fails with BooksSwitchedError (booksSwitchedText),
    // before anything is written, when the books are held now or are not those of `began`.
    AttachmentWrite beginWriteAfterCall(OpenBooks began);
    QCoro::Task<void> init();
    QCoro::Task<void> closeDatabase();
    QCoro::Task<void> reopenDatabase();
    // For books that a failure left closed (a restore that could not open them again): the next
    // call that uses them settles what a restore left and opens them, failing with the cause while
    // they cannot be; a close (a switch, a hold) before that takes them over again.
    QCoro::Task<void> openAtNextUse();
    QString supportDirectoryPath() const { return _supportDirectory; }
    QString databaseFilePath() const;
    // Merges the write-ahead log into the file before a backup copies it; never fails.
    QCoro::Task<void> checkpointWal();
    // Deletes the bound user's database (and its companions), opens an empty one and then deletes
    // the user's attachments folder and what restores of the books moved aside, all under one hold. Refused with accountSwitchedClearText
    // when the books bound once the switches asked before it ran are not those of the user bound
    // when it was asked.
    QCoro::Task<void> clearAllLocalData();

    static inline const QString ownerLockedText =
        QStringLiteral("本地账簿已在另一个窗口中打开，请关闭该窗口后重试");
    static inline const QString attachmentsHeldText =
        QStringLiteral("本地账簿正在切换账号、导出备份、恢复或清空，附件未保存，请稍后重试");
    static inline const QString accountSwitchedClearText =
        QStringLiteral("登录账号已切换，清空未进行，本地数据未作任何改动");
    static inline const QString booksSwitchedText =
        QStringLiteral("本地账簿在等待服务器期间已切换账号、导出备份、恢复或清空，结果未写入本地账簿，请稍后重试");

    static QString dbFileNameForUid(int uid);
    static QString attachmentsDirNameForUid(int uid);

    // The companies' credentials live in the secure store, outside the file; their owner tells the
    // ledger how to remove them when all local data is cleared (owner uid, the companies' tax ids).
    using CredentialsEraser = std::function<QCoro::Task<void>(int ownerUid, QStringList taxIds)>;
    void setCredentialsEraser(CredentialsEraser eraser) { _credentialsEraser = std::move(eraser); }

    // ---- Account books (local_ledger_books.cpp; logic in local/books/) ----

    // Computed on demand from the company's live vouchers and the imported opening balances that
    // apply to the first month. Callers pass the months of one continuous range, in any order; no
    // months (or no code) give an empty book without touching the database.
    QCoro::Task<std::vector<SubjectBalanceRow>> subjectBalanceSheet(QStringList periods, QString taxId);
    QCoro::Task<std::vector<GeneralLedgerRow>> generalLedgerSheet(QStringList periods, QString taxId);
    QCoro::Task<DetailLedgerRows> detailLedger(QString classId, QStringList periods, QString taxId);

    // ---- Financial statements (local_ledger_statements.cpp; logic in local/statements/) ----

    // Computed on demand from the company's live vouchers. period: any form PeriodUtil::normalize
    // accepts; otherwise InvalidPeriodError "请选择有效的会计期间", before anything is read.
    QCoro::Task<IncomeStatementReport> buildIncomeStatement(QString period, ReportGranularity granularity,
                                                            QString taxId);
    // At the end of the month, quarter or year of period; balances within 0.005.
    QCoro::Task<BalanceSheetReport> buildBalanceSheet(QString period, ReportGranularity granularity, QString taxId);
    QCoro::Task<CashFlowStatementReport> buildCashFlowStatement(QString period, ReportGranularity granularity,
                                                                QString taxId);
    // The short view of one month that answers relayed report requests; built on the subject
    // balance table, so opening balances and carry vouchers count.
    QCoro::Task<std::vector<ReportLine>> buildFinancialReport(QString period, QString taxId, FinancialReportType type);

    // ---- Audit log (local_ledger_audit.cpp) ----

    // Appends a row on its own; a change that must commit with its row calls the synchronous
    // addAuditLog (local/audit/audit_log.h) inside its own transaction instead.
    QCoro::Task<void> addAuditLog(QString action, QString operatorName, QString summary, QString targetId,
                                  QString targetType, QString taxId, QString detailJson = {});
    QCoro::Task<std::vector<AuditLogItem>> listAuditLogs(int limit, std::optional<QString> targetType, QString taxId,
                                                         QString targetId = {});

    // ---- Chart of accounts (local_ledger_chart.cpp) ----

    QCoro::Task<std::vector<SubjectItem>> listLocalBaseSubjects(std::optional<qint64> standard = std::nullopt);
    QCoro::Task<std::vector<SubjectItem>> listLocalCompanySubjects(QString taxId);
    QCoro::Task<void> replaceBaseSubjects(std::vector<SubjectItem> items);
    QCoro::Task<void> replaceCompanySubjects(QString taxId, std::vector<SubjectItem> items);
    // Never fails: an empty map while no database is open.
    QCoro::Task<QMap<QString, SubjectMeta>> subjectMetaMap(QString taxId);
    static QStringList parentClassIds(const QString &classId, const QStringList &knownCodes)
    {
        return ChartOfAccounts::parentClassIds(classId, knownCodes);
    }
    QCoro::Task<std::vector<LedgerSubject>> listSubjects(QString taxId);

    // ---- Companies (local_ledger_companies.cpp) ----

    // Where the companies' passwords live; also erases them when all local data is cleared. Not
    // owned. Without one, every operation that needs a password fails.
    void setSecureStore(SecureStore *store);

    // Whether a list of companies reads their passwords from the secure store. The keyring answers
    // slowly (three reads a company), so a list that only shows the companies leaves them empty.
    enum class Passwords { read, leftEmpty };
    // Passwords that an older file still holds in its columns are moved to the secure store on every
    // read, the column emptied only after the store took them.
    QCoro::Task<std::vector<CompanyItem>> listCompanies(QString keyword = {}, Passwords passwords = Passwords::read);
    // The company with its passwords from the secure store, as a list with them would give it.
    QCoro::Task<CompanyItem> withPasswords(CompanyItem company);
    // The row as column -> value, passwords from the secure store; none when no tax id equals taxId.
    QCoro::Task<std::optional<QVariantMap>> getLocalCompany(QString taxId);
    QCoro::Task<void> upsertCompany(CompanyUpsert company);
    // Deletes the row, its to-dos and its passwords; vouchers and other records stay.
    QCoro::Task<void> deleteCompany(QString taxId);
    QCoro::Task<std::vector<QVariantMap>> listCompanySummaries(CompanySummaryFilter filter);
    QCoro::Task<std::vector<QVariantMap>> listCompanyStatusSummaries(CompanyStatusFilter filter);
    QCoro::Task<qint64> countPendingPostingTasks(QString taxId);
    QCoro::Task<qint64> countUnauditedVouchers(QString taxId, QString period = {});

    // ---- Workbench to-dos (local_ledger_todos.cpp) ----

    // Rebuilds every company's counts; an empty period counts the vouchers of every period.
    QCoro::Task<void> refreshWorkbenchTodos(QString period = {});
    QCoro::Task<void> setTodo(QString companyName, qint64 count, QString taxId, QString todoType);
    QCoro::Task<std::vector<WorkbenchTodoRow>> listTodos();

    // ---- Invoices (local_ledger_invoices.cpp) ----

    QCoro::Task<std::vector<LocalInvoice>> listInvoices(InvoiceQuery query);
    // Edits an existing invoice (see InvoiceRegister::update); returns its id.
    QCoro::Task<qint64> upsertInvoice(InvoiceEdit edit);
    QCoro::Task<void> deleteInvoice(qint64 invoiceId);

    // ---- Declaration partners, reports and income-tax roster (local_ledger_declarations.cpp) ----

    QCoro::Task<std::vector<DeclarePartnerItem>> listDeclarePartners(QString taxId);
    QCoro::Task<void> replaceDeclarePartners(std::vector<DeclarePartnerItem> partners, QString taxId);
    QCoro::Task<std::vector<DeclareReportFile>> listDeclareReports(QString period, QString taxId);
    QCoro::Task<void> upsertDeclareReport(QString fileName, QString filePath, QString period, QString reportType,
                                          QString taxId);
    QCoro::Task<void> clearDeclareReport(QString period, QString reportType, QString taxId);
    QCoro::Task<std::vector<IitEmployeeRow>> listIitEmployees(QString period, QString taxId);
    QCoro::Task<void> replaceIitEmployees(std::vector<IitEmployeeRow> employees, QString period, QString taxId);
    QCoro::Task<void> upsertIitEmployee(IitEmployeeRow employee);

    // ---- Bank receipts (local_ledger_receipts.cpp) ----

    QCoro::Task<std::vector<LocalBankReceipt>> listBankReceipts(BankReceiptQuery query);
    QCoro::Task<std::optional<LocalBankReceipt>> getBankReceipt(qint64 receiptId);
    // Stores a copy of the file into the company's receipts of the month and records it, as one
    // attachment write (beginAttachmentWrite); a record that fails removes the copy. Returns the
    // new row's id.
    QCoro::Task<qint64> storeBankReceipt(QByteArray bytes, QString fileName, QString period, QString remark,
                                         QString taxId);
    // The caller has stored the file through the attachment store; returns the new row's id.
    QCoro::Task<qint64> archiveBankReceipt(QString fileName, QString filePath, QString period, QString remark,
                                           QString taxId);
    QCoro::Task<void> updateBankReceiptMeta(qint64 receiptId, QString period, QString remark);
    // The stored file stays: the caller deletes it after the row is gone.
    QCoro::Task<void> deleteBankReceipt(qint64 receiptId);

    // ---- Vouchers: listing, numbering, entry and editing (local_ledger_vouchers.cpp) ----
    // Rule violations fail with UserError carrying the user's message; see local/vouchers/.

    // Live vouchers only, with their lines; newest period and number first.
    QCoro::Task<std::vector<LocalVoucher>> listVouchers(QString taxId, std::optional<QString> keyword = std::nullopt,
                                                        std::optional<QString> period = std::nullopt,
                                                        std::optional<QStringList> periods = std::nullopt);
    // The same list a page at a time (see local/vouchers/voucher_list_pages.h).
    QCoro::Task<VoucherListOpening> openVoucherList(VoucherListFilter filter, int pageSize, std::optional<qint64> keptId,
                                                    QSet<qint64> checkedIds);
    QCoro::Task<VoucherListPage> readVoucherListPage(VoucherListFilter filter, VoucherListPosition after, int pageSize);
    QCoro::Task<std::vector<qint64>> listVoucherIds(VoucherListFilter filter);
    QCoro::Task<std::vector<LocalVoucherEntry>> listVoucherEntries(qint64 voucherId);
    QCoro::Task<std::optional<LocalVoucher>> getVoucherById(qint64 voucherId);
    static std::vector<LocalVoucherEntry> orderDebitThenCredit(const std::vector<LocalVoucherEntry> &lines);
    static QString periodEndDate(const QString &period);
    static QString dateForAccountingPeriod(const QString &date, const QString &period);
    static QString defaultPeriod();
    static std::optional<QString> normalizePeriodYm(const std::optional<QString> &period);

    QCoro::Task<qint64> createManualVoucher(QString date, std::vector<LocalVoucherEntry> lines, QString operatorName,
                                            QString period, QString summary, QString taxId);
    QCoro::Task<void> updateVoucher(QString date, std::vector<LocalVoucherEntry> lines, QString operatorName,
                                    QString summary, qint64 voucherId);
    // For month close, year close and depreciation: no rules, no audit row.
    QCoro::Task<qint64> insertManualVoucher(qint64 auditStatus, QString date, std::vector<LocalVoucherEntry> lines,
                                            QString period, QString summary, QString taxId);
    static void assertBalanced(const std::vector<LocalVoucherEntry> &lines);
    QCoro::Task<void> assertPeriodOpen(QString taxId, QString period);
    QCoro::Task<PeriodCloseInfo> getPeriodClose(QString taxId, QString period);

    // ---- Voucher audit, recycle bin and purge (local_ledger_trash.cpp) ----

    // Each change commits with its audit-log row; a refused one fails with its message.
    QCoro::Task<void> setVoucherAudit(int auditStatus, QString operatorName, qint64 voucherId);
    QCoro::Task<void> moveVoucherToTrash(QString operatorName, qint64 voucherId);
    QCoro::Task<void> restoreVoucherFromTrash(QString operatorName, qint64 voucherId);
    QCoro::Task<std::vector<LocalVoucher>> listTrashedVouchers(QString taxId, std::optional<QString> keyword = std::nullopt);
    QCoro::Task<void> permanentlyDeleteVoucher(QString operatorName, qint64 voucherId);

    // ---- Fixed asset register (local_ledger_assets.cpp; logic in local/assets/) ----
    // Each change commits with its audit row; a rule violation fails with UserError.

    // Adds (no id: returns the new id) or edits an asset (returns its id).
    QCoro::Task<qint64> upsertFixedAsset(FixedAssetUpsert asset);
    // Whatever its company.
    QCoro::Task<std::optional<LocalFixedAsset>> getFixedAsset(qint64 id);
    QCoro::Task<void> deleteFixedAsset(qint64 id);
    QCoro::Task<void> setFixedAssetStatus(qint64 id, QString status);
    QCoro::Task<std::vector<LocalFixedAsset>> listFixedAssets(FixedAssetQuery query);

    // ---- Monthly depreciation (local_ledger_depreciation.cpp; logic in local/assets/) ----

    QCoro::Task<DepreciationPreview> previewDepreciation(QString taxId, QString period);
    QCoro::Task<bool> hasDepreciationForPeriod(QString taxId, QString period);
    // A closed month fails with UserError; a booked month or nothing due is a result.
    QCoro::Task<DepreciationRunResult> runMonthlyDepreciation(QString period, QString taxId);
    // Text-keyed maps, see Depreciation::listSummaries.
    QCoro::Task<std::vector<QVariantMap>> listAssetDepreciationSummaries(QString keyword, int limit, QString period,
                                                                         QString taxId);

    // ---- Month and year close (local_ledger_close.cpp; logic in local/close/) ----
    // Refusals are results with created false; reopening rule violations fail with UserError.

    QCoro::Task<MonthClosePreview> previewMonthClose(QString taxId, QString period);
    QCoro::Task<ImportPostingResult> runMonthClose(QString period, QString taxId, bool forceAuditAll = false);
    QCoro::Task<void> reopenPeriods(QString taxId, QStringList periods);
    QCoro::Task<void> reopenPeriod(QString taxId, QString period);
    QCoro::Task<std::vector<PeriodCloseInfo>> listClosedPeriods(QString taxId);
    QCoro::Task<std::vector<QVariantMap>> listPeriodSummaries(std::optional<bool> closed, int limit, QString taxId,
                                                              std::optional<QString> year);
    QCoro::Task<YearCloseState> getYearClose(QString taxId, int year);
    QCoro::Task<YearClosePreview> previewYearClose(QString taxId, QString period);
    QCoro::Task<ImportPostingResult> runYearClose(QString period, QString taxId);
    QCoro::Task<void> reopenYearClose(QString taxId, int year);

    // ---- Bank flows, open items and their write-off (local_ledger_bank_flows.cpp; logic in local/bank_flows/) ----

    // Newest trade date first; a non-empty period (as given) keeps the flows dated in that month.
    QCoro::Task<std::vector<BankFlowItem>> listBankFlows(QString taxId, QString period);
    // The flow only: its write-off voucher and the items it paid stay.
    QCoro::Task<void> deleteBankFlow(qint64 flowId);
    // Newest period first; activeOnly keeps what is still to pay; a period matches the item's period
    // or its expected pay period.
    QCoro::Task<std::vector<OpenItem>> listOpenItems(QString taxId, bool activeOnly,
                                                     std::optional<QString> itemType = std::nullopt,
                                                     std::optional<QString> period = std::nullopt);
    static std::vector<OpenItemMatchCandidate> rankOpenItemMatches(const BankFlowItem &flow,
                                                                   const std::vector<OpenItem> &items);
    // The month after "YYYY-MM", or "" for any other text.
    static QString nextPeriod(const QString &period);
    // Pays the item with the flow (default: its whole amount); a refusal fails with UserError and the
    // books stay as they were. The audit row commits with the write-off.
    QCoro::Task<WriteOffResult> writeOffBankFlow(BankFlowItem flow, OpenItem item, std::optional<double> amount = std::nullopt,
                                                 bool linkFlow = true);
    // Settles the month's unlinked outgoing flows; each flow's bookings commit together or not at all.
    QCoro::Task<AutoWriteOffResult> autoWriteOffBankFlows(QString period, QString taxId);

    // ---- Posting tasks: cache, import and opening balances (local_ledger_posting.cpp; logic in local/posting/) ----

    // Records an uploaded file for a task (blank posting id: nothing). An empty path keeps the file
    // stored before; a task already in a voucher gives the voucher the new file.
    QCoro::Task<void> savePostingSourceFile(QString fileName, QString filePath, QString postingId, QString taxId,
                                            QString fileHash = {}, qint64 remoteId = 0,
                                            std::optional<qint64> status = std::nullopt, QString userAsk = {});
    // Stores a copy of a task's uploaded file and records it for the task under the copy's name
    // (savePostingSourceFile), as one attachment write (beginAttachmentWrite); a record that fails
    // removes the copy.
    QCoro::Task<ArchivedAttachment> storePostingSourceFile(QByteArray bytes, QString fileName, QString postingId,
                                                           QString taxId, QString fileHash = {}, qint64 remoteId = 0,
                                                           std::optional<qint64> status = std::nullopt,
                                                           QString userAsk = {});
    QCoro::Task<void> markPostingTaskFailedLocally(QString errorText, QString postingId);
    // Whether a file with this digest is waiting or running for the company.
    QCoro::Task<bool> existsPostingFileHash(QString fileHash, QString taxId);
    // The row id of the voucher the task went into, or none.
    QCoro::Task<std::optional<qint64>> localVoucherIdOf(QString postingId);
    QCoro::Task<void> discardLocalPostingTask(QString postingId);
    // The waiting, running and failed tasks, newest first, after dropping the done ones.
    QCoro::Task<std::vector<PostingTaskDetail>> listActiveLocalPostingTasks(std::optional<QString> taxId);
    QCoro::Task<std::vector<QVariantMap>> listLocalPostingTaskSummaries(QString keyword, int limit,
                                                                        std::optional<QString> period,
                                                                        std::optional<qint64> status, QString taxId);
    static PostingTaskDetail postingDetailFromLocalRow(const QVariantMap &row);
    // Caches a fetched task and imports it once done, exactly once; none for a task without any id.
    // The whole import runs as one piece of work on the worker, so two callers importing one task
    // at the same moment make one set of records.
    QCoro::Task<std::optional<ImportPostingResult>> syncPostingTask(PostingTaskDetail task,
                                                                    std::optional<QString> companyName,
                                                                    QString requestedPeriod);
    QCoro::Task<ImportPostingResult> materializeVoucherFromPosting(PostingTaskDetail task, QString requestedPeriod);
    // The month's opening balances replaced by a trial-balance task's; returns the codes summed.
    QCoro::Task<int> replaceOpeningBalancesFromPosting(QString asOfPeriod, PostingTaskDetail task, QString taxId);
    QCoro::Task<bool> canImportOpeningBalance(QString taxId);
    QCoro::Task<std::vector<QVariantMap>> listOpeningBalanceSummaries(std::optional<QString> asOfPeriod,
                                                                      std::optional<QString> classId, QString keyword,
                                                                      int limit, QString taxId);

private:
    QCoro::Task<void> switchOwner(int uid);
    // Takes the lock of the bound owner's books unless this process holds it already; fails with
    // UserError when another process holds it. Everything that opens, clears or replaces the file
    // runs after it.
    void holdOwnerLock();
    void releaseOwnerLock();
    // The lease of the attachment writes in flight, made when none is.
    AttachmentWrite leaseWrites();
    SecureStore &secureStore() const;
    // Moves the passwords still in the rows' columns to the secure store.
    QCoro::Task<void> movePasswordsToStore(SqlRows rows);
    QCoro::Task<QHash<QString, QString>> storedPasswords(QString taxId);
    QCoro::Task<QVariantMap> withStoredPasswords(SqlRow row);
    // On the worker: the open database, or LedgerStateError "LocalLedger 未初始化".
    SqliteDatabase &openDatabase();

    QString _supportDirectory;
    std::atomic<bool> _initialized{false}; // set on the worker too, by an opening at the next use
    int _ownerUid = 0;
    quint64 _closings = 0; // bumped by every closeDatabase
    std::shared_ptr<AsyncLatch> _pendingBind;
    std::weak_ptr<AttachmentWrites> _attachmentWrites; // the ones in flight, while any is
    CredentialsEraser _credentialsEraser;
    SecureStore *_secureStore = nullptr;
    std::unique_ptr<QLockFile> _ownerLock; // the lock of _lockedUid's books, held while set
    int _lockedUid = 0;

    std::unique_ptr<SqliteDatabase> _db; // touched on the worker only
    std::unique_ptr<MonthReads> _monthReads; // worker only, like _db
    QString _openAtNextUse;                  // worker only: the books openDatabase opens when _db is none
    QHash<QString, QHash<QString, QString>> _storedPasswords; // dropped whenever the books close
    LedgerWorker _worker;                // declared last: stops before _db closes
};
