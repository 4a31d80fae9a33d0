#pragma once

#include "ui/shell/shell_sections.h"
#include "ui/workbench/workbench_rows.h"
#include "widgets/screen_loads.h"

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
class QStackedWidget;
class QVBoxLayout;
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

    QCoro::Task<> load();

    // From the start: the first load is scheduled before the first frame.
    bool isLoading() const { return _loads.isLoading(); }
    const std::vector<WorkbenchRow> &rows() const { return _rows; }
    const std::optional<QString> &errorText() const { return _errorText; }
    QList<WorkbenchRowTile *> tiles() const;
    WorkbenchRowTile *tileOf(const QString &taxId) const;
    MacButton *refreshButton() const { return _refresh; }
    QLabel *periodLabel() const { return _period; }
    QLabel *emptyLabel() const { return _empty; }

private:
    void onSessionChanged();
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

    ScreenLoads _loads;
    std::optional<QString> _errorText;
    std::vector<WorkbenchRow> _rows;
    std::optional<QString> _lastPeriod;

    QStackedWidget *_body;
    QLabel *_period;
    MacButton *_refresh;
    QLabel *_error;
    QLabel *_empty;
    QWidget *_card;
    QWidget *_rowsHost;
    QVBoxLayout *_rowsColumn;
};
