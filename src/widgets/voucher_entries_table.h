#pragma once

#include "models/local_voucher.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QPainter;

// A voucher's lines drawn like a paper accounting voucher (记账凭证): subject, optionally the line
// summary, and the debit and credit amounts written digit by digit into eleven unit columns from
// 亿 down to 分, then a totals row. Read-only; the owner builds a new one when the voucher changes.
// Narrower than its least width it keeps that width, so the owner's scroll area scrolls sideways.
// A subject that does not fit its cell on one line takes a second one, and the row grows: the code
// above, the name below, cut inside its upper levels so that the last level, the one that tells it
// from its siblings, shows whole; the whole subject is then the cell's tooltip.
class VoucherEntriesTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDigitCells = 11;
    static constexpr int kAmountColumnWidth = 198;
    static constexpr int kDigitRowHeight = 34;
    static constexpr int kUnitRowHeight = 22;
    static constexpr int kCreditIndent = 20;
    static constexpr int kCompactAmountColumnWidth = 154;

    VoucherEntriesTable(std::vector<LocalVoucherEntry> entries, bool showResume, QWidget *parent = nullptr);

    // The eleven digit cells (亿 .. 分) of one amount text, each empty or one digit.
    static QStringList amountToDigits(const QString &amount);
    // The unit labels of the eleven cells, left to right.
    static const QStringList &unitLabels();

    const std::vector<LocalVoucherEntry> &entries() const { return _entries; }
    bool showsResume() const { return _showResume; }
    // The totals as the totals row writes them, two decimals, signs kept.
    QString debitTotalText() const;
    QString creditTotalText() const;
    // The width at which every column has its full size, and the narrowest the owner should give
    // it: the text columns give way first, then the digit cells, down to 14 px each, so that a pane
    // beside a list still shows every digit through 分.
    static int fullTableWidth(bool showResume) { return textColumnsWidth(showResume, false) + 2 * kAmountColumnWidth; }
    static int minimumTableWidth(bool showResume)
    {
        return textColumnsWidth(showResume, true) + 2 * kCompactAmountColumnWidth;
    }
    int minimumTableWidth() const { return minimumTableWidth(_showResume); }
    // Narrower still, before it scrolls, only the text columns give way, by up to kTextColumnsGiveWay,
    // their subjects taking more lines: room for a list beside it that reads at a larger text scale.
    static constexpr int kTextColumnsGiveWay = 40;
    static int leastTableWidth(bool showResume) { return minimumTableWidth(showResume) - kTextColumnsGiveWay; }
    int leastTableWidth() const { return leastTableWidth(_showResume); }

    // A line's subject as its cell shows it at the present width: one text a line of the cell, and
    // whether some of the name was left out.
    struct ShownSubject {
        QStringList lines;
        bool cut = false;
    };
    ShownSubject shownSubject(std::size_t line) const { return subjectLayout(_entries.at(line), width()).shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Columns {
        QRectF subject;
        QRectF resume;
        QRectF debit;
        QRectF credit;
    };
    // Where each text of a subject cell goes, relative to the cell's top left.
    struct SubjectLayout {
        ShownSubject shown;
        QList<QRectF> boxes;
        qreal markerLeft = 0; // the side marker, 借 or 贷
        qreal rowHeight = kDigitRowHeight;
    };
    Columns columnsFor(qreal width) const;
    static int textColumnsWidth(bool showResume, bool compact);
    SubjectLayout subjectLayout(const LocalVoucherEntry &entry, qreal tableWidth) const;
    QList<qreal> rowHeights(qreal tableWidth) const;
    int tableHeight(qreal tableWidth) const;

    void _headerCell(QPainter &painter, const QRectF &box, const QString &title) const;
    void _digitLabelRow(QPainter &painter, const QRectF &box) const;
    void _digitAmountRow(QPainter &painter, const QRectF &box, const QStringList &digits) const;
    void _subjectCell(QPainter &painter, const QRectF &box, const LocalVoucherEntry &entry,
                      const SubjectLayout &layout) const;
    void _resumeCell(QPainter &painter, const QRectF &box, const QString &resume) const;
    static double _parseAmount(const QString &amount);
    void paintCellLines(QPainter &painter, const QRectF &box) const;

    std::vector<LocalVoucherEntry> _entries;
    bool _showResume;
};
