#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

// Points the home, configuration, data, cache and state folders of the test program at a fresh
// temporary folder, before the application object exists: nothing a test or the toolkit saves
// (settings, a file dialog's history, application data) lands in the user's own folders.
class TemporaryHome {
public:
    TemporaryHome()
    {
        const QDir home(_dir.path());
        const struct {
            const char *variable;
            const char *folder;
        } places[] = {{"HOME", ""},
                      {"XDG_CONFIG_HOME", ".config"},
                      {"XDG_DATA_HOME", ".local/share"},
                      {"XDG_CACHE_HOME", ".cache"},
                      {"XDG_STATE_HOME", ".local/state"}};
        for (const auto &place : places) {
            const QString path = home.filePath(QString::fromLatin1(place.folder));
            home.mkpath(path);
            qputenv(place.variable, QDir::cleanPath(path).toLocal8Bit());
        }
    }

private:
    QTemporaryDir _dir;
};
