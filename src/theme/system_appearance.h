#pragma once

#include <QDBusVariant>
#include <QObject>

class QPalette;

// Whether the desktop prefers a dark appearance, for the "system" choice. Qt 6.4 has no colour
// scheme query, so this asks the desktop portal's settings over D-Bus and follows its changes,
// and until the portal answers (or where there is none) judges the platform palette's window.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    // Takes the first guess from the application palette: make it before a theme replaces it.
    explicit SystemAppearance(QObject *parent = nullptr);

    bool isDark() const { return _dark; }
    // What the desktop reported; notifies only on a change.
    void setDark(bool dark);

    // Starts the portal query and subscribes to its changes; without a session bus nothing happens.
    void watchDesktop();

    static bool paletteLooksDark(const QPalette &palette);
    // The portal's "color-scheme" value: 1 prefers dark, 0 (no preference) and 2 prefer light.
    static bool portalSchemeIsDark(uint colorScheme);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onPortalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    bool _dark = false;
};
