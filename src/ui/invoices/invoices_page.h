#pragma once

#include "models/company_item.h"
#include "models/local_invoice.h"
#include "ui/invoices/invoice_issue_dialogs.h"
#include "ui/invoices/invoice_range.h"
#include "ui/shell/record_screen_loads.h"
#include "widgets/record_search_bar.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class AppSession;
class DeclareApi;
class InvoiceTile;
class LocalLedger;
class MacButton;
class MacTextField;
class MacIconButton;
class QLabel;
class RecordList;
class StatementChip;

// "智能开票": the input and output invoices of the session's company held in the local books, for a
// month, a quarter or a year starting from today, with their totals; a row is corrected or deleted
// here. "开具发票" has the server issue a blue e-invoice through the tax bureau; nothing of it is
// written into the local register.
class InvoicesPage : public QWidget {
    Q_OBJECT
public:
    explicit InvoicesPage(QWidget *parent = nullptr);

    QCoro::Task<> load() { return _loads.load(); }
    QCoro::Task<> edit(LocalInvoice invoice);
    QCoro::Task<> remove(LocalInvoice invoice);
    QCoro::Task<> startIssue();

    bool isLoading() const { return _loads.isLoading(); }
    bool isIssuing() const { return _issuing; }
    const InvoiceRange &range() const { return _range; }
    const std::vector<LocalInvoice> &rows() const { return _rows; }
    const std::optional<QString> &errorText() const { return _loads.error(); }
    QList<InvoiceTile *> tiles() const;
    InvoiceTile *tileOf(const QString &invoiceNo) const;
    MacTextField *searchField() const { return _searchBar->field(); }
    MacButton *issueButton() const { return _issue; }
    StatementChip *modeChip(InvoiceRangeMode mode) const;
    MacIconButton *previousButton() const { return _previous; }
    MacIconButton *nextButton() const { return _next; }
    QString rangeText() const;
    QString summaryText() const;
    QLabel *emptyLabel() const;

private:
    QCoro::Task<RecordScreenLoads::Found> read(std::optional<CompanyItem> company);
    void clearRecords();
    void setMode(InvoiceRangeMode mode);
    void shiftRange(int delta);
    QCoro::Task<> issue(InvoiceBuyerKind kind, CompanyItem company);
    void redraw();
    void showRecords(std::vector<LocalInvoice> rows);

    AppSession &_session;
    LocalLedger &_ledger;
    DeclareApi &_declareApi;

    bool _issuing = false;
    std::vector<LocalInvoice> _rows;
    InvoiceRange _range;

    RecordSearchBar *_searchBar;
    MacButton *_issue;
    QList<StatementChip *> _modeChips;
    MacIconButton *_previous;
    MacIconButton *_next;
    QLabel *_rangeLabel;
    QLabel *_summary;
    RecordList *_list;
    RecordScreenLoads _loads;
};
