// The entities of the ledger query tool, in dispatch order. Each row's handler is declared in its
// family's header (e.g. voucher_entities.h); rows never move or change names.
#include "agent/queries/ledger_query_table.h"

#include "agent/queries/asset_entities.h"
#include "agent/queries/book_entities.h"
#include "agent/queries/business_entities.h"
#include "agent/queries/company_entities.h"
#include "agent/queries/local_agent_ledger_query.h"
#include "agent/queries/period_entities.h"
#include "agent/queries/voucher_entities.h"
#include "agent/queries/workflow_entities.h"

// Hands out one shared table by reference, so a pointer to a row stays valid after the call. The
// vector is const and never grows or moves once built.
const std::vector<LedgerQueryEntity> &ledgerQueryEntities()
{
    // A function-local static is built on the first call, and the language makes that first build
    // thread-safe. It also keeps the table independent of the order in which globals of other
    // source files are initialised.
    static const std::vector<LedgerQueryEntity> table = {
        {{"voucher", "vouchers"}, &VoucherEntities::vouchers},
        {{"voucher_entry", "voucher_entries", "entry"}, &VoucherEntities::voucherEntries},
        {{"invoice", "invoices"}, &BusinessEntities::invoices},
        {{"bank_flow", "bank_flows"}, &BusinessEntities::bankFlows},
        {{"bank_receipt", "bank_receipts"}, &BusinessEntities::bankReceipts},
        {{"open_item", "open_items"}, &BusinessEntities::openItems},
        {{"subject_balance"}, &BookEntities::subjectBalance},
        {{"subject_dict", "subject"}, &BookEntities::subjectDict},
        {{"fixed_asset", "fixed_assets"}, &AssetEntities::fixedAssets},
        {{"iit_employee", "employee", "roster"}, &AssetEntities::employees},
        {{"report_line", "report"}, &BookEntities::reportLines},
        {{"opening_balance"}, &BookEntities::openingBalance},
        {{"period_close", "month_close"}, &PeriodEntities::periodClose},
        {{"year_close"}, &PeriodEntities::yearClose},
        {{"audit_log", "audit"}, &WorkflowEntities::auditLogs},
        {{"todo", "todos"}, &WorkflowEntities::todos},
        {{"posting_task", "posting_tasks"}, &WorkflowEntities::postingTasks},
        {{"asset_depreciation", "depreciation"}, &AssetEntities::assetDepreciations},
        {{"declare_report", "declare_reports"}, &WorkflowEntities::declareReports},
        {{"declare_partner", "partner", "partners"}, &WorkflowEntities::declarePartners},
        {{"company", "company_info"}, &CompanyEntities::companyInfo},
        {{"companies", "company_list", "clients"}, &CompanyEntities::companies},
        {{"company_status", "company_workbench", "clients_status"}, &CompanyEntities::companyStatus},
        {{"trashed_voucher", "voucher_trash", "recycle_bin"}, &VoucherEntities::trashedVouchers},
        {{"closed_period", "closed_periods"}, &PeriodEntities::closedPeriods},
        {{"period", "periods", "period_list"}, &PeriodEntities::periods},
        {{"detail_ledger", "subsidiary_ledger"}, &BookEntities::detailLedger},
        {{"general_ledger", "gl"}, &BookEntities::generalLedger},
    };
    return table;
}

// A linear scan over the rows. The result points into the static table, so the caller must not
// delete it.
const LedgerQueryEntity *findLedgerQueryEntity(const QString &name)
{
    // The loop must bind by reference: with a copy, the address returned below would dangle.
    for (const LedgerQueryEntity &entity : ledgerQueryEntities()) {
        // QStringList::contains compares whole names, case-sensitively. "subject" therefore skips
        // the "subject_balance" row and lands on subjectDict, and "GL" would match nothing unless
        // lower-cased first, as run does.
        if (entity.names.contains(name))
            return &entity;
    }
    // Null is the ordinary result for an unknown name, and run tests for it before it uses the
    // handler.
    return nullptr;
}
