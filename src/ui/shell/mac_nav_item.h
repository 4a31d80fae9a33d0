#pragma once

#include "widgets/mac_icons.h"

#include <QList>
#include <QString>

// One entry of the sidebar: the navigation key, the label (also the section's title) and the icon.
struct MacNavItem {
    QString key;
    QString label;
    MacIcon icon;
};
