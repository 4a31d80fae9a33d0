#include "widgets/voucher_entries_table.h"

#include "widgets/app_theme.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr qint64 kMaxCents = 99'999'999'999;
constexpr qreal kCellPadding = 10;
constexpr int kHeaderRowHeight = 34;
constexpr qreal kMarkerGap = 6;
// A name on the second line of its cell may run closer to the column's line than the first.
constexpr qreal kSubjectNameRightPadding = 4;
constexpr qreal kWrappedRowPadding = 5;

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

QString subjectMarker(const LocalVoucherEntry &entry)
{
    return entry.classSide == 0 ? QStringLiteral("借") : QStringLiteral("贷");
}

QString wholeSubject(const LocalVoucherEntry &entry)
{
    return entry.classId + QStringLiteral("  ") + entry.className;
}

// A last level too long for its line, broken where the room ends at a place the line-breaking rules
// allow, so that no line starts with a closing bracket or a comma ("…（企业部分" above a lone "）"),
// or anywhere where no such place fits: every character shows.
QStringList subjectLevelBroken(const QString &level, const QFont &font, qreal room)
{
    QTextLayout layout(level, font);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        lines << level.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// A subject name in lines of the room given: whole on one line when it fits; else cut inside its
// upper levels ("管理费用-办公费" as "管…-办公费"), keeping as much of them as fits and the last
// level whole; a last level too long even for that takes a line of its own below what of the upper
// levels fits on one, and more lines when it needs them: the cell grows rather than cut it.
QStringList subjectNameLines(const QString &name, const QFont &font, qreal room)
{
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(name) <= room)
        return {name};
    const qsizetype lastLevel = name.lastIndexOf(u'-');
    if (lastLevel <= 0)
        return subjectLevelBroken(name, font, room);
    const QString tail = QStringLiteral("…") + name.mid(lastLevel);
    for (qsizetype keep = lastLevel - 1; keep >= 0; --keep) {
        const QString shown = name.left(keep) + tail;
        if (metrics.horizontalAdvance(shown) <= room)
            return {shown};
    }
    return QStringList{metrics.elidedText(name.left(lastLevel), Qt::ElideRight, room)}
           + subjectLevelBroken(name.mid(lastLevel), font, room);
}

} // namespace

