#pragma once

#include "models/audit_log_item.h"
#include "models/local_voucher.h"

#include <QWidget>

#include <vector>

class MacButton;
enum class MacButtonStyle;
class QHBoxLayout;
class VoucherEntriesTable;

// The right-hand pane of the vouchers screen: one voucher with its state, source, attachment,
// summary, lines on the paper-voucher table and its audit log, and the buttons of the actions that
// apply to it. Built anew whenever the screen's selection, log or tab changes; the actions belong
// to the screen, which hears them as signals.
class VoucherDetailPane : public QWidget {
    Q_OBJECT
public:
    // Left plus right margin around the pane's content.
    static constexpr int kSideMargins = 2 * 18;

    // periodClosed: the voucher's month is closed, so, as for an audited voucher, 修改 and 删除 are
    // disabled and the hint says why.
    VoucherDetailPane(const LocalVoucher &voucher, const std::vector<AuditLogItem> &logs, bool inTrash,
                      QWidget *parent = nullptr, bool periodClosed = false);

    // Buttons of a live voucher; nullptr in the recycle bin.
    MacButton *printButton() const { return _print; }
    MacButton *exportButton() const { return _export; }
    MacButton *editButton() const { return _edit; }
    // "审核", or "反审核" for an audited voucher.
    MacButton *auditButton() const { return _audit; }
    MacButton *deleteButton() const { return _delete; }
    // Buttons of the recycle bin; nullptr outside it.
    MacButton *restoreButton() const { return _restore; }
    MacButton *purgeButton() const { return _purge; }
    // "打开对照"; nullptr without an attachment.
    MacButton *openAttachmentButton() const { return _openAttachment; }
    VoucherEntriesTable *entriesTable() const { return _table; }

Q_SIGNALS:
    void printRequested();
    void exportRequested();
    void editRequested();
    void auditRequested();
    void trashRequested();
    void restoreRequested();
    void purgeRequested();
    void openAttachmentRequested();

private:
    void buildButtons(QHBoxLayout *row, const LocalVoucher &voucher, bool inTrash, bool periodClosed);
    MacButton *addButton(QHBoxLayout *row, const QString &label, MacButtonStyle style, bool enabled,
                         void (VoucherDetailPane::*signal)());
    QWidget *buildAttachment(const LocalVoucher &voucher);
    QWidget *buildLogs(const std::vector<AuditLogItem> &logs);

    MacButton *_print = nullptr;
    MacButton *_export = nullptr;
    MacButton *_edit = nullptr;
    MacButton *_audit = nullptr;
    MacButton *_delete = nullptr;
    MacButton *_restore = nullptr;
    MacButton *_purge = nullptr;
    MacButton *_openAttachment = nullptr;
    VoucherEntriesTable *_table = nullptr;
};
