#include "ui/statements/statement_sheet.h"

#include "ui/statements/statement_table_model.h"
#include "util/amount.h"
#include "widgets/app_theme.h"
#include "widgets/sticky_header_table.h"

#include <QEvent>

#include <algorithm>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString unitSuffix = QStringLiteral(" · 单位：元");

QFont weighted(QFont font, bool bold)
{
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

StatementCell labelCell(const QString &text, double size, bool bold)
{
    return {text, appFont(size, bold ? QFont::Bold : QFont::Normal), Qt::AlignLeft};
}

StatementCell lineNoCell(int lineNo, bool shown, double size)
{
    return {shown && lineNo != 0 ? QString::number(lineNo) : QString(), appFont(size), Qt::AlignHCenter, true};
}

StatementCell amountCell(double amount, bool shown, double size, bool bold)
{
    return {shown ? twoDecimalText(amount) : QString(), weighted(amountFont(size), bold), Qt::AlignRight};
}

StatementCell headCell(const QString &text, Qt::Alignment alignment, double size)
{
    return {text, appFont(size, QFont::Bold), alignment};
}

// One side of a balance-sheet row: label, line number, ending and opening balance. A heading
// shows no numbers; a side without a label no amounts.
void appendBalanceSide(std::vector<StatementCell> &cells, const QString &label, int lineNo, double ending,
                       double opening, bool bold, bool heading)
{
    const bool strong = bold || heading;
    const bool amounts = !heading && !label.isEmpty();
    cells.push_back(labelCell(label, 12, strong));
    cells.push_back(lineNoCell(lineNo, !heading, 11));
    cells.push_back(amountCell(ending, amounts, 12, strong));
    cells.push_back(amountCell(opening, amounts, 12, strong));
}

QStringList balanceAmountTexts(const std::vector<BalanceSheetRow> &rows)
{
    QStringList texts = {QStringLiteral("期末余额"), QStringLiteral("年初余额")};
    for (const BalanceSheetRow &row : rows) {
        if (!row.assetHeading && !row.assetLabel.isEmpty())
            texts << twoDecimalText(row.assetEnding) << twoDecimalText(row.assetOpening);
        if (!row.liabilityHeading && !row.liabilityLabel.isEmpty())
            texts << twoDecimalText(row.liabilityEnding) << twoDecimalText(row.liabilityOpening);
    }
    return texts;
}

QLabel *headLabel(double size, QFont::Weight weight)
{
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setFont(appFont(size, weight));
    return label;
}

} // namespace

StatementSheet::StatementSheet(QWidget *parent)
    : QWidget(parent), _title(headLabel(18, QFont::Bold)), _form(headLabel(12, QFont::Normal)),
      _period(headLabel(12, QFont::Normal)), _table(new StickyHeaderTable), _model(new StatementTableModel(this))
{
    _table->setModel(_model);
    applyBorder();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(4);
    column->addWidget(_title);
    column->addWidget(_form);
    column->addWidget(_period);
    column->addSpacing(10);
    column->addWidget(_table, 1);
}

void StatementSheet::applyBorder()
{
    const QColor line = MacColors::of(this).separator;
    TableBorder border;
    border.horizontalInside = {line, 1};
    border.bottom = {line, 1};
    _table->setBorder(border);
}

void StatementSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        applyBorder();
}

QString StatementSheet::titleText() const
{
    return _title->text();
}

QString StatementSheet::formText() const
{
    return _form->text();
}

QString StatementSheet::periodText() const
{
    return _period->text();
}

void StatementSheet::showHead(const QString &title, const QString &formCode, const QString &periodText)
{
    _title->setText(title);
    _form->setText(formCode);
    _period->setText(periodText + unitSuffix);
}

void StatementSheet::startAfreshFor(const QString &identity)
{
    if (identity == _identity)
        return;
    _identity = identity;
    _table->verticalScrollBar()->setValue(0);
    _table->horizontalScrollBar()->setValue(0);
}

