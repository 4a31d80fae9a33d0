#pragma once

#include "models/local_voucher.h"

#include <QCoroTask>
#include <QWidget>

class MacButton;

// A voucher read-only, over the window: its name, date, period and audit state, summary, and the
// paper-voucher table of its lines with their summaries. 80 % of the window's width and height.
class VoucherPreviewDialog : public QWidget {
    Q_OBJECT
public:
    explicit VoucherPreviewDialog(const LocalVoucher &voucher, QSize windowSize, QWidget *parent = nullptr);

    MacButton *closeButton() const { return _close; }
    QString metaText() const;
    const LocalVoucher &voucher() const { return _voucher; }

    // Shows the voucher over the context's window until it is closed.
    static QCoro::Task<> open(QWidget *context, LocalVoucher voucher);

private:
    LocalVoucher _voucher;
    MacButton *_close;
};

// "凭证" / "凭证不存在或已删除" with one button "关闭", until it is closed.
QCoro::Task<> showVoucherMissingNotice(QWidget *context);
