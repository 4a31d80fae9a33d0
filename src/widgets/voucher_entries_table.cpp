#include "widgets/voucher_entries_table.h"

#include "widgets/app_theme.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr qint64 kMaxCents = 99'999'999'999;
constexpr qreal kCellPadding = 10;
constexpr int kHeaderRowHeight = 34;

// Commas, whitespace and the yen signs are how people write amounts, not part of the number.
QString cleanedAmount(const QString &amount)
{
    QString cleaned;
    cleaned.reserve(amount.size());
    for (const QChar c : amount) {
        if (c == QLatin1Char(',') || c.isSpace() || c == QChar(0xFFE5) || c == QChar(0x00A5))
            continue;
        cleaned.append(c);
    }
    return cleaned.trimmed();
}

std::optional<double> readDecimal(const QString &cleaned)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (cleaned.isEmpty() || !decimal.match(cleaned).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(cleaned, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

VoucherEntriesTable::VoucherEntriesTable(std::vector<LocalVoucherEntry> entries, bool showResume, QWidget *parent)
    : QWidget(parent), _entries(std::move(entries)), _showResume(showResume)
{
    setObjectName(QStringLiteral("voucherEntriesTable"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumSize(minimumTableWidth(), tableHeight());
}

const QStringList &VoucherEntriesTable::unitLabels()
{
    static const QStringList labels = {QStringLiteral("亿"), QStringLiteral("千"), QStringLiteral("百"),
                                       QStringLiteral("十"), QStringLiteral("万"), QStringLiteral("千"),
                                       QStringLiteral("百"), QStringLiteral("十"), QStringLiteral("元"),
                                       QStringLiteral("角"), QStringLiteral("分")};
    return labels;
}

QStringList VoucherEntriesTable::amountToDigits(const QString &amount)
{
    QStringList cells(kDigitCells);
    const std::optional<double> value = readDecimal(cleanedAmount(amount));
    if (!value)
        return cells;
    // std::round takes halves away from zero; compare before converting so huge values cannot overflow.
    const double rounded = std::round(std::fabs(*value) * 100.0);
    qint64 cents = rounded >= double(kMaxCents) ? kMaxCents : static_cast<qint64>(rounded);
    if (cents == 0) {
        cells[8] = cells[9] = cells[10] = QStringLiteral("0");
        return cells;
    }
    for (int cell = kDigitCells - 1; cell >= 0 && cents > 0; --cell, cents /= 10)
        cells[cell] = QString::number(cents % 10);
    return cells;
}

double VoucherEntriesTable::_parseAmount(const QString &amount)
{
    return readDecimal(cleanedAmount(amount)).value_or(0.0);
}

QString VoucherEntriesTable::debitTotalText() const
{
    double total = 0;
    for (const LocalVoucherEntry &entry : _entries) {
        if (entry.classSide == 0)
            total += _parseAmount(entry.amount);
    }
    return QString::number(total, 'f', 2);
}

QString VoucherEntriesTable::creditTotalText() const
{
    double total = 0;
    for (const LocalVoucherEntry &entry : _entries) {
        if (entry.classSide != 0)
            total += _parseAmount(entry.amount);
    }
    return QString::number(total, 'f', 2);
}

int VoucherEntriesTable::tableHeight() const
{
    return kHeaderRowHeight + kUnitRowHeight + kDigitRowHeight * (int(_entries.size()) + 1);
}

QSize VoucherEntriesTable::sizeHint() const
{
    return {fullTableWidth(_showResume), tableHeight()};
}

QSize VoucherEntriesTable::minimumSizeHint() const
{
    return {minimumTableWidth(), tableHeight()};
}

int VoucherEntriesTable::textColumnsWidth(bool showResume, bool compact)
{
    if (showResume)
        return compact ? 300 : 360;
    return compact ? 160 : 200;
}

VoucherEntriesTable::Columns VoucherEntriesTable::columnsFor(qreal width) const
{
    const qreal shown = std::max<qreal>(width, minimumTableWidth());
    // Below the full width the text columns shrink to their compact size before the amounts do.
    const qreal amount =
        std::clamp<qreal>((shown - textColumnsWidth(_showResume, true)) / 2, kCompactAmountColumnWidth, kAmountColumnWidth);
    const qreal text = shown - 2 * amount;
    Columns columns;
    if (_showResume) {
        const qreal subject = text * 2.2 / (2.2 + 1.6);
        columns.subject = QRectF(0, 0, subject, 0);
        columns.resume = QRectF(subject, 0, text - subject, 0);
    } else {
        columns.subject = QRectF(0, 0, text, 0);
    }
    columns.debit = QRectF(text, 0, amount, 0);
    columns.credit = QRectF(text + amount, 0, amount, 0);
    return columns;
}

void VoucherEntriesTable::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const Columns columns = columnsFor(width());
    const qreal tableWidth = columns.credit.right();
    auto row = [](const QRectF &column, qreal top, qreal height) {
        return QRectF(column.left(), top, column.width(), height);
    };

    // Header and unit rows share the control fill.
    qreal top = 0;
    painter.fillRect(QRectF(0, 0, tableWidth, kHeaderRowHeight + kUnitRowHeight), colors.controlFill);
    _headerCell(painter, row(columns.subject, top, kHeaderRowHeight),
                _showResume ? QStringLiteral("科目") : QStringLiteral("会计科目"));
    if (_showResume)
        _headerCell(painter, row(columns.resume, top, kHeaderRowHeight), QStringLiteral("摘要"));
    _headerCell(painter, row(columns.debit, top, kHeaderRowHeight), QStringLiteral("借方金额"));
    _headerCell(painter, row(columns.credit, top, kHeaderRowHeight), QStringLiteral("贷方金额"));
    top += kHeaderRowHeight;
    _digitLabelRow(painter, row(columns.debit, top, kUnitRowHeight));
    _digitLabelRow(painter, row(columns.credit, top, kUnitRowHeight));
    top += kUnitRowHeight;

    const QStringList blank(kDigitCells);
    for (const LocalVoucherEntry &entry : _entries) {
        painter.fillRect(QRectF(0, top, tableWidth, kDigitRowHeight), colors.surface);
        _subjectCell(painter, row(columns.subject, top, kDigitRowHeight), entry);
        if (_showResume)
            _resumeCell(painter, row(columns.resume, top, kDigitRowHeight), entry.resume);
        const QStringList digits = amountToDigits(entry.amount);
        _digitAmountRow(painter, row(columns.debit, top, kDigitRowHeight), entry.classSide == 0 ? digits : blank);
        _digitAmountRow(painter, row(columns.credit, top, kDigitRowHeight), entry.classSide == 1 ? digits : blank);
        top += kDigitRowHeight;
    }

    painter.fillRect(QRectF(0, top, tableWidth, kDigitRowHeight), colors.controlFill);
    _headerCell(painter, row(columns.subject, top, kDigitRowHeight), QStringLiteral("合计"));
    _digitAmountRow(painter, row(columns.debit, top, kDigitRowHeight), amountToDigits(debitTotalText()));
    _digitAmountRow(painter, row(columns.credit, top, kDigitRowHeight), amountToDigits(creditTotalText()));
    top += kDigitRowHeight;

    // One grid over everything: rows, then the four (or three) column bounds below the header.
    painter.setPen(QPen(colors.separator, 1));
    painter.drawRect(QRectF(0.5, 0.5, tableWidth - 1, top - 1));
    for (qreal y : {qreal(kHeaderRowHeight), qreal(kHeaderRowHeight + kUnitRowHeight)})
        painter.drawLine(QPointF(0, y + 0.5), QPointF(tableWidth, y + 0.5));
    for (std::size_t i = 1; i <= _entries.size(); ++i) {
        const qreal y = kHeaderRowHeight + kUnitRowHeight + kDigitRowHeight * qreal(i);
        painter.drawLine(QPointF(0, y + 0.5), QPointF(tableWidth, y + 0.5));
    }
    QList<qreal> bounds{columns.debit.left(), columns.credit.left()};
    if (_showResume)
        bounds.prepend(columns.resume.left());
    for (qreal x : bounds)
        painter.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, top));
}

void VoucherEntriesTable::_headerCell(QPainter &painter, const QRectF &box, const QString &title) const
{
    painter.setPen(MacColors::of(this).textPrimary);
    painter.setFont(appFont(13, QFont::Bold));
    painter.drawText(box, Qt::AlignCenter, title);
}

void VoucherEntriesTable::paintCellLines(QPainter &painter, const QRectF &box) const
{
    const qreal cell = box.width() / kDigitCells;
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int k = 1; k < kDigitCells; ++k) {
        // The line left of 元 is doubled so the yuan stand apart from 角 and 分.
        painter.setPen(QPen(MacColors::of(this).separator, k == 8 ? 1.2 : 0.6));
        const qreal x = box.left() + cell * k;
        painter.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void VoucherEntriesTable::_digitLabelRow(QPainter &painter, const QRectF &box) const
{
    const MacPalette &colors = MacColors::of(this);
    const qreal cell = box.width() / kDigitCells;
    painter.setFont(appFont(10));
    for (int k = 0; k < kDigitCells; ++k) {
        painter.setPen(k < 8 ? colors.textTertiary : colors.textSecondary);
        painter.drawText(QRectF(box.left() + cell * k, box.top(), cell, box.height()), Qt::AlignCenter,
                         unitLabels().at(k));
    }
    paintCellLines(painter, box);
}

void VoucherEntriesTable::_digitAmountRow(QPainter &painter, const QRectF &box, const QStringList &digits) const
{
    const qreal cell = box.width() / kDigitCells;
    painter.setPen(MacColors::of(this).textPrimary);
    painter.setFont(AppTheme::inEffect().monospaceFont(13, QFont::DemiBold));
    for (int k = 0; k < kDigitCells; ++k) {
        if (!digits.at(k).isEmpty())
            painter.drawText(QRectF(box.left() + cell * k, box.top(), cell, box.height()), Qt::AlignCenter,
                             digits.at(k));
    }
    paintCellLines(painter, box);
}

void VoucherEntriesTable::_subjectCell(QPainter &painter, const QRectF &box, const LocalVoucherEntry &entry) const
{
    // A credit line starts further right, as on paper.
    const qreal indent = kCellPadding + (entry.classSide == 0 ? 0 : kCreditIndent);
    QRectF area = box.adjusted(indent, 0, -kCellPadding, 0);
    const QFont bold = appFont(13, QFont::Bold);
    const QString marker = entry.classSide == 0 ? QStringLiteral("借") : QStringLiteral("贷");
    painter.setPen(MacColors::of(this).textPrimary);
    painter.setFont(bold);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, marker);
    area.setLeft(area.left() + QFontMetricsF(bold).horizontalAdvance(marker) + 6);

    const QFont regular = appFont(13);
    const QString text = entry.classId + QStringLiteral("  ") + entry.className;
    painter.setFont(regular);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(regular).elidedText(text, Qt::ElideRight, std::max<qreal>(area.width(), 0)));
}

void VoucherEntriesTable::_resumeCell(QPainter &painter, const QRectF &box, const QString &resume) const
{
    const QRectF area = box.adjusted(kCellPadding, 0, -kCellPadding, 0);
    const QFont font = appFont(13);
    painter.setPen(MacColors::of(this).textSecondary);
    painter.setFont(font);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(resume, Qt::ElideRight, std::max<qreal>(area.width(), 0)));
}
