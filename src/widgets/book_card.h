#pragma once

#include <QFrame>

class QLabel;
class QStackedWidget;

// The card that holds a book screen's table: a spinner while a load runs, else a centred notice
// or the table, which fills the card but for its one-pixel frame.
class BookCard : public QFrame {
    Q_OBJECT
public:
    enum class Shows { spinner, notice, table };

    // The notice is styled by its object name.
    BookCard(QWidget *table, const char *noticeName, QWidget *parent = nullptr);

    void showSpinner();
    void showNotice(const QString &text);
    void showTable();
    Shows shows() const;
    QLabel *notice() const { return _notice; }

private:
    QStackedWidget *_stack;
    QWidget *_spinnerPage;
    QLabel *_notice;
    QWidget *_table;
};
