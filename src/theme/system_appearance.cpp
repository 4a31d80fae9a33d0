/*
 * Keeps one flag for a dark desktop and announces its changes. The constructor guesses it from the
 * palette; watchDesktop() then subscribes to the portal's changes and sends one asynchronous read.
 * Both the reply and later signals pass through unwrapScheme and portalSchemeIsDark into setDark.
 */
#include "theme/system_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
uint unwrapScheme(QVariant value)
{
    // Peels one layer per pass, so a doubly wrapped 1 takes two passes. A value that is not a
    // number ends as 0, which counts as not dark.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt();
}

} // namespace

SystemAppearance::SystemAppearance(QObject *parent) : QObject(parent)
{
    _dark = paletteLooksDark(QGuiApplication::palette());
}

void SystemAppearance::setDark(bool dark)
{
    if (dark == _dark)
        return;
    // Stored before the signal, so a slot that calls isDark() sees the new value.
    _dark = dark;
    Q_EMIT changed();
}

bool SystemAppearance::paletteLooksDark(const QPalette &palette)
{
    // Text lighter than its window means a dark look; equal lightness counts as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool SystemAppearance::portalSchemeIsDark(uint colorScheme)
{
    return colorScheme == 1;
}

void SystemAppearance::watchDesktop()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read is sent, so a change made in between is not missed. The slot is
    // matched by its text at run time: renaming it or changing its parameter types would still
    // compile but end the updates.
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));

    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("Read"));
    read << kAppearanceNamespace << kColorSchemeKey;
    // Waits at most 2000 ms without blocking. As a child of this object the watcher dies with it.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        QDBusPendingReply<QDBusVariant> reply = *call;
        // On an error or timeout the flag stays as it was.
        if (!reply.isError())
            setDark(portalSchemeIsDark(unwrapScheme(reply.argumentAt(0))));
        call->deleteLater();
    });
}

void SystemAppearance::onPortalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    // The portal sends this signal for its other settings too.
    if (nameSpace == kAppearanceNamespace && key == kColorSchemeKey)
        setDark(portalSchemeIsDark(unwrapScheme(value.variant())));
}
