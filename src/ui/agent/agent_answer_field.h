#pragma once

#include <QPlainTextEdit>

// The answer box of an agent's question: one line high, growing with what is typed to at most
// three lines and scrolling beyond; Enter starts a new line and the length is not limited.
class AgentAnswerField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMostLines = 3;

    explicit AgentAnswerField(QWidget *parent = nullptr);

    // The lines the box shows now, 1 to kMostLines.
    int shownLines() const { return _shownLines; }

protected:
    bool event(QEvent *event) override;

private:
    void fitToText();

    int _shownLines = 0;
};
