#include "widgets/rounded_image.h"

#include <QPainter>
#include <QPainterPath>

// The images live in the screens' static library, whose resource table the linker keeps
// only when something asks for it.
static void loadControlsResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(controls);
        return true;
    }();
    Q_UNUSED(loaded);
}

RoundedImage::RoundedImage(const QString &resource, int size, double radius, QWidget *parent)
    : QWidget(parent), _size(size), _radius(radius)
{
    loadControlsResources();
    _image.load(resource);
    setFixedSize(size, size);
}

void RoundedImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), _radius, _radius);
    painter.setClipPath(clip);
    painter.drawPixmap(rect(), _image);
}
