// The checks of the agent's "ledger_check" tool, in dispatch order. A new check fills in the function
// of its row (declared in its family's header, e.g. voucher_integrity_checks.h); rows never move, and
// the ids and their "takes the arguments" flags stay as they are.
#include "agent/checks/ledger_check_table.h"

#include "agent/checks/advance_recognition_checks.h"
#include "agent/checks/asset_checks.h"
#include "agent/checks/bank_cash_checks.h"
#include "agent/checks/close_checks.h"
#include "agent/checks/composite_checks.h"
#include "agent/checks/cost_ratio_checks.h"
#include "agent/checks/counterparty_checks.h"
#include "agent/checks/expense_structure_checks.h"
#include "agent/checks/income_tax_checks.h"
#include "agent/checks/inventory_checks.h"
#include "agent/checks/invoice_coverage_checks.h"
#include "agent/checks/invoice_rate_checks.h"
#include "agent/checks/note_bad_debt_checks.h"
#include "agent/checks/payroll_checks.h"
#include "agent/checks/period_compare_checks.h"
#include "agent/checks/profit_summary_checks.h"
#include "agent/checks/receivable_aging_checks.h"
#include "agent/checks/revenue_cost_checks.h"
#include "agent/checks/statement_tie_checks.h"
#include "agent/checks/stuck_item_checks.h"
#include "agent/checks/vat_checks.h"
#include "agent/checks/voucher_integrity_checks.h"
#include "agent/checks/voucher_pattern_checks.h"
#include "agent/checks/working_capital_checks.h"

