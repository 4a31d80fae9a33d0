#include "ui/update/update_dialog.h"

#include "api/api_client.h"
#include "ui/update/desktop_update_prompt.h"
#include "update/desktop_update_service.h"
#include "update/update_errors.h"
#include "util/error_wording.h"
#include "util/service_registry.h"
#include "widgets/mac_button.h"
#include "widgets/plain_label.h"
#include "widgets/top_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// What installing does on this build, after the versions.
QString installSentence()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("更新期间请勿关闭电脑；macOS 将自动覆盖「应用程序」中的Orvane。");
#else
    return QStringLiteral("更新期间请勿关闭电脑；安装包下载并校验后将用系统默认程序打开，请按提示完成安装。");
#endif
}

} // namespace

UpdateDialog::UpdateDialog(DesktopUpdateCheckResult result, QWidget *parent)
    : QWidget(parent), _result(std::move(result))
{
    setObjectName(QStringLiteral("updateDialog"));
    setFixedWidth(kContentWidth);
    const QString version = _result.remote.version;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    _title = wrappedLabel(isForced() ? QStringLiteral("需要更新到 ") + version : QStringLiteral("发现新版本 ") + version,
                          "dialogTitle", this);
    column->addWidget(_title);
    column->addWidget(wrappedLabel(QStringLiteral("当前版本 ") + _result.local + QStringLiteral("，可更新到 ") + version +
                                       QStringLiteral("。") + installSentence(),
                                   "dialogBody", this));

    const QString notes = _result.remote.notes.trimmed();
    if (!notes.isEmpty()) {
        column->addWidget(wrappedLabel(QStringLiteral("更新说明"), "dialogSectionTitle", this));
        column->addWidget(wrappedLabel(_result.remote.notes, "updateNotes", this));
    }

    _progressRow = new QWidget(this);
    auto *progressColumn = new QVBoxLayout(_progressRow);
    progressColumn->setContentsMargins(0, 4, 0, 0);
    progressColumn->setSpacing(6);
    _progressBar = new QProgressBar(_progressRow);
    _progressBar->setTextVisible(false);
    _progressText = wrappedLabel(QString(), "dialogBody", _progressRow);
    progressColumn->addWidget(_progressBar);
    progressColumn->addWidget(_progressText);
    column->addWidget(_progressRow);

    auto *actions = new QHBoxLayout();
    actions->setContentsMargins(0, 8, 0, 0);
    actions->addStretch(1);
    _later = new MacButton(QStringLiteral("稍后"), MacButtonStyle::plain, this);
    _later->setOnPressed([this] { Q_EMIT finished(); });
    _update = new MacButton(QStringLiteral("立即更新"), MacButtonStyle::primary, this);
    actions->addWidget(_later);
    actions->addWidget(_update);
    column->addLayout(actions);

    redraw();
}

void UpdateDialog::redraw()
{
    _later->setVisible(!isForced() && !_downloading);

    _update->setText(_downloading ? QStringLiteral("更新中…") : QStringLiteral("立即更新"));
    _update->setLoading(_downloading);
    if (_downloading)
        _update->setOnPressed({});
    else
        _update->setOnPressed([this] { start(); });

    _progressRow->setVisible(_downloading);
    if (_progress > 0) {
        const double fraction = std::clamp(_progress, 0.0, 1.0);
        _progressBar->setRange(0, 1000);
        _progressBar->setValue(int(std::lround(fraction * 1000)));
        const long percent = std::lround(std::clamp(_progress * 100, 0.0, 100.0));
        _progressText->setText(QStringLiteral("下载 %1%").arg(percent));
    } else {
        _progressBar->setRange(0, 0); // indeterminate
        _progressText->setText(QStringLiteral("正在下载…"));
    }
}

QString UpdateDialog::failureText(const std::exception_ptr &failure)
{
    // The update's own ending (a package that failed its check, one left to install by hand) is
    // told as it is; only what came from the network asks for it.
    try {
        std::rethrow_exception(failure);
    } catch (const UpdateFailure &own) {
        return own.message();
    } catch (...) {
    }
    return friendlyNetworkRequired(failure, QStringLiteral("自动更新"));
}

QCoro::Task<> UpdateDialog::start()
{
    if (_downloading)
        co_return;
    _downloading = true;
    _progress = 0;
    redraw();

    QPointer<UpdateDialog> self(this);
    std::exception_ptr failure;
    try {
        DesktopUpdateService service(services().get<ApiClient>(), desktopUpdateHost());
        auto onProgress = [self](double fraction) {
            if (!self)
                return;
            self->_progress = fraction;
            self->redraw();
        };
        auto install = service.downloadAndInstall(_result.remote, onProgress);
        co_await install;
        co_return; // the new copy runs and this program is ending
    } catch (...) {
        failure = std::current_exception();
    }

    if (!self || !self->isVisible())
        co_return;
    _downloading = false;
    redraw();
    showTopToast(this, failureText(failure));
    if (!isForced())
        Q_EMIT finished();
}
