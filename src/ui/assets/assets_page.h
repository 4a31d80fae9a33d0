#pragma once

#include "models/fixed_asset.h"
#include "widgets/screen_loads.h"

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

    QCoro::Task<> load();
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
    const std::optional<QString> &errorText() const { return _error; }
    PeriodRangeBar *rangeBar() const { return _rangeBar; }
    MacTextField *searchField() const { return _search; }
    MacButton *queryButton() const { return _query; }
    MacButton *addButton() const { return _add; }
    MacButton *depreciationButton() const { return _depreciate; }
    StatusChip *summaryChip() const { return _summaryChip; }
    RecordList *list() const { return _list; }
    // The row of the asset number, or nullptr.
    RecordRow *rowOf(const QString &assetNo) const;

private:
    void onSessionChanged();
    void scheduleLoad();
    void redraw();
    void rebuildRows();
    RecordRow *buildRow(const LocalFixedAsset &asset);

    AppSession &_session;
    LocalLedger &_ledger;

    ScreenLoads _loads;
    bool _running = false;
    std::optional<QString> _error;
    std::vector<LocalFixedAsset> _rows;
    qint64 _dueCount = 0;
    double _dueAmount = 0;
    bool _alreadyRun = false;
    std::optional<QString> _lastTaxId;
    bool _fieldsFilled = false;

    PeriodRangeBar *_rangeBar;
    MacTextField *_search;
    MacButton *_query;
    MacButton *_add;
    MacButton *_depreciate;
    QLabel *_summary;
    StatusChip *_summaryChip;
    QLabel *_errorLabel;
    RecordList *_list;
};
