#include "ui/update/desktop_update_prompt.h"

#include "api/api_client.h"
#include "ui/update/update_dialog.h"
#include "update/desktop_update_service.h"
#include "util/service_registry.h"
#include "widgets/modal_sheet.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

bool isShown(const QPointer<QWidget> &context)
{
    return context && context->isVisible();
}

} // namespace

DesktopUpdateHost desktopUpdateHost()
{
    if (const DesktopUpdateHost *provided = services().find<DesktopUpdateHost>())
        return *provided;
    return DesktopUpdateHost::forThisMachine();
}

QCoro::Task<> maybePromptDesktopUpdate(QWidget *context)
{
    QPointer<QWidget> guard(context);
    if (!isShown(guard))
        co_return;
    try {
        DesktopUpdateService service(services().get<ApiClient>(), desktopUpdateHost());
        const DesktopUpdateCheckResult result = co_await service.check();
        if (!isShown(guard) || !result.hasUpdate)
            co_return;
        co_await showDesktopUpdateDialog(guard, result);
    } catch (...) {
        // A prompt nobody asked for never troubles the user with its failures.
    }
}

QCoro::Task<> showDesktopUpdateDialog(QWidget *context, DesktopUpdateCheckResult result)
{
    QPointer<QWidget> guard(context);
    if (!isShown(guard))
        co_return;
    const bool dismissible = !result.remote.forceUpdate;
    auto *dialog = new UpdateDialog(std::move(result));
    auto *sheet = new ModalSheet(context, dialog, dismissible);
    QObject::connect(dialog, &UpdateDialog::finished, sheet, &ModalSheet::dismiss);
    // The sheet may also go away with its window; closed() comes either way.
    AsyncLatch closed = sheet->whenClosed();
    co_await closed;
}