void StatementSheet::showBalanceSheet(const BalanceSheetReport &report, const std::vector<BalanceSheetRow> &rows)
{
    showHead(QStringLiteral("资产负债表"), QStringLiteral("会小企01表"), report.asOfDate);
    std::vector<StatementCell> header = {
        headCell(QStringLiteral("资产"), Qt::AlignLeft, 12),
        headCell(QStringLiteral("行次"), Qt::AlignHCenter, 12),
        headCell(QStringLiteral("期末余额"), Qt::AlignRight, 12),
        headCell(QStringLiteral("年初余额"), Qt::AlignRight, 12),
        headCell(QStringLiteral("负债和所有者权益"), Qt::AlignLeft, 12),
        headCell(QStringLiteral("行次"), Qt::AlignHCenter, 12),
        headCell(QStringLiteral("期末余额"), Qt::AlignRight, 12),
        headCell(QStringLiteral("年初余额"), Qt::AlignRight, 12),
    };
    std::vector<std::vector<StatementCell>> cells;
    for (const BalanceSheetRow &row : rows) {
        std::vector<StatementCell> line;
        appendBalanceSide(line, row.assetLabel, row.assetLineNo, row.assetEnding, row.assetOpening, row.assetBold,
                          row.assetHeading);
        appendBalanceSide(line, row.liabilityLabel, row.liabilityLineNo, row.liabilityEnding, row.liabilityOpening,
                          row.liabilityBold, row.liabilityHeading);
        cells.push_back(std::move(line));
    }
    _model->setContent(std::move(header), std::move(cells));

    // The two label columns give way before the window's smallest width would hide 年初余额.
    constexpr double balanceLabelMinimumWidth = 120;
    const TableColumnWidth amount = amountColumnWidthFor(balanceAmountTexts(rows), 100, 12);
    const TableColumnWidth label = TableColumnWidth::flex(4, balanceLabelMinimumWidth);
    const TableColumnWidths widths{{0, label},
                                   {1, TableColumnWidth::fixed(44)},
                                   {2, amount},
                                   {3, amount},
                                   {4, label},
                                   {5, TableColumnWidth::fixed(44)},
                                   {6, amount},
                                   {7, amount}};
    _table->setColumnWidths(widths);
    _table->setMinimumTableWidth(std::min(960, StickyHeaderTable::fixedColumnsWidth(widths)));
    startAfreshFor(QStringLiteral("balance|") + report.asOfDate);
}

void StatementSheet::showPeriodStatement(const QString &title, const QString &formCode, const QString &periodLabel,
                                         const QString &secondColumnTitle,
                                         const std::vector<IncomeStatementLine> &lines)
{
    showHead(title, formCode, periodLabel);
    std::vector<StatementCell> header = {
        headCell(QStringLiteral("项目"), Qt::AlignLeft, 13),
        headCell(QStringLiteral("行次"), Qt::AlignHCenter, 13),
        headCell(QStringLiteral("本年累计金额"), Qt::AlignRight, 13),
        headCell(secondColumnTitle, Qt::AlignRight, 13),
    };
    QStringList amountTexts = {QStringLiteral("本年累计金额"), secondColumnTitle};
    std::vector<std::vector<StatementCell>> cells;
    for (const IncomeStatementLine &line : lines) {
        const bool numbered = line.rowNo != 0;
        const bool bold = line.bold || !numbered;
        cells.push_back({labelCell(line.name, 13, bold), lineNoCell(line.rowNo, numbered, 12),
                         amountCell(line.ytdAmount, numbered, 13, bold),
                         amountCell(line.periodAmount, numbered, 13, bold)});
        if (numbered)
            amountTexts << twoDecimalText(line.ytdAmount) << twoDecimalText(line.periodAmount);
    }
    _model->setContent(std::move(header), std::move(cells));

    const TableColumnWidth amount = amountColumnWidthFor(amountTexts, 120, 13);
    _table->setColumnWidths(
        {{0, TableColumnWidth::flex(5)}, {1, TableColumnWidth::fixed(56)}, {2, amount}, {3, amount}});
    _table->setMinimumTableWidth(720);
    startAfreshFor(formCode + u'|' + title + u'|' + periodLabel);
}
