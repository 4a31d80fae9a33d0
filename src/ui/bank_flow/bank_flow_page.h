#pragma once

#include "models/bank_flow_item.h"
#include "models/open_item.h"
#include "ui/shell/record_screen_loads.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class AppSession;
class LocalLedger;
class QFrame;
class QHBoxLayout;
class QLabel;
class RecordList;
class RecordRow;

// "银行流水": the bank flows of the session's company and period with the open items that wait for
// payment. An outgoing flow not yet linked to a voucher is written off against the open item the
// user picks from the ranked candidates; the ledger books the payment voucher, lowers the item and
// links the flow. Any flow can be deleted; its voucher stays.
class BankFlowPage : public QWidget {
    Q_OBJECT
public:
    explicit BankFlowPage(QWidget *parent = nullptr);

    QCoro::Task<> load() { return _loads.load(); }
    QCoro::Task<> writeOff(BankFlowItem flow);
    QCoro::Task<> remove(BankFlowItem flow);

    // Whether the entry offers the write-off: an outgoing flow that no voucher settled yet.
    static bool canWriteOff(const BankFlowItem &flow);
    // The entry's subtitle: counterpart, type, accrual, link and hint joined with " · ", or "—".
    static QString subtitleOf(const BankFlowItem &flow);
    static QString chipLabelOf(const BankFlowItem &flow);

    bool isLoading() const { return _loads.isLoading(); }
    const std::vector<BankFlowItem> &flows() const { return _flows; }
    const std::vector<OpenItem> &openItems() const { return _openItems; }
    const std::optional<QString> &errorText() const { return _loads.error(); }
    QString headerText() const;
    QStringList openItemChips() const;
    bool isOpenItemsBoxShown() const;
    RecordList *list() const { return _list; }
    // The entry of the flow, or nullptr.
    RecordRow *rowOf(qint64 flowId) const;

private:
    QCoro::Task<RecordScreenLoads::Found> read(std::optional<CompanyItem> company);
    void clearRecords();
    void redraw();
    void rebuildRows();
    void rebuildOpenItems();
    RecordRow *buildRow(const BankFlowItem &flow);

    AppSession &_session;
    LocalLedger &_ledger;

    std::vector<BankFlowItem> _flows;
    std::vector<OpenItem> _openItems;

    QLabel *_header;
    QFrame *_openItemsBox;
    QHBoxLayout *_openItemChips;
    RecordList *_list;
    RecordScreenLoads _loads;
};
