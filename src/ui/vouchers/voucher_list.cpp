/*
 * Shows vouchers as painted rows, with a check box in the live tab, and reports clicks as signals.
 * The list borrows the voucher vector and the set of checked ids from its owner, so both must
 * outlive their use here and changes to them have to be announced. The model tells the view about
 * rows and paging, while the delegate asks the list itself for the voucher, the selection and the
 * checks. Painting, tooltips and hit testing share the same geometry helpers, so what is drawn and
 * what can be clicked stay aligned.
 */
#include "ui/vouchers/voucher_list.h"

#include "ui/vouchers/voucher_texts.h"
#include "widgets/app_theme.h"
#include "widgets/mac_icons.h"
#include "widgets/status_chip.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <cmath>

// Rows are the vouchers read so far; the view asks for the next page when it scrolls near the end.
class VoucherListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The vector is borrowed, not copied; a null pointer gives an empty list. The reset makes the
    // view drop its old indexes and lay out the rows again.
    void reset(const std::vector<LocalVoucher> *vouchers)
    {
        beginResetModel();
        _vouchers = vouchers;
        endResetModel();
    }

    // Call this before the vector grows, since rowCount reads its live size: with 40 vouchers and
    // a count of 20 it announces rows 40 to 59. The count must be at least 1, because Qt expects
    // the last row not to come before the first.
    void beginAppend(int count)
    {
        const int first = rowCount();
        beginInsertRows({}, first, first + count - 1);
    }
    // Call this once the vector has grown by exactly the announced count; otherwise the view and
    // the model disagree about the rows.
    void endAppend() { endInsertRows(); }

    void setMoreRows(std::function<bool()> canFetch, std::function<void()> fetch)
    {
        _canFetch = std::move(canFetch);
        _fetch = std::move(fetch);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat, so a valid parent has no children.
        return parent.isValid() || !_vouchers ? 0 : int(_vouchers->size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The delegate does not paint from here; this text serves what asks the model itself, such
        // as the view's keyboard search.
        if (!_vouchers || !index.isValid() || role != Qt::DisplayRole)
            return {};
        return voucher_texts::voucherName(_vouchers->at(std::size_t(index.row())));
    }

    bool canFetchMore(const QModelIndex &parent) const override
    {
        // Without a canFetch function there are no further pages.
        return !parent.isValid() && _canFetch && _canFetch();
    }

    void fetchMore(const QModelIndex &parent) override
    {
        // Starts the fetch and adds no rows itself; they reach the view through beginAppend and
        // endAppend or through a reset.
        if (!parent.isValid() && _fetch)
            _fetch();
    }

private:
    const std::vector<LocalVoucher> *_vouchers = nullptr;
    std::function<bool()> _canFetch;
    std::function<void()> _fetch;
};

