#pragma once

#include "models/financial_statements.h"

#include <QWidget>

#include <vector>

class QLabel;
class StickyHeaderTable;
class StatementTableModel;

// A statement as the screen shows it: its title, form number and period centred above a table
// whose header row stays put. The table scrolls back to the top whenever another statement or
// period is shown, not when the same one is filtered.
class StatementSheet : public QWidget {
    Q_OBJECT
public:
    explicit StatementSheet(QWidget *parent = nullptr);

    void showBalanceSheet(const BalanceSheetReport &report, const std::vector<BalanceSheetRow> &rows);
    // The income or cash flow statement.
    void showPeriodStatement(const QString &title, const QString &formCode, const QString &periodLabel,
                             const QString &secondColumnTitle, const std::vector<IncomeStatementLine> &lines);

    StickyHeaderTable *table() const { return _table; }
    StatementTableModel *model() const { return _model; }
    QString titleText() const;
    QString formText() const;
    QString periodText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyBorder();
    void showHead(const QString &title, const QString &formCode, const QString &periodText);
    void startAfreshFor(const QString &identity);

    QLabel *_title;
    QLabel *_form;
    QLabel *_period;
    StickyHeaderTable *_table;
    StatementTableModel *_model;
    QString _identity;
};
