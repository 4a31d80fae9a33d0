#pragma once

#include <QByteArray>
#include <QString>

// One file the user chose, read whole into memory so that callers never keep it open.
class PickedLocalFile {
public:
    PickedLocalFile(QString name, QByteArray bytes, QString path)
        : _name(std::move(name)), _bytes(std::move(bytes)), _path(std::move(path))
    {
    }

    const QString &name() const { return _name; } // base name
    const QByteArray &bytes() const { return _bytes; }
    const QString &path() const { return _path; } // full path

private:
    QString _name;
    QByteArray _bytes;
    QString _path;
};
