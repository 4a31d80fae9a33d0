/*
 * Stacks the QR image over its caption, both centred in one column.
 */
#include "widgets/kefu_qr_card.h"

#include "widgets/rounded_image.h"

#include <QLabel>
#include <QVBoxLayout>

KefuQrCard::KefuQrCard(int size, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kCaptionGap);
    // Holds the card at the layout's size hint, so a parent's layout cannot stretch it and the gap
    // stays as set.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *code = new RoundedImage(QString::fromLatin1(kImage), size, 8, this);
    code->setAccessibleName(QStringLiteral("客服二维码"));
    column->addWidget(code, 0, Qt::AlignHCenter);

    auto *caption = new QLabel(QStringLiteral("扫码联系客服"), this);
    caption->setObjectName(QStringLiteral("kefuCaption"));
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption, 0, Qt::AlignHCenter);
}