VoucherEntriesTable::VoucherEntriesTable(std::vector<LocalVoucherEntry> entries, bool showResume, QWidget *parent)
    : QWidget(parent), _entries(std::move(entries)), _showResume(showResume)
{
    setObjectName(QStringLiteral("voucherEntriesTable"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Narrower, a subject may take a second line: the owner's layout or scroll area asks the height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // At least the height of one-line rows; heightForWidth gives the rest.
    setMinimumSize(leastTableWidth(), tableHeight(std::numeric_limits<int>::max()));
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

QList<qreal> VoucherEntriesTable::rowHeights(qreal tableWidth) const
{
    QList<qreal> heights;
    heights.reserve(qsizetype(_entries.size()));
    for (const LocalVoucherEntry &entry : _entries)
        heights << subjectLayout(entry, tableWidth).rowHeight;
    return heights;
}

int VoucherEntriesTable::tableHeight(qreal tableWidth) const
{
    qreal rows = kDigitRowHeight; // the totals
    for (qreal height : rowHeights(tableWidth))
        rows += height;
    return kHeaderRowHeight + kUnitRowHeight + int(rows);
}

int VoucherEntriesTable::heightForWidth(int width) const
{
    return tableHeight(width);
}

QSize VoucherEntriesTable::sizeHint() const
{
    // As tall as at the narrowest width: a layout keeps a fixed-height widget within its hint, and
    // the height for any width fits under this one.
    return {fullTableWidth(_showResume), tableHeight(leastTableWidth())};
}

QSize VoucherEntriesTable::minimumSizeHint() const
{
    return minimumSize();
}

VoucherEntriesTable::SubjectLayout VoucherEntriesTable::subjectLayout(const LocalVoucherEntry &entry,
                                                                      qreal tableWidth) const
{
    const qreal column = columnsFor(tableWidth).subject.width();
    // A credit line starts further right, as on paper.
    const qreal indent = kCellPadding + (entry.classSide == 0 ? 0 : kCreditIndent);
    const qreal textLeft = indent + QFontMetricsF(appFont(13, QFont::Bold)).horizontalAdvance(subjectMarker(entry))
        + kMarkerGap;
    const qreal firstRoom = std::max<qreal>(column - kCellPadding - textLeft, 0);
    const QFontMetricsF metrics(appFont(13));
    const QString whole = wholeSubject(entry);
    SubjectLayout layout;
    layout.markerLeft = indent;
    if (entry.className.isEmpty() || metrics.horizontalAdvance(whole) <= firstRoom) {
        const QString shown = metrics.elidedText(whole, Qt::ElideRight, firstRoom);
        layout.shown = {{shown}, shown != whole};
        layout.boxes = {QRectF(textLeft, 0, firstRoom, kDigitRowHeight)};
        return layout;
    }
    // The code beside the side marker, the name below them both.
    const qreal lineHeight = std::ceil(metrics.lineSpacing());
    const qreal nameRoom = std::max<qreal>(column - kSubjectNameRightPadding - indent, 0);
    const QString code = metrics.elidedText(entry.classId, Qt::ElideRight, firstRoom);
    const QStringList name = subjectNameLines(entry.className, appFont(13), nameRoom);
    layout.shown = {QStringList{code} + name, code != entry.classId || name.join(QString()) != entry.className};
    const qsizetype lines = layout.shown.lines.size();
    layout.rowHeight = std::max<qreal>(kDigitRowHeight, lines * lineHeight + 2 * kWrappedRowPadding);
    const qreal top = (layout.rowHeight - lines * lineHeight) / 2;
    layout.boxes = {QRectF(textLeft, top, firstRoom, lineHeight)};
    for (qsizetype line = 1; line < lines; ++line)
        layout.boxes << QRectF(indent, top + line * lineHeight, nameRoom, lineHeight);
    return layout;
}

int VoucherEntriesTable::textColumnsWidth(bool showResume, bool compact)
{
    if (showResume)
        return compact ? 300 : 360;
    return compact ? 160 : 200;
}

VoucherEntriesTable::Columns VoucherEntriesTable::columnsFor(qreal width) const
{
    const qreal shown = std::max<qreal>(width, leastTableWidth());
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

    // A scroll area may make the widget taller than the table: the surface shows below the lines.
    painter.fillRect(rect(), colors.surface);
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
    QList<qreal> lineBottoms;
    for (const LocalVoucherEntry &entry : _entries) {
        const SubjectLayout subject = subjectLayout(entry, width());
        const qreal height = subject.rowHeight;
        painter.fillRect(QRectF(0, top, tableWidth, height), colors.surface);
        _subjectCell(painter, row(columns.subject, top, height), entry, subject);
        if (_showResume)
            _resumeCell(painter, row(columns.resume, top, height), entry.resume);
        const QStringList digits = amountToDigits(entry.amount);
        _digitAmountRow(painter, row(columns.debit, top, height), entry.classSide == 0 ? digits : blank);
        _digitAmountRow(painter, row(columns.credit, top, height), entry.classSide == 1 ? digits : blank);
        top += height;
        lineBottoms << top;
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
    for (qreal y : lineBottoms)
        painter.drawLine(QPointF(0, y + 0.5), QPointF(tableWidth, y + 0.5));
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

void VoucherEntriesTable::_subjectCell(QPainter &painter, const QRectF &box, const LocalVoucherEntry &entry,
                                       const SubjectLayout &layout) const
{
    const QRectF first = layout.boxes.first().translated(box.topLeft());
    const qreal markerLeft = box.left() + layout.markerLeft;
    painter.setPen(MacColors::of(this).textPrimary);
    painter.setFont(appFont(13, QFont::Bold));
    painter.drawText(QRectF(markerLeft, first.top(), first.left() - markerLeft, first.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, subjectMarker(entry));
    painter.setFont(appFont(13));
    for (qsizetype i = 0; i < layout.boxes.size(); ++i)
        painter.drawText(layout.boxes.at(i).translated(box.topLeft()), Qt::AlignLeft | Qt::AlignVCenter,
                         layout.shown.lines.at(i));
}

bool VoucherEntriesTable::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // A subject shown in part is whole in its tooltip.
    const auto *help = static_cast<QHelpEvent *>(event);
    const QList<qreal> heights = rowHeights(width());
    qreal top = kHeaderRowHeight + kUnitRowHeight;
    for (std::size_t line = 0; line < _entries.size(); ++line) {
        const QRectF cell(0, top, columnsFor(width()).subject.width(), heights.at(qsizetype(line)));
        top += cell.height();
        if (!cell.contains(help->pos()))
            continue;
        const LocalVoucherEntry &entry = _entries.at(line);
        if (subjectLayout(entry, width()).shown.cut) {
            QToolTip::showText(help->globalPos(), wholeSubject(entry), this, cell.toAlignedRect());
            return true;
        }
        break;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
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
