#pragma once

#include <QObject>
#include <QString>

// The action on the local data under way (a backup export, a restore or a clear) and its progress.
// One for the window, not one per settings screen: the screen can be left and opened again while
// an action runs, and every opening shows that action instead of starting another beside it.
class LocalDataActivity : public QObject {
    Q_OBJECT
public:
    enum class Kind { none, exporting, restoring, clearing };

    Kind kind() const { return _kind; }
    bool running() const { return _kind != Kind::none; }
    qint64 done() const { return _done; }
    qint64 total() const { return _total; }

    // False, and nothing changes, while another action runs.
    bool start(Kind kind);
    void setProgress(qint64 done, qint64 total);
    // Ends the action; the settings screen shown then tells message.
    void finish(const QString &message);

    // What the running action is, for a refusal: "正在导出备份" and so on.
    QString runningText() const;

Q_SIGNALS:
    void changed();
    void finished(const QString &message);

private:
    Kind _kind = Kind::none;
    qint64 _done = 0;
    qint64 _total = 0;
};
