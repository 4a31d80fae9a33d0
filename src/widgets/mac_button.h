#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>

class QVariantAnimation;

// primary: filled; secondary: outlined; surface: outlined, for buttons that sit on a card;
// plain: text only.
enum class MacButtonStyle { primary, secondary, surface, plain };

// The standard button of every screen. It is enabled exactly while it has an action and is not
// loading; a loading button shows a spinner in place of its caption (a plain one keeps it).
// Disabled while it has the focus, it gives the focus to its parent, so no page scrolls to follow it.
// The button never sets loading itself: the screen does, from its own busy flag.
class MacButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSpinnerSize = 16;

    MacButton(const QString &label, MacButtonStyle style, QWidget *parent = nullptr);

    // No action disables the button.
    void setOnPressed(std::function<void()> action);
    bool hasAction() const { return static_cast<bool>(_onPressed); }
    void setLoading(bool loading);
    bool isLoading() const { return _loading; }
    // Stretches the button to the full width its layout allows.
    void setExpand(bool expand);
    // A fixed height (the width stays free); nullopt for the style's own.
    void setFixedButtonHeight(std::optional<int> height);
    MacButtonStyle buttonStyle() const { return _style; }
    // A destructive action ("删除"): a primary button is filled, any other captioned, in the danger colour.
    void setDestructive(bool destructive);
    bool isDestructive() const { return _destructive; }

    // Whether the spinner is what the button shows now.
    bool showsSpinner() const;
    // The colours the button draws with now.
    QColor fillColor() const;
    QColor captionColor() const;
    QColor spinnerColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshEnabled();
    void handFocusToParent();
    QFont captionFont() const;
    int horizontalPadding() const;
    int minimumHeight() const;
    void paintSpinner(class QPainter &painter, const QRectF &box) const;

    MacButtonStyle _style;
    std::function<void()> _onPressed;
    bool _loading = false;
    bool _destructive = false;
    std::optional<int> _fixedHeight;
    QVariantAnimation *_spin = nullptr;
};
