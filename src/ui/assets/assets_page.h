#pragma once

#include "models/fixed_asset.h"
#include "ui/shell/record_screen_loads.h"
#include "widgets/record_search_bar.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class AppSession;
class LocalLedger;
class MacButton;
class MacTextField;
class PeriodRangeBar;
class QLabel;
class RecordInfoStrip;
class RecordList;
class RecordRow;
class StatusChip;

// "资产管理": the fixed-asset register of the session's company, listed by a range of start months
// and a search, with the totals of the listed assets and the preview of the month's depreciation.
// Assets are added, edited, marked disposed and deleted here, and the month's depreciation is
// booked as one voucher.
class AssetsPage : public QWidget {
    Q_OBJECT
public:
    explicit AssetsPage(QWidget *parent = nullptr);

    QCoro::Task<> load() { return _loads.load(); }
    QCoro::Task<> edit(std::optional<LocalFixedAsset> existing);
    QCoro::Task<> remove(LocalFixedAsset asset);
    QCoro::Task<> dispose(LocalFixedAsset asset);
    QCoro::Task<> runDepreciation();

    // The to-month when it is a month, else the session's period.
    QString depreciationPeriod() const;
    QString summaryText() const;

    bool isLoading() const { return _loads.isLoading(); }
    bool isRunning() const { return _running; }
    const std::vector<LocalFixedAsset> &rows() const { return _rows; }
    const std::optional<QString> &errorText() const { return _loads.error(); }
    PeriodRangeBar *rangeBar() const { return _searchBar->rangeBar(); }
    MacTextField *searchField() const { return _searchBar->field(); }
    MacButton *queryButton() const { return _searchBar->button(); }
    MacButton *addButton() const { return _add; }
    MacButton *depreciationButton() const { return _depreciate; }
    StatusChip *summaryChip() const { return _summaryChip; }
    RecordList *list() const { return _list; }
    // The row of the asset number, or nullptr.
    RecordRow *rowOf(const QString &assetNo) const;

private:
    QCoro::Task<RecordScreenLoads::Found> read(std::optional<CompanyItem> company);
    void clearRecords();
    void redraw();
    void rebuildRows();
    RecordRow *buildRow(const LocalFixedAsset &asset);

    AppSession &_session;
    LocalLedger &_ledger;

    bool _running = false;
    std::vector<LocalFixedAsset> _rows;
    DepreciationPreview _preview;

    RecordSearchBar *_searchBar;
    MacButton *_add;
    MacButton *_depreciate;
    RecordInfoStrip *_summary;
    StatusChip *_summaryChip;
    RecordList *_list;
    RecordScreenLoads _loads;
};
