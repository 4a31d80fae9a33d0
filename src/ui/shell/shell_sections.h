#pragma once

#include "ui/shell/mac_nav_item.h"

#include <functional>

class QWidget;

// The shell's one way to change section, handed to the screens that jump elsewhere.
using SelectNav = std::function<void(const QString &key)>;

namespace shell_sections {

inline const QString kWorkbench = QStringLiteral("workbench");
inline const QString kProfile = QStringLiteral("profile");

// The fourteen sidebar entries in their order.
const QList<MacNavItem> &navItems();

// The title bar's text for a key: the entry's label, "个人中心" for the profile, empty otherwise.
QString titleFor(const QString &key);

// A new screen for the key. A section whose screen is not part of the program yet shows an empty
// page with its title; an unknown key an empty page without one.
QWidget *createScreen(const QString &key, const SelectNav &selectNav);

} // namespace shell_sections
