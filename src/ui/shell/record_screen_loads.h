#pragma once

#include "models/company_item.h"
#include "widgets/screen_loads.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class AppSession;
class QLabel;
class QWidget;
struct ConfirmRequest;

// The loads of a record screen that follows the session. A change of what the screen follows
// schedules a load, and every change of the session redraws the screen. A load reads the records
// with the latest started winning; a failed read becomes the screen's error, shown in the notice
// the screen places. A screen bound to a company shows no records while none is chosen, and its
// error asks for one.
class RecordScreenLoads {
public:
    // What of the session makes the screen load again; every change of the session redraws it.
    enum class Follows { nothing, company, companyAndPeriod, period };

    // What a read found; it reaches the screen only when its load is still the latest.
    using Found = std::function<void()>;
    // Reads for the session's company as the load starts (never none on a screen bound to a
    // company). Past its first wait it may use services only: the screen may be gone by then.
    template <class Screen> using Read = QCoro::Task<Found> (Screen::*)(std::optional<CompanyItem>);

    static const QString noCompanyText;

    // A screen bound to a company passes clearWithoutCompany, which empties it while none is chosen.
    template <class Screen>
    RecordScreenLoads(Screen *screen, Follows follows, Read<Screen> read, void (Screen::*redraw)(),
                      void (Screen::*clearWithoutCompany)() = nullptr)
        : RecordScreenLoads(screen, follows, hooksOf(screen, read, redraw, clearWithoutCompany))
    {
    }

    // Starts following the session, schedules the first load and draws the screen as loading: the
    // last step of the screen's constructor.
    void start();
    // Loads on the next turn of the event loop.
    void schedule();
    QCoro::Task<> load();

    // Asks the user before a change: true once confirmed while the screen is still shown.
    QCoro::Task<bool> confirmed(ConfirmRequest request);
    // Awaits a change of the books that the screen started, tells in a toast what it did (done, where
    // not empty) or why it failed, and loads again after a success. A screen that is gone or hidden
    // by then is told nothing.
    template <class Result> QCoro::Task<> change(QCoro::Task<Result> writing, QString done)
    {
        return tell(answering(std::move(writing), std::move(done)));
    }
    // The same for a change whose result says what it did in its message.
    template <class Result> QCoro::Task<> change(QCoro::Task<Result> writing)
    {
        return tell(messageOf(std::move(writing)));
    }

    bool isLoading() const { return _loads.isLoading(); }
    const std::optional<QString> &error() const { return _error; }
    void clearError();
    // The line that shows the error, hidden while there is none; the screen places it.
    QLabel *notice() const { return _notice; }

private:
    struct Hooks {
        std::function<QCoro::Task<Found>(std::optional<CompanyItem>)> read;
        std::function<void()> redraw;
        std::function<void()> clearWithoutCompany;
    };

    template <class Screen>
    static Hooks hooksOf(Screen *screen, Read<Screen> read, void (Screen::*redraw)(), void (Screen::*clear)())
    {
        Hooks hooks;
        hooks.read = [screen, read](std::optional<CompanyItem> company) { return (screen->*read)(std::move(company)); };
        hooks.redraw = [screen, redraw] { (screen->*redraw)(); };
        if (clear)
            hooks.clearWithoutCompany = [screen, clear] { (screen->*clear)(); };
        return hooks;
    }

    RecordScreenLoads(QWidget *screen, Follows follows, Hooks hooks);
    void followSession();
    void redraw();
    void showError();
    QCoro::Task<> tell(QCoro::Task<QString> writing);

    template <class Result> static QCoro::Task<QString> answering(QCoro::Task<Result> writing, QString done)
    {
        co_await writing;
        co_return done;
    }
    template <class Result> static QCoro::Task<QString> messageOf(QCoro::Task<Result> writing)
    {
        const Result result = co_await writing;
        co_return result.message;
    }

    QWidget *_screen;
    AppSession &_session;
    Follows _follows;
    Hooks _hooks;
    ScreenLoads _loads;
    std::optional<QString> _error;
    QLabel *_notice;
    std::optional<QString> _taxId;
    QString _period;
};
