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
    bool isShowingEmptyText() const;
    // Replaces the rows; the list takes them over.
    void setRows(const std::vector<QWidget *> &rows);
    const std::vector<QWidget *> &rows() const { return _rows; }

private:
    void refreshEmpty();

    QLabel *_empty;
    QScrollArea *_scroll;
    QWidget *_host;
    QVBoxLayout *_column;
    std::vector<QWidget *> _rows;
    bool _forceEmpty = false;
};
