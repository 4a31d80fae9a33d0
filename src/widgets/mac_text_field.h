#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class MacIconButton;

// The standard one-line text field: an optional caption above a filled field. The text lives in
// lineEdit(), which the screen reads and writes; the field adds no callbacks of its own.
class MacTextField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabelGap = 6;

    explicit MacTextField(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return _edit; }
    QString text() const;
    void setText(const QString &text);

    // An empty label leaves no caption line and no gap.
    void setLabel(const QString &label);
    QString label() const;
    void setHint(const QString &hint);

    // Turning password on hides the text, turning it off shows it; setting the same value again
    // keeps whatever the user chose with the eye button.
    void setPassword(bool password);
    bool isPassword() const { return _password; }
    bool isObscured() const { return _obscured; }
    // The show/hide button of a password field, nullptr otherwise.
    MacIconButton *visibilityToggle() const { return _toggle; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setObscured(bool obscured);
    void placeToggle();

    QLabel *_label;
    QLineEdit *_edit;
    MacIconButton *_toggle = nullptr;
    bool _password = false;
    bool _obscured = false;
};
