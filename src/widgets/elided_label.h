#pragma once

#include <QFont>
#include <QWidget>

// One line of text that ends in "…" when it does not fit, and then shows whole in its tooltip
// (unless the label has a tooltip of its own). Colour and font come from the caller; the colour is
// a palette role read at paint time so it follows the theme.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    enum class Tone { primary, secondary, tertiary };

    ElidedLabel(const QString &text, double fontSize, QFont::Weight weight, QWidget *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    // The text of which the last `keptTail` characters show whole as long as they fit: what comes
    // before them gives way first.
    void setText(const QString &text, qsizetype keptTail);
    void setTone(Tone tone);
    void setWeight(QFont::Weight weight);
    void setAlignment(Qt::Alignment alignment);
    // Whether the whole text fits in the current width.
    bool isElided() const;
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont currentFont() const;

    QString _text;
    qsizetype _keptTail = 0;
    double _fontSize;
    QFont::Weight _weight;
    Tone _tone = Tone::primary;
    Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
