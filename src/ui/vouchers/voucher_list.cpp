#include "ui/vouchers/voucher_list.h"

#include "ui/vouchers/voucher_texts.h"
#include "widgets/app_theme.h"
#include "widgets/mac_icons.h"
#include "widgets/status_chip.h"

#include <QAbstractListModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

// Rows are the vouchers read so far; the view asks for the next page when it scrolls near the end.
class VoucherListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void reset(const std::vector<LocalVoucher> *vouchers)
    {
        beginResetModel();
        _vouchers = vouchers;
        endResetModel();
    }

    void beginAppend(int count)
    {
        const int first = rowCount();
        beginInsertRows({}, first, first + count - 1);
    }
    void endAppend() { endInsertRows(); }

    void setMoreRows(std::function<bool()> canFetch, std::function<void()> fetch)
    {
        _canFetch = std::move(canFetch);
        _fetch = std::move(fetch);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !_vouchers ? 0 : int(_vouchers->size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!_vouchers || !index.isValid() || role != Qt::DisplayRole)
            return {};
        return voucher_texts::voucherName(_vouchers->at(std::size_t(index.row())));
    }

    bool canFetchMore(const QModelIndex &parent) const override
    {
        return !parent.isValid() && _canFetch && _canFetch();
    }

    void fetchMore(const QModelIndex &parent) override
    {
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

QString subtitleOf(const LocalVoucher &voucher, bool inTrash)
{
    const QString line = voucher.date + QStringLiteral("  ") + voucher.resume;
    return inTrash ? voucher.period + QStringLiteral(" · ") + line : line;
}

class VoucherRowDelegate : public QStyledItemDelegate {
public:
    explicit VoucherRowDelegate(VoucherList *list) : QStyledItemDelegate(list), _list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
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

        int left = box.left() + kPadding;
        if (!_list->inTrash()) {
            paintCheckBox(*painter, _list->checkBoxRect(row), _list->isChecked(row), colors);
            left += kCheckSize + 12;
        }

        // The chip and the clip take the right end; the texts get what is left.
        StatusChip &chip = chipFor(voucher);
        const QSize chipSize = chip.sizeHint();
        int right = box.right() - kPadding;
        const QPoint chipAt(right - chipSize.width() + 1, box.center().y() - chipSize.height() / 2);
        right = chipAt.x() - 8;
        if (!voucher.attachmentPath.trimmed().isEmpty()) {
            mac_icons::paint(*painter, MacIcon::paperclip,
                             QRectF(right - kClipSize, box.center().y() - kClipSize / 2.0, kClipSize, kClipSize),
                             colors.textTertiary);
            right -= kClipSize + 8;
        }
        painter->save();
        painter->translate(chipAt);
        chip.resize(chipSize);
        chip.render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter->restore();

        const int textWidth = std::max(right - left, 0);
        const QFont titleFont = appFont(14, QFont::DemiBold);
        const QFont subtitleFont = appFont(12);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        const int lines = _list->inTrash() ? 2 : 1;
        const int blockHeight = titleMetrics.height() + 3 + subtitleMetrics.height() * lines;
        int y = box.center().y() - blockHeight / 2;
        painter->setFont(titleFont);
        painter->setPen(colors.textPrimary);
        painter->drawText(QRect(left, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          voucher_texts::voucherName(voucher));
        y += titleMetrics.height() + 3;
        painter->setFont(subtitleFont);
        painter->setPen(colors.textTertiary);
        QStringList subtitle{subtitleOf(voucher, _list->inTrash())};
        if (_list->inTrash())
            subtitle << QStringLiteral("删除于 ") + voucher_texts::deletedAtLabel(voucher.deletedAt);
        for (const QString &text : subtitle) {
            painter->drawText(QRect(left, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              subtitleMetrics.elidedText(text, Qt::ElideRight, textWidth));
            y += subtitleMetrics.height();
        }
        painter->restore();
    }

private:
    static void paintCheckBox(QPainter &painter, const QRect &box, bool checked, const MacPalette &colors)
    {
        const QRectF square = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(checked ? Qt::NoPen : QPen(colors.textTertiary, 1.2));
        painter.setBrush(checked ? colors.textPrimary : colors.surface);
        painter.drawRoundedRect(square, 4, 4);
        if (!checked)
            return;
        painter.setPen(QPen(AppTheme::inEffect().onPrimary(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF o = square.topLeft();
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
    _selectedId = id;
    viewport()->update();
}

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
    return visualRect(_model->index(row));
}

QRect VoucherList::checkBoxRect(int row) const
{
    const QRect box = rowRect(row);
    return QRect(box.left() + kPadding, box.center().y() - kCheckSize / 2, kCheckSize, kCheckSize);
}

void VoucherList::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    // A generous target around the box: selecting is a tap anywhere else on the row.
    if (!_inTrash && checkBoxRect(index.row()).adjusted(-8, -8, 8, 8).contains(event->position().toPoint())) {
        Q_EMIT checkToggled(index.row(), !isChecked(index.row()));
        return;
    }
    Q_EMIT rowClicked(index.row());
}

void VoucherList::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}
