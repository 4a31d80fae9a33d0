/*
 * Switches between two stacked pages: a spinner, and a card holding the empty text and the
 * scrolled rows. setLoading picks the page, while refreshEmpty picks what the card shows from the
 * row count and the force flag. The two are independent, so rows and empty text can be replaced
 * while the spinner is up. setRows rebuilds the whole column and owns the row widgets it is given.
 */
#include "widgets/record_list.h"

#include "widgets/circular_spinner.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

RecordList::RecordList(QWidget *parent) : QStackedWidget(parent)
{
    auto *spinnerPage = new QWidget(this);
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    spinnerColumn->addWidget(new CircularSpinner(32, 2.5, spinnerPage), 0, Qt::AlignCenter);
    // Has to be added first: setLoading and isShowingSpinner take index 0 to be the spinner.
    addWidget(spinnerPage);

    auto *card = new QFrame(this);
    card->setProperty("macCard", true);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(1, 6, 1, 6); // rows stay clear of the rounded corners
    _empty = new QLabel(card);
    _empty->setObjectName(QStringLiteral("emptyListText"));
    _empty->setTextFormat(Qt::PlainText);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    cardColumn->addWidget(_empty, 1);
    _scroll = new QScrollArea(card);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    _host = new QWidget(_scroll);
    _column = new QVBoxLayout(_host);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // The closing stretch keeps a short list at the top of the card.
    _column->addStretch(1);
    _scroll->setWidget(_host);
    // Has to follow setWidget, which turns background filling on for the widget it takes.
    _host->setAutoFillBackground(false); // the card shows through
    cardColumn->addWidget(_scroll, 1);
    addWidget(card);
    setCurrentIndex(0);
    refreshEmpty();
}

void RecordList::setLoading(bool loading)
{
    setCurrentIndex(loading ? 0 : 1);
}

void RecordList::setEmptyText(const QString &text, bool force)
{
    _empty->setText(text);
    _forceEmpty = force;
    refreshEmpty();
}

QString RecordList::emptyText() const
{
    return _empty->text();
}

bool RecordList::isShowingEmptyText() const
{
    // isVisibleTo tells whether the label would show once the list does, so the answer also holds
    // before the screen is on display.
    return !isShowingSpinner() && _empty->isVisibleTo(this);
}

void RecordList::setRows(const std::vector<QWidget *> &rows)
{
    // Destroys the old rows along with the dividers, so pointers kept from an earlier rows()
    // dangle and the new rows must not include old ones. The stretch has no widget, and deleting
    // null does nothing.
    while (_column->count() > 0) {
        QLayoutItem *item = _column->takeAt(0);
        delete item->widget();
        delete item;
    }
    _rows = rows;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        // Dividers go only between rows: three rows get two, a single row none.
        if (i > 0) {
            auto *divider = new QFrame(_host);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            _column->addWidget(divider);
        }
        _rows[i]->setParent(_host);
        _column->addWidget(_rows[i]);
    }
    _column->addStretch(1);
    refreshEmpty();
}

void RecordList::refreshEmpty()
{
    const bool empty = _forceEmpty || _rows.empty();
    _empty->setVisible(empty);
    _scroll->setVisible(!empty);
}