// Hands out the one table that dispatch works from. It is a function-local static, so it is built
// on the first call, once even when several threads arrive together, and lives until the program
// ends. Pointers to its rows therefore stay valid, which findLedgerCheck relies on when it returns
// the address of one.
const std::vector<LedgerCheckEntry> &ledgerCheckEntries()
{
    // Names for the third column. The flag decides what the check sees: LocalAgentLedgerCheck::run
    // passes the step's argument map on for args and an empty map for noArgs. A check that reads
    // options but is marked noArgs would still run, on its defaults alone; note_due, for instance,
    // would work with focus "all" and a window of 1 month whatever the step asked for.
    constexpr bool args = true;
    constexpr bool noArgs = false;
    // A row pairs an id with the address of its check, and the shared LedgerCheck signature makes
    // the compiler reject a function with other parameters or another result. Ids are written in
    // lower case because checkIdOf lower-cases what it reads; one with a capital could not be
    // reached through run. They also have to be unique, since the lookup stops at the first match
    // and a second row with the same id would be out of reach. The vector is const, so concurrent
    // readers need no lock.
    static const std::vector<LedgerCheckEntry> table = {
        {"voucher_balance", &VoucherIntegrityChecks::voucherBalance, noArgs},
        {"pl_zero", &CloseChecks::plZero, noArgs},
        {"bs_tie", &StatementTieChecks::bsTie, noArgs},
        {"gross_margin", &ProfitSummaryChecks::grossMargin, args},
        {"cash_bank", &StatementTieChecks::cashBank, noArgs},
        {"cost_no_invoice", &InvoiceCoverageChecks::costNoInvoice, noArgs},
        {"unpaid_salary", &PayrollChecks::unpaidSalary, noArgs},
        {"red_voucher", &VoucherIntegrityChecks::redVoucher, noArgs},
        {"abnormal_balance", &StatementTieChecks::abnormalBalance, noArgs},
        {"fixed_asset", &AssetChecks::fixedAsset, noArgs},
        {"tax_payable", &VatChecks::taxPayable, args},
        {"profit_plain", &ProfitSummaryChecks::profitPlain, noArgs},
        {"non_operating", &ProfitSummaryChecks::nonOperating, noArgs},
        {"bank_in_out", &BankCashChecks::bankInOut, noArgs},
        {"private_transfer", &CounterpartyChecks::privateTransfer, args},
        {"entertainment_adjust", &IncomeTaxChecks::entertainmentAdjust, noArgs},
        {"missing_attachment", &VoucherIntegrityChecks::missingAttachment, noArgs},
        {"cit_estimate", &IncomeTaxChecks::citEstimate, noArgs},
        {"cash_earned", &ProfitSummaryChecks::cashEarned, noArgs},
        {"expense_ratio", &ExpenseStructureChecks::expenseRatio, noArgs},
        {"risk_overview", &CompositeChecks::riskOverview, noArgs},
        {"period_compare", &PeriodCompareChecks::periodCompare, args},
        {"summary_norm", &VoucherPatternChecks::summaryNorm, noArgs},
        {"three_reports", &StatementTieChecks::threeReports, noArgs},
        {"revenue_cost", &RevenueCostChecks::revenueCost, noArgs},
        {"dept_expense", &ExpenseStructureChecks::deptExpense, noArgs},
        {"duplicate_voucher", &VoucherIntegrityChecks::duplicateVoucher, noArgs},
        {"aging", &ReceivableAgingChecks::aging, noArgs},
        {"dual_hang", &ReceivableAgingChecks::dualHang, noArgs},
        {"prepaid_stuck", &AdvanceRecognitionChecks::prepaidStuck, noArgs},
        {"inventory_out", &InventoryChecks::inventoryOut, noArgs},
        {"employee_loan", &StuckItemChecks::employeeLoan, noArgs},
        {"cross_period", &VoucherPatternChecks::crossPeriod, noArgs},
        {"tax_policy", &VatChecks::taxPolicy, noArgs}, // reads neither the books nor the period
        {"vat_estimate", &VatChecks::vatEstimate, noArgs},
        {"tax_burden", &VatChecks::taxBurden, noArgs},
        {"large_amount", &VoucherPatternChecks::largeAmount, args},
        {"profit_cash_gap", &ProfitSummaryChecks::profitCashGap, noArgs},
        {"depreciation_miss", &AssetChecks::depreciationMiss, noArgs},
        {"voided_voucher", &VoucherIntegrityChecks::voidedVoucher, noArgs},
        {"cash_on_hand", &BankCashChecks::cashOnHand, args},
        {"unaudited_voucher", &VoucherIntegrityChecks::unauditedVoucher, noArgs},
        {"weekend_voucher", &VoucherPatternChecks::weekendVoucher, noArgs},
        {"ar_concentration", &ReceivableAgingChecks::arConcentration, args},
        {"si_unpaid", &PayrollChecks::siUnpaid, noArgs},
        {"bank_unmatched", &BankCashChecks::bankUnmatched, noArgs},
        {"consecutive_loss", &PeriodCompareChecks::consecutiveLoss, args},
        {"unbilled_revenue", &InvoiceCoverageChecks::unbilledRevenue, noArgs},
        {"same_day_reverse", &VoucherIntegrityChecks::sameDayReverse, noArgs},
        {"roster_payroll", &PayrollChecks::rosterPayroll, noArgs},
        {"inventory_turnover", &WorkingCapitalChecks::inventoryTurnover, noArgs},
        {"advance_stuck", &StuckItemChecks::advanceStuck, args},
        {"tax_rate_anomaly", &InvoiceRateChecks::taxRateAnomaly, noArgs},
        {"margin_breakdown", &RevenueCostChecks::marginBreakdown, args},
        {"expense_yoy", &PeriodCompareChecks::expenseYoy, noArgs},
        {"close_blockers", &CompositeChecks::closeBlockers, noArgs},
        {"collection_days", &WorkingCapitalChecks::collectionDays, noArgs},
        {"expense_share", &ExpenseStructureChecks::expenseShare, args},
        {"tax_identity_rate", &InvoiceRateChecks::taxIdentityRate, noArgs},
        {"payment_days", &WorkingCapitalChecks::paymentDays, noArgs},
        {"cash_cycle", &WorkingCapitalChecks::cashCycle, noArgs},
        {"input_cert", &InvoiceCoverageChecks::inputCert, noArgs},
        {"advance_progress", &AdvanceRecognitionChecks::advanceProgress, noArgs},
        {"related_party", &CounterpartyChecks::relatedParty, noArgs},
        {"round_amount", &VoucherPatternChecks::roundAmount, args},
        {"suspense_stuck", &StuckItemChecks::suspenseStuck, args},
        {"cross_company", &CounterpartyChecks::crossCompany, noArgs},
        {"bank_overdraft", &BankCashChecks::bankOverdraft, noArgs},
        {"revenue_cutoff", &VoucherPatternChecks::revenueCutoff, args},
        {"fixed_asset_tie", &AssetChecks::fixedAssetTie, args},
        {"empty_period", &CloseChecks::emptyPeriod, noArgs},
        {"deferred_amort", &AssetChecks::deferredAmort, noArgs},
        {"note_due", &NoteBadDebtChecks::noteDue, args},
        {"rev_cost_vol", &CostRatioChecks::revCostVol, args},
        {"bad_debt", &NoteBadDebtChecks::badDebt, args},
        {"payroll_complete", &PayrollChecks::payrollComplete, noArgs},
        {"bank_recon", &BankCashChecks::bankRecon, noArgs},
        {"inv_impair", &InventoryChecks::invImpair, noArgs},
        {"tax_accrual", &IncomeTaxChecks::taxAccrual, noArgs},
        {"pl_carry", &CloseChecks::plCarry, noArgs},
    };
    // Returned by reference: a copy would cost a vector of strings per lookup, and addresses taken
    // from it would dangle once the copy was gone.
    return table;
}

// Compares ids exactly, so the caller normalises first, as checkIdOf does: " Note_Due " becomes
// "note_due" there and is found, while the raw text would not be. The row belongs to the table;
// the caller must not delete it, and may keep the pointer while the program runs.
const LedgerCheckEntry *findLedgerCheck(const QString &id)
{
    // Binds by reference, since the address of a loop copy would be invalid after the return. A
    // linear walk is enough for a table this small, searched once per run.
    for (const LedgerCheckEntry &entry : ledgerCheckEntries()) {
        if (entry.id == id)
            return &entry;
    }
    // An id that no row has ends here. The result has to be tested before use; run turns it into a
    // failure answer that echoes the id and suggests other wordings.
    return nullptr;
}
