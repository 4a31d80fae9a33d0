#pragma once

#include <QStackedWidget>

#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// The list area of a register screen: a spinner while a load runs; otherwise a card that shows
// either a centred empty text or the rows, one under the other with thin dividers, scrolling.
class RecordList : public QStackedWidget {
    Q_OBJECT
public:
    explicit RecordList(QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isShowingSpinner() const { return currentIndex() == 0; }
    // Shown in place of the rows while there are none, or always while `force` is set.
    void setEmptyText(const QString &text, bool force = false);
    QString emptyText() const;
    QLabel *emptyLabel() const { return _empty; }
    bool isShowingEmptyText() const;
    // Replaces the rows; the list takes them over.
    void setRows(const std::vector<QWidget *> &rows);
    // Replaces the rows with one built for each record.
    template <class Records, class Build> void setRowsFor(const Records &records, Build build)
    {
        std::vector<QWidget *> rows;
        rows.reserve(records.size());
        for (const auto &record : records)
            rows.push_back(build(record));
        setRows(rows);
    }
    const std::vector<QWidget *> &rows() const { return _rows; }
    // The rows of one kind, in their order.
    template <class Row> QList<Row *> rowsOf() const
    {
        QList<Row *> found;
        for (QWidget *row : _rows) {
            if (auto *typed = qobject_cast<Row *>(row))
                found.append(typed);
        }
        return found;
    }

private:
    void refreshEmpty();

    QLabel *_empty;
    QScrollArea *_scroll;
    QWidget *_host;
    QVBoxLayout *_column;
    std::vector<QWidget *> _rows;
    bool _forceEmpty = false;
};
