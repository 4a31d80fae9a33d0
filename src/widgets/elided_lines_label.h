#pragma once

#include <QLabel>

// A text broken anywhere to the label's width, in at most maxLines lines; the last line ends in
// "…" when the text runs on. For a file path, which has no spaces to wrap at. The style sheet gives
// the font and colour as for any label.
class ElidedLinesLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLinesLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    QString fullText() const { return _fullText; }
    // Whether the text runs on past the last line.
    bool isElided() const { return _elided; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The lines the text takes at this width, the last one elided when the text runs on.
    QStringList linesFor(int width, bool *elided = nullptr) const;
    void refit();

    QString _fullText;
    int _maxLines;
    bool _elided = false;
};
