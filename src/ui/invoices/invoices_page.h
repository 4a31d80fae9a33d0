#pragma once

#include "models/company_item.h"
#include "models/local_invoice.h"
#include "ui/invoices/invoice_issue_dialogs.h"
#include "ui/invoices/invoice_range.h"
#include "widgets/screen_loads.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class AppSession;
class DeclareApi;
class InvoiceTile;
class LocalLedger;
class MacButton;
class MacIconButton;
class MacTextField;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StatementChip;

// "智能开票": the input and output invoices of the session's company held in the local books, for a
// month, a quarter or a year starting from today, with their totals; a row is corrected or deleted
// here. "开具发票" has the server issue a blue e-invoice through the tax bureau; nothing of it is
// written into the local register.
class InvoicesPage : public QWidget {
    Q_OBJECT
public:
    explicit InvoicesPage(QWidget *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> edit(LocalInvoice invoice);
    QCoro::Task<> remove(LocalInvoice invoice);
    QCoro::Task<> startIssue();

    bool isLoading() const { return _loads.isLoading(); }
    bool isIssuing() const { return _issuing; }
    const InvoiceRange &range() const { return _range; }
    const std::vector<LocalInvoice> &rows() const { return _rows; }
    const std::optional<QString> &errorText() const { return _error; }
    QList<InvoiceTile *> tiles() const;
    InvoiceTile *tileOf(const QString &invoiceNo) const;
    MacTextField *searchField() const { return _search; }
    MacButton *issueButton() const { return _issue; }
    StatementChip *modeChip(InvoiceRangeMode mode) const;
    MacIconButton *previousButton() const { return _previous; }
    MacIconButton *nextButton() const { return _next; }
    QString rangeText() const;
    QString summaryText() const;
    QLabel *emptyLabel() const { return _empty; }

private:
    void onSessionChanged();
    void scheduleLoad();
    void setMode(InvoiceRangeMode mode);
    void shiftRange(int delta);
    QCoro::Task<> issue(InvoiceBuyerKind kind, CompanyItem company);
    void redraw();
    void rebuildTiles();

    AppSession &_session;
    LocalLedger &_ledger;
    DeclareApi &_declareApi;

    ScreenLoads _loads;
    bool _issuing = false;
    std::optional<QString> _error;
    std::vector<LocalInvoice> _rows;
    InvoiceRange _range;
    std::optional<QString> _lastTaxId;

    MacTextField *_search;
    MacButton *_issue;
    QList<StatementChip *> _modeChips;
    MacIconButton *_previous;
    MacIconButton *_next;
    QLabel *_rangeLabel;
    QLabel *_summary;
    QLabel *_errorLabel;
    QStackedWidget *_listArea;
    QLabel *_empty;
    QScrollArea *_scroll;
    QWidget *_rowsHost;
    QVBoxLayout *_rowsColumn;
};
