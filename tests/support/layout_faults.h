#pragma once

#include "widgets/busy_overlay.h"
#include "widgets/modal_sheet.h"
#include "widgets/top_toast.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

// What a person sees as broken in a shown widget tree: a child cut off by its parent, two siblings
// drawn over each other, a text field lower than its font needs.
namespace layout_faults {

// A name a failure can be traced by: class, object name and the first ancestor with a name.
inline QString nameOf(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += u'#' + widget->objectName();
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (!up->objectName().isEmpty())
            return name + QStringLiteral(" in ") + up->objectName();
    return name;
}

// Widgets that lie over others on purpose: sheets and banners over the window, a busy veil.
inline bool isOverlay(const QWidget *widget)
{
    return qobject_cast<const ModalSheet *>(widget) || qobject_cast<const TopToastBanner *>(widget)
        || qobject_cast<const BusyOverlay *>(widget);
}

// The viewport's children are the scrolled content, which runs past the viewport by design.
inline bool isScrollViewport(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

inline bool isTextField(const QWidget *widget)
{
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    // The line edit of a combo or spin box is sized by its owner.
    return qobject_cast<const QLineEdit *>(widget) && !qobject_cast<const QComboBox *>(widget->parentWidget())
        && !qobject_cast<const QAbstractSpinBox *>(widget->parentWidget());
}

inline void collect(QWidget *parent, QStringList &faults)
{
    QList<QWidget *> shown;
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow() && widget->isVisible())
            shown << widget;
    }
    const QRect room = parent->rect().adjusted(-1, -1, 1, 1);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QWidget *widget = shown[i];
        if (!isScrollViewport(parent) && !isOverlay(widget) && !room.contains(widget->geometry()))
            faults << nameOf(widget) + QStringLiteral(" cut by ") + nameOf(parent);
        // Content wider than a viewport that never scrolls sideways is cut for good.
        if (isScrollViewport(parent) && widget->width() > parent->width() + 1
            && static_cast<QAbstractScrollArea *>(parent->parentWidget())->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            faults << nameOf(widget) + QStringLiteral(" wider than ") + nameOf(parent->parentWidget());
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            QWidget *other = shown[j];
            if (isOverlay(widget) || isOverlay(other))
                continue;
            const QRect both = widget->geometry().intersected(other->geometry());
            if (both.width() > 1 && both.height() > 1)
                faults << nameOf(widget) + QStringLiteral(" over ") + nameOf(other);
        }
        if (isTextField(widget) && widget->height() < widget->minimumSizeHint().height())
            faults << nameOf(widget) + QStringLiteral(" %1 high, its font needs %2")
                                           .arg(widget->height())
                                           .arg(widget->minimumSizeHint().height());
        collect(widget, faults);
    }
}

// Every fault under root, which is shown.
inline QStringList of(QWidget *root)
{
    QStringList faults;
    collect(root, faults);
    return faults;
}

} // namespace layout_faults
