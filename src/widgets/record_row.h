#pragma once

#include <QWidget>

#include <functional>

class ElidedLabel;
class QHBoxLayout;

// One entry of a register list: a bold title with optional chips after it, a secondary subtitle
// under it, and widgets at its end (an amount, icon buttons, a menu). A press anywhere outside
// those widgets runs the row's action, when it has one.
class RecordRow : public QWidget {
    Q_OBJECT
public:
    RecordRow(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    // Placed on the title line, after the title.
    void addTitleWidget(QWidget *widget);
    // Another secondary line under the subtitle.
    void addSubtitleLine(const QString &text);
    // Placed at the row's end, in the order added.
    void addTrailingWidget(QWidget *widget);
    void setOnPressed(std::function<void()> action);

    QString titleText() const;
    QString subtitleText() const;
    // The subtitle and the lines added under it, joined by "\n".
    QString subtitleLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ElidedLabel *_title;
    ElidedLabel *_subtitle;
    QList<ElidedLabel *> _moreLines;
    class QVBoxLayout *_text;
    QHBoxLayout *_titleLine;
    QHBoxLayout *_line;
    std::function<void()> _onPressed;
};
