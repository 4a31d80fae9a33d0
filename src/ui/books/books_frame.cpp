/*
 * Wires the controls shared by the account-book screens to the hooks each screen supplies, and
 * holds the level, load and message state behind them. Control events end in a hook that loads,
 * filters or redraws, and the screen answers by calling back to show a spinner, a notice or rows.
 * A screen brackets each load with startLoad and endLoad and uses the ticket to tell whether a
 * newer load has begun. The table is laid out again only after its rows were marked as changed.
 */
#include "ui/books/books_frame.h"

#include "session/app_session.h"
#include "ui/books/books_table_view.h"
#include "ui/books/books_tables.h"
#include "ui/books/subject_level_chips.h"
#include "util/period_util.h"
#include "util/service_registry.h"
#include "widgets/book_card.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/period_range_bar.h"
#include "widgets/plain_label.h"
#include "widgets/record_search_bar.h"
#include "widgets/screen_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

// The callbacks capture this frame, so it must stay at one address while the screen can still
// deliver them.
BooksFrame::BooksFrame(QWidget *screen, Hooks hooks)
    : _screen(screen), _session(services().find<AppSession>()), _hooks(std::move(hooks)), _tools(new QHBoxLayout),
      _searchBar(new RecordSearchBar(RecordSearchBar::bookLook(QStringLiteral("搜索科目编码 / 名称 / 金额")),
                                     [this] { refilter(); })),
      _levelChips(new SubjectLevelChips), _rangeBar(new PeriodRangeBar),
      _headline(wrappedLabel(QString(), "booksHeadline")), _messageLine(wrappedLabel(QString(), "booksMessage")),
      _table(new BooksTableView), _card(new BookCard(_table, "booksEmpty"))
{
    QVBoxLayout *column = bookScreenColumn(screen);
    _tools->setSpacing(8);
    column->addLayout(_tools);
    QObject::connect(_levelChips, &SubjectLevelChips::picked, screen, [this](int level) { pickLevel(level); });
    column->addWidget(_levelChips);
    QObject::connect(_rangeBar, &PeriodRangeBar::changed, screen, [this] { _hooks.rangeChanged(); });
    column->addWidget(_rangeBar);
    column->addWidget(_headline);
    column->addWidget(_messageLine);
    column->addWidget(_card, 1);
}

void BooksFrame::start()
{
    _hooks.redraw();
    // The first frame is drawn before the session's period is taken and the first load starts.
    QTimer::singleShot(0, _screen, [this] { takeSessionPeriod(); });
    if (_session) {
        QObject::connect(_session, &AppSession::changed, _screen, [this] { followSession(); });
        // Called once by hand to record the company already chosen, so that later signals have
        // something to compare with.
        followSession();
    }
}

void BooksFrame::takeSessionPeriod()
{
    // Without a session, or with a period that normalizes to nothing, the range falls back to the
    // current month. Both ends get the same month.
    const QString period = _session ? PeriodUtil::normalize(_session->period()) : QString();
    const QString month = period.isEmpty() ? PeriodUtil::currentMonth() : period;
    _rangeBar->setRange(month, month);
    _hooks.load();
}

void BooksFrame::followSession()
{
    const std::optional<QString> taxId = _session->currentTaxId();
    // The flag tells "not looked yet" from "no company chosen": both leave _lastTaxId empty, and
    // comparing alone would miss the first call. A session change that keeps the tax id only
    // redraws.
    if (!_taxIdSeen || taxId != _lastTaxId) {
        const bool first = !_taxIdSeen;
        _taxIdSeen = true;
        _lastTaxId = taxId;
        if (_hooks.companyChanged)
            _hooks.companyChanged();
        // The first load comes with the range, once the first frame is drawn.
        if (!first)
            QTimer::singleShot(0, _screen, [this] { _hooks.load(); });
    }
    _hooks.redraw();
}

void BooksFrame::pickLevel(int level)
{
    // The chips send 0 for all levels, which is kept as no level.
    _level = level == 0 ? std::nullopt : std::optional(level);
    _levelChips->setLevel(_level);
    refilter();
}

void BooksFrame::refilter()
{
    // The order matters: the screen narrows its rows first, then the mark makes the redraw lay the
    // table out from them.
    _hooks.filter(_level, _searchBar->keyword());
    rowsChanged();
    _hooks.redraw();
}

QLineEdit *BooksFrame::searchEdit() const
{
    return _searchBar->field()->lineEdit();
}

MacButton *BooksFrame::searchButton() const
{
    return _searchBar->button();
}

bool BooksFrame::isFiltered() const
{
    // A search of spaces alone does not count as a filter.
    return !_searchBar->keyword().trimmed().isEmpty() || _level;
}

QStringList BooksFrame::periods() const
{
    return PeriodUtil::expandRange(_rangeBar->fromText(), _rangeBar->toText());
}

QString BooksFrame::rangeLabel() const
{
    return PeriodUtil::rangeLabel(_rangeBar->fromText(), _rangeBar->toText());
}

QString BooksFrame::monthSpan() const
{
    const QStringList months = periods();
    // A range of one month names it on both sides.
    return months.isEmpty() ? QString() : months.first() + QStringLiteral(" ~ ") + months.last();
}

QLabel *BooksFrame::notice() const
{
    return _card->notice();
}

bool BooksFrame::showsTable() const
{
    return _card->shows() == BookCard::Shows::table;
}

void BooksFrame::setHeadline(const QString &text)
{
    _headline->setText(text);
}

// If a second load starts while the first still runs, the first one's ticket stops being the
// latest and its result must be dropped.
quint64 BooksFrame::startLoad()
{
    _loading = true;
    _message.reset();
    return _loads.begin();
}

void BooksFrame::endLoad(std::optional<QString> message)
{
    // No ticket is checked here. A load that waited must ask isLatestLoad first, or it would end
    // the loading state of a newer one.
    _loading = false;
    _message = std::move(message);
}

void BooksFrame::showMessage()
{
    showTextIfAny(_messageLine, _message);
}

void BooksFrame::showSpinner()
{
    _card->showSpinner();
}

void BooksFrame::showNotice(const QString &text)
{
    _card->showNotice(text);
}

void BooksFrame::showRows(const std::function<BooksTable()> &layout)
{
    // Coming back from a spinner or notice with the same rows reuses the table as it stands,
    // without calling the layout.
    if (_rowsChanged)
        _table->showTable(layout());
    _rowsChanged = false;
    _card->showTable();
}
