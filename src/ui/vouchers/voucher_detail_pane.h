#pragma once

#include "models/audit_log_item.h"
#include "models/local_voucher.h"

#include <QWidget>

#include <vector>

class MacButton;
class VoucherEntriesTable;

// The right-hand pane of the vouchers screen: one voucher with its state, source, attachment,
// summary, lines on the paper-voucher table and its audit log. Built anew whenever the screen's
// selection, log or tab changes; the one action it offers here is "修改" of a live voucher.
class VoucherDetailPane : public QWidget {
    Q_OBJECT
public:
    VoucherDetailPane(const LocalVoucher &voucher, const std::vector<AuditLogItem> &logs, bool inTrash,
                      QWidget *parent = nullptr);

    // "修改"; nullptr in the recycle bin.
    MacButton *editButton() const { return _edit; }
    VoucherEntriesTable *entriesTable() const { return _table; }

Q_SIGNALS:
    void editRequested();

private:
    QWidget *buildAttachment(const LocalVoucher &voucher);
    QWidget *buildLogs(const std::vector<AuditLogItem> &logs);

    MacButton *_edit = nullptr;
    VoucherEntriesTable *_table = nullptr;
};
