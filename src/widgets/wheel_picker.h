#pragma once

#include <QStringList>
#include <QWidget>

class QVariantAnimation;

// A wheel of rows with the chosen one in the middle band. The mouse wheel, a drag, the arrow keys
// or a click on a row turn it; the choice changes as soon as another row reaches the middle.
class WheelPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;
    static constexpr int kSettleMs = 160;

    explicit WheelPicker(const QStringList &rows, QWidget *parent = nullptr);

    const QStringList &rows() const { return _rows; }
    int currentIndex() const { return _current; }
    QString currentText() const { return _rows.value(_current); }
    // Clamped to the rows; moves the wheel without animation.
    void setCurrentIndex(int index);

    QSize sizeHint() const override;

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The wheel's position in rows: 0 puts the first row in the middle.
    void setPosition(double position);
    void settleAt(int index);
    int rowAt(double y) const;
    double clampedPosition(double position) const;

    QStringList _rows;
    int _current = 0;
    double _position = 0;
    int _wheelRemainder = 0;
    QVariantAnimation *_settle;
    // Drag state: where the press started and the position at that moment.
    bool _pressed = false;
    bool _dragged = false;
    double _pressY = 0;
    double _pressPosition = 0;
};
