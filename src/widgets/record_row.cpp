/*
 * Builds a list row from nested layouts: a horizontal line holds the text column and then the
 * trailing widgets, and the column holds the title line, the subtitle and further lines. The add
 * methods extend these layouts after construction. A left press let go inside the row runs the
 * action given to setOnPressed; child widgets that accept their own mouse events keep them from
 * the row.
 */
#include "widgets/record_row.h"

#include "widgets/app_theme.h"
#include "widgets/elided_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

RecordRow::RecordRow(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recordRow"));
    _line = new QHBoxLayout(this);
    _line->setContentsMargins(18, 10, 12, 10);
    _line->setSpacing(10);

    auto *text = _text = new QVBoxLayout;
    text->setSpacing(3);
    _titleLine = new QHBoxLayout;
    _titleLine->setSpacing(8);
    _title = new ElidedLabel(title, 14, QFont::DemiBold, this);
    _titleLine->addWidget(_title, 0);
    // Takes the spare width after the title; addTitleWidget relies on this being the last item.
    _titleLine->addStretch(1);
    text->addLayout(_titleLine);
    _subtitle = new ElidedLabel(subtitle, 12, QFont::Normal, this);
    _subtitle->setTone(ElidedLabel::Tone::secondary);
    text->addWidget(_subtitle);
    _line->addLayout(text, 1);
}

void RecordRow::addTitleWidget(QWidget *widget)
{
    widget->setParent(this);
    // Inserting before the stretch keeps the widgets beside the title in the order added: with
    // only title and stretch the count is 2, so the first goes to index 1 and the next to index 2.
    _titleLine->insertWidget(_titleLine->count() - 1, widget, 0, Qt::AlignVCenter);
}

void RecordRow::addSubtitleLine(const QString &text)
{
    auto *line = new ElidedLabel(text, 12, QFont::Normal, this);
    line->setTone(ElidedLabel::Tone::secondary);
    _moreLines.append(line);
    _text->addWidget(line);
}

void RecordRow::addTrailingWidget(QWidget *widget)
{
    widget->setParent(this);
    _line->addWidget(widget, 0, Qt::AlignVCenter);
}

// An empty function removes the action and brings back the plain arrow.
void RecordRow::setOnPressed(std::function<void()> action)
{
    _onPressed = std::move(action);
    setCursor(_onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QString RecordRow::titleText() const
{
    return _title->text();
}

QString RecordRow::subtitleText() const
{
    return _subtitle->text();
}

QString RecordRow::subtitleLines() const
{
    QStringList lines{_subtitle->text()};
    for (const ElidedLabel *line : _moreLines)
        lines << line->text();
    return lines.join(u'\n');
}

void RecordRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), MacColors::of(this).surface);
}

void RecordRow::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // taking the press makes the release come here
}

void RecordRow::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // The release is delivered here even when the pointer has left the row, so the position test
    // lets the user back out by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onPressed)
        _onPressed();
}