namespace {

constexpr int kPadding = 14;
constexpr int kCheckSize = 18;
constexpr int kClipSize = 16;

// The lines under 记-N, whole: in the live tab the date and the summary; in the recycle bin the
// period before them, and when the voucher was deleted.
QStringList voucherRowSubtitle(const LocalVoucher &voucher, bool inTrash)
{
    // The live tab gives one line and the recycle bin two; paint centres the block by that number.
    const QString line = voucher.date + QStringLiteral("  ") + voucher.resume;
    if (!inTrash)
        return {line};
    return {voucher.period + QStringLiteral(" · ") + line,
            QStringLiteral("删除于 ") + voucher_texts::deletedAtLabel(voucher.deletedAt)};
}

QFont voucherRowTitleFont()
{
    return appFont(14, QFont::DemiBold);
}

QFont voucherRowSubtitleFont()
{
    return appFont(12);
}

// Where the texts of a row start: right of the check box in the live tab.
int voucherRowTextLeft(const QRect &box, bool inTrash)
{
    // In the live tab the text starts 14 + 18 + 12 = 44 pixels from the row's left edge, in the
    // recycle bin 14.
    return box.left() + kPadding + (inTrash ? 0 : kCheckSize + 12);
}

// Draws rows from the list's own state instead of the option's selection flags, as the view's
// selection is switched off.
class VoucherRowDelegate : public QStyledItemDelegate {
public:
    explicit VoucherRowDelegate(VoucherList *list) : QStyledItemDelegate(list), _list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The height depends on the tab alone, which is what lets the view use uniform item sizes;
        // the width of 0 leaves the row's width to the view.
        return {0, _list->inTrash() ? VoucherList::kTrashRowHeight : VoucherList::kActiveRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const MacPalette &colors = MacColors::of(_list);
        const int row = index.row();
        const LocalVoucher &voucher = _list->voucherAt(row);
        const QRect box = option.rect;
        painter->save();
        painter->fillRect(box, _list->isSelectedRow(row) ? colors.controlFill : colors.surface);
        painter->setPen(QPen(colors.separator, 1));
        painter->drawLine(box.bottomLeft(), box.bottomRight());
        painter->setRenderHint(QPainter::Antialiasing);

        if (!_list->inTrash())
            paintCheckBox(*painter, _list->checkBoxRect(row), _list->isChecked(row), colors);
        const int left = voucherRowTextLeft(box, _list->inTrash());
        int right = box.right() - kPadding;

        // 记-N shares its line with the clip and the chip at the right end, so that the date and
        // the summary below have the row's whole width.
        StatusChip &chip = chipFor(voucher);
        const QSize chipSize = chip.sizeHint();
        const QFontMetrics titleMetrics(voucherRowTitleFont());
        const QFontMetrics subtitleMetrics(voucherRowSubtitleFont());
        const QStringList subtitle = _list->shownSubtitle(row);
        const int titleHeight = std::max(titleMetrics.height(), chipSize.height());
        // Title line, a gap of 3 and the subtitle lines are centred in the row as one block.
        const int blockHeight = titleHeight + 3 + subtitleMetrics.height() * int(subtitle.size());
        int y = box.center().y() - blockHeight / 2;
        const int titleCentre = y + titleHeight / 2;
        // QRect's right edge is inclusive, hence the + 1: with right at 285 and a chip 50 wide,
        // the chip covers 236 to 285. The title or clip must then end by 228.
        const QPoint chipAt(right - chipSize.width() + 1, titleCentre - chipSize.height() / 2);
        right = chipAt.x() - 8;
        if (!voucher.attachmentPath.trimmed().isEmpty()) {
            mac_icons::paint(*painter, MacIcon::paperclip,
                             QRectF(right - kClipSize, titleCentre - kClipSize / 2.0, kClipSize, kClipSize),
                             colors.textTertiary);
            right -= kClipSize + 8;
        }
        painter->save();
        // The chip is drawn at the painter's origin, so the origin moves to its place and the
        // restore puts it back.
        painter->translate(chipAt);
        // The chip is not in a layout, so it needs its size set before it is rendered.
        chip.resize(chipSize);
        // DrawChildren without DrawWindowBackground lets the row's fill show around the chip.
        chip.render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter->restore();

        painter->setFont(voucherRowTitleFont());
        painter->setPen(colors.textPrimary);
        // Clamped to 0, so a very narrow row does not give a negative width.
        painter->drawText(QRect(left, y, std::max(right - left, 0), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(voucher_texts::voucherName(voucher), Qt::ElideRight,
                                                  std::max(right - left, 0)));
        y += titleHeight + 3;
        painter->setFont(voucherRowSubtitleFont());
        painter->setPen(colors.textTertiary);
        const int subtitleWidth = std::max(box.right() - kPadding - left, 0);
        // These lines come from shownSubtitle already cut to the row's width.
        for (const QString &text : subtitle) {
            painter->drawText(QRect(left, y, subtitleWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              text);
            y += subtitleMetrics.height();
        }
        painter->restore();
    }

    // A date or summary cut with "…" shows whole as the row's tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QStringList whole = voucherRowSubtitle(_list->voucherAt(index.row()), _list->inTrash());
        // Equal texts mean that nothing was cut, so a tooltip left from another row is hidden and
        // none is shown.
        if (_list->shownSubtitle(index.row()) == whole) {
            QToolTip::hideText();
            return false;
        }
        QToolTip::showText(event->globalPos(), whole.join(u'\n'), view, option.rect);
        return true;
    }

private:
    static void paintCheckBox(QPainter &painter, const QRect &box, bool checked, const MacPalette &colors)
    {
        // Moved in by half a pixel, so the thin outline falls on pixel centres and stays within
        // the box.
        const QRectF square = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(checked ? Qt::NoPen : QPen(colors.textTertiary, 1.2));
        painter.setBrush(checked ? colors.textPrimary : colors.surface);
        painter.drawRoundedRect(square, 4, 4);
        if (!checked)
            return;
        painter.setPen(QPen(AppTheme::inEffect().onPrimary(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF o = square.topLeft();
        // The tick is laid out on an 18-unit square; the inset box is 17 wide, so its points
        // shrink by 17/18.
        const qreal s = square.width() / 18.0;
        painter.drawPolyline(QPolygonF{o + QPointF(4.5, 9.5) * s, o + QPointF(7.8, 12.6) * s, o + QPointF(13.5, 6) * s});
    }

    StatusChip &chipFor(const LocalVoucher &voucher) const
    {
        if (_list->inTrash())
            return _trash;
        return voucher.auditStatus == 1 ? _audited : _unaudited;
    }

    VoucherList *_list;
    // One chip for each state is reused for all rows; they are mutable because paint is const but
    // resizes and renders them.
    mutable StatusChip _trash{QStringLiteral("回收站")};
    mutable StatusChip _audited{QStringLiteral("已审核"), StatusChipTone::neutral, true};
    mutable StatusChip _unaudited{QStringLiteral("未审核")};
};

} // namespace

VoucherList::VoucherList(QWidget *parent) : QListView(parent), _model(new VoucherListModel(this))
{
    setObjectName(QStringLiteral("voucherList"));
    setModel(_model);
    setItemDelegate(new VoucherRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    // The chosen row is tracked as _selectedId, so Qt's own selection stays off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(false);
    setStyleSheet(QStringLiteral("QListView#voucherList { border: none; }"));
}

void VoucherList::setRows(const std::vector<LocalVoucher> *vouchers, const QSet<qint64> *checkedIds, bool inTrash)
{
    _vouchers = vouchers;
    _checkedIds = checkedIds;
    // Set before the model's reset, so the new layout already gets the row height of the right
    // tab.
    _inTrash = inTrash;
    _model->reset(vouchers);
}

void VoucherList::setMoreRows(std::function<bool()> canFetch, std::function<void()> fetch)
{
    _model->setMoreRows(std::move(canFetch), std::move(fetch));
}

void VoucherList::beginAppend(int count)
{
    _model->beginAppend(count);
}

void VoucherList::endAppend()
{
    _model->endAppend();
}

void VoucherList::setSelectedId(std::optional<qint64> id)
{
    // The choice is kept as an id, not a row, so it does not depend on row positions; a repaint is
    // enough to show it.
    _selectedId = id;
    viewport()->update();
}

// The checked ids belong to the owner, who must call this after changing them, since the list gets
// no notice of its own.
void VoucherList::refreshChecks()
{
    viewport()->update();
}

int VoucherList::count() const
{
    return _model->rowCount();
}

QRect VoucherList::rowRect(int row) const
{
    // In viewport coordinates, so the result moves as the list scrolls; hold on to the row, not to
    // the rectangle.
    return visualRect(_model->index(row));
}

int VoucherList::leastReadableWidth()
{
    const QString readable = QStringLiteral("2024-12-31  核销实发…");
    const int text = int(std::ceil(QFontMetricsF(voucherRowSubtitleFont()).horizontalAdvance(readable)));
    // Undoes the sum in shownSubtitle: 44 before the text, 14 after it, and 1 because a QRect's
    // right edge is its left plus width minus 1. A text of 130 pixels needs a list 189 wide.
    return voucherRowTextLeft(QRect(), false) + text + kPadding + 1;
}

QStringList VoucherList::shownSubtitle(int row) const
{
    const QRect box = rowRect(row);
    // A row 300 wide has its right edge at 299, which leaves 299 - 14 - 44 = 241 pixels in the
    // live tab.
    const int width = std::max(box.right() - kPadding - voucherRowTextLeft(box, _inTrash), 0);
    const QFontMetrics metrics(voucherRowSubtitleFont());
    QStringList shown;
    // Both paint and the tooltip use this result, so a tooltip appears exactly when a painted line
    // was cut.
    for (const QString &line : voucherRowSubtitle(voucherAt(row), _inTrash))
        shown << metrics.elidedText(line, Qt::ElideRight, width);
    return shown;
}

QRect VoucherList::checkBoxRect(int row) const
{
    const QRect box = rowRect(row);
    // The box is centred on the row's height, independent of the text block.
    return QRect(box.left() + kPadding, box.center().y() - kCheckSize / 2, kCheckSize, kCheckSize);
}

void VoucherList::mousePressEvent(QMouseEvent *event)
{
    // The base class is not called, so the view's own press handling does not run; a press outside
    // the rows or with another button does nothing.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    // A generous target around the box: selecting is a tap anywhere else on the row.
    if (!_inTrash && checkBoxRect(index.row()).adjusted(-8, -8, 8, 8).contains(event->position().toPoint())) {
        // Sends the wanted new state and leaves the set alone; the receiver changes it and then
        // calls refreshChecks.
        Q_EMIT checkToggled(index.row(), !isChecked(index.row()));
        return;
    }
    Q_EMIT rowClicked(index.row());
}

void VoucherList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a quick pair as a double click; handled as a press, two fast
    // taps on a check box toggle it twice.
    mousePressEvent(event);
}
