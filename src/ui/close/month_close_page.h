#pragma once

#include "local/close/month_close.h"
#include "local/close/year_close.h"
#include "models/period_close_info.h"
#include "widgets/screen_loads.h"

#include <QCoroTask>

#include <functional>
#include <QWidget>

#include <optional>
#include <vector>

class AppSession;
class LocalLedger;
class QFrame;
class QVBoxLayout;

// "结转结账": closes and reopens the months and the year of the session's company, with a preview
// of each. A successful close or reopen moves the session's period, which every screen follows.
// The previews load once when the screen opens, on "刷新" and after each action.
class MonthClosePage : public QWidget {
    Q_OBJECT
public:
    enum class Tab { month, year };

    explicit MonthClosePage(QWidget *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> runMonthClose();
    QCoro::Task<> reopenMonths();
    QCoro::Task<> runYearClose();
    QCoro::Task<> reopenYear();

    void setTab(Tab tab);
    Tab tab() const { return _tab; }
    bool isLoading() const { return _loading || _loads.isScheduled(); }
    bool isBusy() const { return _busy; }
    const std::optional<QString> &message() const { return _message; }
    const std::optional<MonthClosePreview> &monthPreview() const { return _monthPreview; }
    const std::optional<YearClosePreview> &yearPreview() const { return _yearPreview; }
    const std::vector<PeriodCloseInfo> &closedPeriods() const { return _closedPeriods; }
    // The card's content as drawn now (rebuilt on every redraw).
    QWidget *content() const { return _content; }

private:
    // Runs one ledger action with the screen busy, then reloads; a failure is told in the toast. The
    // action answers whether the screen is still shown.
    QCoro::Task<> runBusy(std::function<QCoro::Task<bool>()> action);
    void scheduleLoad();
    void redraw();
    QWidget *buildTabs(QWidget *parent);
    void buildMonthBody(QWidget *parent, QVBoxLayout *column);
    void buildYearBody(QWidget *parent, QVBoxLayout *column);
    void addRow(QWidget *parent, QVBoxLayout *column, const QString &label, const QString &value);
    void addRefresh(QWidget *parent, QVBoxLayout *column);

    AppSession &_session;
    LocalLedger &_ledger;

    Tab _tab = Tab::month;
    bool _loading = true;
    ScreenLoads _loads;
    bool _busy = false;
    bool _forceAuditAll = false;
    std::optional<QString> _message;
    std::optional<MonthClosePreview> _monthPreview;
    std::optional<YearClosePreview> _yearPreview;
    std::vector<PeriodCloseInfo> _closedPeriods;

    QFrame *_card;
    QVBoxLayout *_cardColumn;
    QWidget *_content = nullptr;
};
