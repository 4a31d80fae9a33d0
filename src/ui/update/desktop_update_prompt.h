#pragma once

#include "update/desktop_update_check_result.h"
#include "update/desktop_update_host.h"

#include <QCoroTask>

class QWidget;

// Checks for a newer release and, when there is one, asks the user with the update dialog.
// Never fails; does nothing when the context is no longer shown.
QCoro::Task<> maybePromptDesktopUpdate(QWidget *context);

// Shows the update dialog over the context's window and completes when it has closed; shows
// nothing when the context is no longer shown.
QCoro::Task<> showDesktopUpdateDialog(QWidget *context, DesktopUpdateCheckResult result);

// The host that updates run on: the one provided to the services, else this machine's.
DesktopUpdateHost desktopUpdateHost();
