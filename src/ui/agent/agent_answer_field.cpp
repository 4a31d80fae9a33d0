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

void AgentAnswerField::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // The style sheet's padding and the theme's font change the height of a line and the frame.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        fitToText();
}

void AgentAnswerField::fitToText()
{
    // The plain layout counts wrapped lines as its height.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    _shownLines = std::clamp(lines, 1, kMostLines);
    const QMargins margins = contentsMargins();
    const int frame = 2 * frameWidth() + margins.top() + margins.bottom();
    const int text = _shownLines * fontMetrics().lineSpacing() + 2 * int(document()->documentMargin());
    setFixedHeight(frame + text);
    setVerticalScrollBarPolicy(lines > kMostLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
