/*
 * Cuts a text into at most a set number of lines for the label's width and hands QLabel the result
 * joined by newlines. linesFor does the breaking; refit applies it at construction, on a resize
 * and on a font or style change, while heightForWidth runs the same breaking to tell the layout
 * the height. The uncut text stays in _fullText, since text() holds only the fitted one.
 */
#include "widgets/elided_lines_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

ElidedLinesLabel::ElidedLinesLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent), _fullText(text), _maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    // The breaks are real newlines put in by refit, so QLabel must not wrap on its own.
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    refit();
}

QStringList ElidedLinesLabel::linesFor(int width, bool *elided) const
{
    const QFontMetrics metrics(font());
    QTextLayout layout(_fullText, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    bool runsOn = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        // The last allowed line takes all the text that is left, measured in one piece, so the
        // ellipsis stands for everything cut off.
        if (lines.size() == _maxLines - 1) {
            const QString rest = _fullText.mid(line.textStart());
            runsOn = metrics.horizontalAdvance(rest) > width;
            lines << (runsOn ? metrics.elidedText(rest, Qt::ElideRight, width) : rest);
            break;
        }
        lines << _fullText.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (elided)
        *elided = runsOn;
    return lines;
}

int ElidedLinesLabel::heightForWidth(int width) const
{
    const int lines = int(std::max<qsizetype>(1, linesFor(width - contentsMargins().left() - contentsMargins().right()).size()));
    return lines * fontMetrics().lineSpacing() + contentsMargins().top() + contentsMargins().bottom();
}

QSize ElidedLinesLabel::sizeHint() const
{
    const int width = std::min(fontMetrics().horizontalAdvance(_fullText) + 2, 320);
    return {width, heightForWidth(width)};
}

QSize ElidedLinesLabel::minimumSizeHint() const
{
    return {0, fontMetrics().lineSpacing() + contentsMargins().top() + contentsMargins().bottom()};
}

void ElidedLinesLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLinesLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        refit();
}

void ElidedLinesLabel::refit()
{
    const QString shown = linesFor(contentsRect().width(), &_elided).join(u'\n');
    // setText makes the layout ask for sizes again, so an unchanged text is not set twice.
    if (shown != text())
        setText(shown);
}
