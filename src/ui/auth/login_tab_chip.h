#pragma once

#include <QAbstractButton>

// One of the two tabs of the login card (e-mail, phone): the chosen one on the selected fill in
// semibold, the other on the control fill.
class LoginTabChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    explicit LoginTabChip(const QString &label, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _selected = false;
};

// A quiet underlined link below the login card ("邮箱注册", "返回登录"...).
class FooterLink : public QAbstractButton {
    Q_OBJECT
public:
    explicit FooterLink(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
