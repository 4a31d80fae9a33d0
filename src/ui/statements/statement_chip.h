#pragma once

#include <QAbstractButton>

// A rounded choice of the statements screen and its export dialog. A solid chip is filled in the
// primary text colour when chosen (statement types, the dialog's period kinds); a tinted chip is
// lightly filled and outlined (the screen's period kinds, quarters). Unchosen chips are outlined.
class StatementChip : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { solid, tinted };

    StatementChip(const QString &label, Look look, QWidget *parent = nullptr);

    void setChosen(bool chosen);
    bool isChosen() const { return _chosen; }

    QColor fillColor() const;
    QColor borderColor() const;
    QColor labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look _look;
    bool _chosen = false;
};
