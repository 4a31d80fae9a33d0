#pragma once

#include <QFrame>

#include <vector>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class StatusChip;

// One section card of the declaration screen: the bold title with its status chips at the end of
// the first line, the subtitle below (it may run over several lines) and the body at full width.
class DeclareSection : public QFrame {
    Q_OBJECT
public:
    DeclareSection(const QString &title, const QString &subtitle, std::vector<StatusChip *> chips, QWidget *body,
                   QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    const std::vector<StatusChip *> &chips() const { return _chips; }
    QWidget *body() const { return _body; }

private:
    QLabel *_title;
    QLabel *_subtitle;
    QWidget *_body;
    std::vector<StatusChip *> _chips;
};

// A column laid out on `owner` without margins, its items `spacing` apart.
QVBoxLayout *declareColumn(QWidget *owner, int spacing);

// A label and its value on one line, the label in a fixed column of 88.
QWidget *declareKeyValueRow(const QString &label, const QString &value, QWidget *parent);
