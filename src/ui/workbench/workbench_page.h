#pragma once

#include "ui/shell/shell_sections.h"
#include "ui/shell/record_screen_loads.h"
#include "ui/workbench/workbench_rows.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class AppSession;
class AuthController;
class DeclareApi;
class LocalLedger;
class MacButton;
class QLabel;
class RecordList;
class WorkbenchRowTile;

// "工作概览": every client company of the local books with its pending postings, unaudited
// vouchers and the declaration state of the session's period. The counts are rebuilt from the books
// on every load; the declaration states come from the server while signed in and online. The screen
// loads when first shown, on a change of the period and on "刷新", never on a change of company.
class WorkbenchPage : public QWidget {
    Q_OBJECT
public:
    // More companies than this get the upstream look-up only for the current one.
    static constexpr int kUpstreamBatchLimit = 8;

    explicit WorkbenchPage(SelectNav selectNav, QWidget *parent = nullptr);

    QCoro::Task<> load() { return _loads.load(); }

    // From the start: the first load is scheduled before the first frame.
    bool isLoading() const { return _loads.isLoading(); }
    const std::vector<WorkbenchRow> &rows() const { return _rows; }
    const std::optional<QString> &errorText() const { return _loads.error(); }
    QList<WorkbenchRowTile *> tiles() const;
    WorkbenchRowTile *tileOf(const QString &taxId) const;
    MacButton *refreshButton() const { return _refresh; }
    QLabel *periodLabel() const { return _period; }
    QLabel *emptyLabel() const;

private:
    // Every company of the books, whichever the session has chosen.
    QCoro::Task<RecordScreenLoads::Found> read(std::optional<CompanyItem>);
    // The declaration states of the rows' companies, or none when they cannot be had.
    QCoro::Task<std::optional<QMap<QString, DeclarePeriodStatus>>> fetchStatuses(QStringList taxIds, QString period);
    void redraw();
    void rebuildTiles();
    void choose(const CompanyItem &company, const QString &navKey);

    SelectNav _selectNav;
    AppSession &_session;
    AuthController &_auth;
    LocalLedger &_ledger;
    DeclareApi &_declareApi;

    std::vector<WorkbenchRow> _rows;

    QLabel *_period;
    MacButton *_refresh;
    RecordList *_list;
    RecordScreenLoads _loads;
};
