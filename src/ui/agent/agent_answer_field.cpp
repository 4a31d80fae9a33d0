#include "ui/agent/agent_answer_field.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextBlock>

#include <algorithm>

AgentAnswerField::AgentAnswerField(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("agentAnswerField"));
    setPlaceholderText(QStringLiteral("请输入简短回答"));
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitToText(); });
    fitToText();
}

bool AgentAnswerField::event(QEvent *event)
{
    const bool handled = QPlainTextEdit::event(event);
    // The style sheet's padding and the theme's font change the height of a line and the frame.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        fitToText();
    return handled;
}

void AgentAnswerField::fitToText()
{
    // The plain layout counts wrapped lines as its height.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    _shownLines = std::clamp(lines, 1, kMostLines);
    // The frame's border and the style sheet's padding are both in the contents margins.
    const QMargins margins = contentsMargins();
    const QMargins inner = viewportMargins();
    const int frame = margins.top() + margins.bottom() + inner.top() + inner.bottom();
    const int text = _shownLines * fontMetrics().lineSpacing() + 2 * int(document()->documentMargin());
    setFixedHeight(frame + text);
    setVerticalScrollBarPolicy(lines > kMostLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
