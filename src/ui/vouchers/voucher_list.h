#pragma once

#include "models/local_voucher.h"

#include <QListView>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

class VoucherListModel;

// The list pane of the vouchers screen: one painted row per voucher (check box in the live tab,
// 记-N with the paper clip and state chip beside it, date and summary below), so a month of
// thousands of vouchers costs no widget per row. The screen owns the vouchers and the checks; the
// list only shows them, and asks the screen for the next page as the user scrolls near the end.
class VoucherList : public QListView {
    Q_OBJECT
public:
    static constexpr int kActiveRowHeight = 60;
    static constexpr int kTrashRowHeight = 78;

    explicit VoucherList(QWidget *parent = nullptr);

    // The least width at which a row of the live tab shows its whole date and the first four
    // characters of its summary, in the fonts of the present text scale.
    static int leastReadableWidth();

    // The vouchers and checks live in the screen for as long as the list does.
    void setRows(const std::vector<LocalVoucher> *vouchers, const QSet<qint64> *checkedIds, bool inTrash);
    // The list's further rows: canFetch tells whether more follow, fetch starts reading them; the
    // screen appends what arrives between beginAppend and endAppend.
    void setMoreRows(std::function<bool()> canFetch, std::function<void()> fetch);
    void beginAppend(int count);
    void endAppend();
    // After the checks or the selection changed.
    void setSelectedId(std::optional<qint64> id);
    void refreshChecks();

    bool inTrash() const { return _inTrash; }
    const LocalVoucher &voucherAt(int row) const { return _vouchers->at(std::size_t(row)); }
    bool isChecked(int row) const { return _checkedIds->contains(voucherAt(row).id); }
    bool isSelectedRow(int row) const { return _selectedId && voucherAt(row).id == *_selectedId; }
    int count() const;
    // Where a row and its check box are, in viewport coordinates.
    QRect rowRect(int row) const;
    QRect checkBoxRect(int row) const;
    // The lines under 记-N as the row shows them at its present width, cut with "…" where they do
    // not fit: the date and the summary, in the recycle bin also when it was deleted.
    QStringList shownSubtitle(int row) const;

Q_SIGNALS:
    void rowClicked(int row);
    void checkToggled(int row, bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    VoucherListModel *_model;
    const std::vector<LocalVoucher> *_vouchers = nullptr;
    const QSet<qint64> *_checkedIds = nullptr;
    std::optional<qint64> _selectedId;
    bool _inTrash = false;
};
