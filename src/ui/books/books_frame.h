#pragma once

#include "widgets/screen_loads.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppSession;
class BookCard;
class BooksTableView;
class MacButton;
class PeriodRangeBar;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;
class RecordSearchBar;
class SubjectLevelChips;
struct BooksTable;

// The frame the account-book screens share, top to bottom: the row of tools the screen fills
// (the search among them, where the screen places it), the level chips, the range of months, the
// headline, the message line and the card of the table. Typing in the search and picking a level
// filter the rows the screen holds. The range starts at the session's period once the first frame
// is drawn, and the first load comes then; a change of the session's company loads again on the
// next turn of the event loop. The frame keeps the state of the loads: whether one runs, the message
// the last one left, and which one started last, the only one that may show what it read.
class BooksFrame {
public:
    struct Hooks {
        // The first load and the one after a change of company.
        std::function<void()> load;
        // The range changed.
        std::function<void()> rangeChanged;
        // Narrows the screen's rows to the level (all where none) and the search text.
        std::function<void(std::optional<int> level, const QString &text)> filter;
        std::function<void()> redraw;
        // Before the redraw that follows a change of company; may be empty.
        std::function<void()> companyChanged;
    };

    BooksFrame(QWidget *screen, Hooks hooks);

    // Draws the screen and starts following the session: the last step of the screen's constructor.
    void start();

    QHBoxLayout *tools() const { return _tools; }
    RecordSearchBar *searchBar() const { return _searchBar; }
    QLineEdit *searchEdit() const;
    MacButton *searchButton() const;
    // Whether a search text or a level narrows the rows.
    bool isFiltered() const;
    SubjectLevelChips *levelChips() const { return _levelChips; }
    std::optional<int> level() const { return _level; }
    PeriodRangeBar *rangeBar() const { return _rangeBar; }
    QStringList periods() const;
    QString rangeLabel() const;
    // "first ~ last" of the range's months, empty when the range holds none.
    QString monthSpan() const;
    BooksTableView *table() const { return _table; }

    // A load starts: the screen counts as loading and its message goes; the ticket makes every
    // earlier load's stale. The screen redraws once it has decided what to show.
    quint64 startLoad();
    bool isLatestLoad(quint64 ticket) const { return _loads.isLatest(ticket); }
    // A load ended, or could not start, leaving this message where there is one.
    void endLoad(std::optional<QString> message);
    bool isLoading() const { return _loading; }
    const std::optional<QString> &message() const { return _message; }
    QLabel *notice() const;
    bool showsTable() const;

    void setHeadline(const QString &text);
    void showMessage();
    // Narrows the rows again to the level and the search text and redraws the screen.
    void refilter();
    // The rows the table shows changed: the next showRows lays it out again.
    void rowsChanged() { _rowsChanged = true; }
    void showSpinner();
    void showNotice(const QString &text);
    void showRows(const std::function<BooksTable()> &layout);

private:
    void takeSessionPeriod();
    void followSession();
    void pickLevel(int level);

    QWidget *_screen;
    AppSession *_session;
    Hooks _hooks;
    std::optional<int> _level;
    ScreenLoads _loads;
    bool _loading = true;
    std::optional<QString> _message;
    std::optional<QString> _lastTaxId;
    bool _taxIdSeen = false;
    bool _rowsChanged = true;

    QHBoxLayout *_tools;
    RecordSearchBar *_searchBar;
    SubjectLevelChips *_levelChips;
    PeriodRangeBar *_rangeBar;
    QLabel *_headline;
    QLabel *_messageLine;
    BooksTableView *_table;
    BookCard *_card;
};
