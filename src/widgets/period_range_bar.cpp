/*
 * Puts two month fields side by side and passes the signal of either on as one changed(), without
 * saying which field it was. Each field keeps its month only as the text of its line edit; the
 * step buttons, Enter and the calendar dialog rewrite that text and then emit, so a listener reads
 * the new value. The field draws its own outline and label around the edit, and repaints them when
 * the edit gains or loses focus.
 */
#include "widgets/period_range_bar.h"

#include "util/period_util.h"
#include "widgets/app_theme.h"
#include "widgets/mac_icon_button.h"
#include "widgets/year_month_period_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace {
// The outline starts half a label line below the top, so the label sits on it.
constexpr int kLabelBand = 7;
constexpr int kOutlineHeight = 40;
constexpr int kLabelInset = 10;
} // namespace

PeriodRangeBar::PeriodRangeBar(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _from = new PeriodRangeField(QStringLiteral("起始年月"), this);
    auto *to = new QLabel(QStringLiteral("至"), this);
    to->setObjectName(QStringLiteral("periodRangeTo"));
    // The top margin matches the band above the outlines, which centres the word on the 40-pixel
    // boxes and not on the full height of 47.
    to->setContentsMargins(4, kLabelBand, 4, 0);
    _to = new PeriodRangeField(QStringLiteral("结束年月"), this);
    row->addWidget(_from);
    row->addWidget(to);
    row->addWidget(_to);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(_from, &PeriodRangeField::changed, this, &PeriodRangeBar::changed);
    connect(_to, &PeriodRangeField::changed, this, &PeriodRangeBar::changed);
}

QString PeriodRangeBar::fromText() const
{
    return _from->lineEdit()->text();
}

QString PeriodRangeBar::toText() const
{
    return _to->lineEdit()->text();
}

// Stays silent because changed() comes from the fields' own actions and is not tied to the edits'
// text signals.
void PeriodRangeBar::setRange(const QString &from, const QString &to)
{
    _from->lineEdit()->setText(from);
    _to->lineEdit()->setText(to);
}

PeriodRangeField::PeriodRangeField(const QString &label, QWidget *parent) : QWidget(parent), _label(label)
{
    setFixedWidth(PeriodRangeBar::kFieldWidth);
    setFixedHeight(kLabelBand + kOutlineHeight);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, kLabelBand, 0, 0);
    row->setSpacing(0);

    _previous = new MacIconButton(MacIcon::chevronLeft, 14, QStringLiteral("上一月"), this);
    _next = new MacIconButton(MacIcon::chevronRight, 14, QStringLiteral("下一月"), this);

    // The box takes all the width between the step buttons, the same span that outlineRect() works
    // out from their edges.
    auto *box = new QWidget(this);
    auto *inner = new QHBoxLayout(box);
    inner->setContentsMargins(6, 0, 2, 0);
    inner->setSpacing(0);
    _edit = new QLineEdit(box);
    _edit->setObjectName(QStringLiteral("periodFieldEdit"));
    _edit->setPlaceholderText(QStringLiteral("YYYY-MM"));
    _edit->setAlignment(Qt::AlignCenter);
    _edit->setAccessibleName(label);
    _edit->installEventFilter(this);
    _calendar = new MacIconButton(MacIcon::calendar, 16, QStringLiteral("选择年月"), box);
    _calendar->setMinimumSide(30);
    inner->addWidget(_edit, 1);
    inner->addWidget(_calendar);

    row->addWidget(_previous);
    row->addWidget(box, 1);
    row->addWidget(_next);

    connect(_previous, &QAbstractButton::clicked, this, [this] { shift(-1); });
    connect(_next, &QAbstractButton::clicked, this, [this] { shift(1); });
    connect(_calendar, &QAbstractButton::clicked, this, [this] { pick(); });
    // Only Enter commits typed text. Leaving the field neither rewrites nor reports it, so the
    // bar's texts can be half typed when they are read.
    connect(_edit, &QLineEdit::returnPressed, this, &PeriodRangeField::commit);
}

QRectF PeriodRangeField::outlineRect() const
{
    // QRect::right() is the last pixel inside, one less than the true edge. With step buttons 28
    // wide in a field of 210, left is 28 and right is 182; the half-pixel inset then gives an
    // outline from 28.5 to 181.5 across and 7.5 to 46.5 down. The buttons must have been laid out
    // before this is called.
    const double left = _previous->geometry().right() + 1;
    const double right = _next->geometry().left();
    return QRectF(left, kLabelBand, right - left, kOutlineHeight).adjusted(0.5, 0.5, -0.5, -0.5);
}

void PeriodRangeField::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = outlineRect();

    const QFont labelFont = appFont(11);
    const QFontMetricsF metrics(labelFont);
    // Centres the label on the outline's top line: at a text height of 14 it spans 0.5 to 14.5
    // around 7.5. The extra 8 pixels leave a gap of 4 on each side of the text.
    const QRectF labelRect(outline.left() + kLabelInset, outline.top() - metrics.height() / 2,
                           metrics.horizontalAdvance(_label) + 8, metrics.height());

    // The outline is broken where the label sits on it, so it reads on any background.
    const bool focused = _edit->hasFocus();
    painter.save();
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(labelRect.toAlignedRect())));
    painter.setPen(QPen(focused ? colors.textPrimary : colors.separator, focused ? 1.2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, 8, 8);
    // The clip has to go before the label is drawn, as it excludes exactly the label's area.
    painter.restore();

    painter.setFont(labelFont);
    painter.setPen(colors.textTertiary);
    painter.drawText(labelRect, Qt::AlignCenter, _label);
}

bool PeriodRangeField::eventFilter(QObject *watched, QEvent *event)
{
    // The outline's colour and width depend on the edit's focus, but a focus change repaints only
    // the edit, so the field asks for its own repaint. The event itself goes on to the edit.
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void PeriodRangeField::shift(int months)
{
    const QString normalized = PeriodUtil::normalize(_edit->text());
    // Text that is no month counts as the current one, so a step always replaces it: in an empty
    // field the back button writes the month before the current one.
    const QString start = normalized.isEmpty() ? PeriodUtil::currentMonth() : normalized;
    _edit->setText(PeriodUtil::shift(start, months));
    Q_EMIT changed();
}

void PeriodRangeField::commit()
{
    // A readable month is written in its one form; anything else stays as typed and is still
    // reported, so the screen can tell the user.
    const QString normalized = PeriodUtil::normalize(_edit->text());
    if (!normalized.isEmpty())
        _edit->setText(normalized);
    Q_EMIT changed();
}

QCoro::Task<> PeriodRangeField::pick()
{
    // The field may be gone by the time the dialog answers, so the code after the wait goes
    // through the guarded pointer. Leaving the dialog without a choice keeps the text and emits
    // nothing.
    QPointer<PeriodRangeField> self(this);
    auto dialog = showYearMonthPeriodPicker(this, QStringLiteral("选择年月"), _edit->text());
    const std::optional<QString> chosen = co_await dialog;
    if (!self || !chosen)
        co_return;
    self->_edit->setText(*chosen);
    Q_EMIT self->changed();
}
