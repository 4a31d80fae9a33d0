#pragma once

#include <QWidget>

// "手机已绑定" with a green check, or "手机未绑定（必填）" with a quiet warning sign.
class BindStatusRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 18;

    explicit BindStatusRow(const QString &label, QWidget *parent = nullptr);

    void setBound(bool bound);
    bool isBound() const { return _bound; }
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    bool _bound = false;
};
