#pragma once

#include <QPixmap>
#include <QWidget>

// An image drawn at a fixed size and clipped to a rounded rectangle.
class RoundedImage : public QWidget {
    Q_OBJECT
public:
    RoundedImage(const QString &resource, int size, double radius, QWidget *parent = nullptr);

    bool hasImage() const { return !_image.isNull(); }
    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap _image;
    int _size;
    double _radius;
};
