#pragma once

#include "update/desktop_update_check_result.h"

#include <QCoroTask>
#include <exception>
#include <QWidget>

class MacButton;
class QLabel;
class QProgressBar;

// The content of the update dialog: versions, notes, download progress and the two actions. A
// forced release cannot be put off: no "稍后", and a failure leaves the dialog open for a retry.
class UpdateDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 420;

    explicit UpdateDialog(DesktopUpdateCheckResult result, QWidget *parent = nullptr);

    bool isForced() const { return _result.remote.forceUpdate; }
    bool isDownloading() const { return _downloading; }
    double progress() const { return _progress; }

Q_SIGNALS:
    // The dialog wants to be closed.
    void finished();

private:
    static QString failureText(const std::exception_ptr &failure);
    QCoro::Task<> start();
    void redraw();

    DesktopUpdateCheckResult _result;
    bool _downloading = false;
    double _progress = 0;

    QLabel *_title;
    QWidget *_progressRow;
    QProgressBar *_progressBar;
    QLabel *_progressText;
    MacButton *_later;
    MacButton *_update;
};
