#pragma once

#include <QWidget>

enum class StatusChipTone { neutral, positive, warning };

// A small rounded label that shows a state (month closed, invoice direction...). Only a neutral
// chip can be highlighted; positive and warning chips look the same either way.
class StatusChip : public QWidget {
    Q_OBJECT
public:
    StatusChip(const QString &label, StatusChipTone tone = StatusChipTone::neutral, bool highlighted = false,
               QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return _label; }
    void setTone(StatusChipTone tone);
    void setHighlighted(bool highlighted);

    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString _label;
    StatusChipTone _tone;
    bool _highlighted;
};
