#include "main_window.h"

#include "build_info.h"
#include "config/app_config.h"
#include "theme/window_theme_method_channel.h"
#include "ui/bootstrap_gate_view.h"
#include "ui/orvane_app.h"
#include "util/file_size_signal.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before any thread starts or any file is written; the processes it starts inherit it.
    ignoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(build_info::kAppName));
    QApplication::setApplicationDisplayName(QString::fromUtf8(build_info::kAppName));
    // The short version; the build number stays in build_info for whoever shows both.
    QApplication::setApplicationVersion(QString::fromUtf8(build_info::kVersion));
    QApplication::setQuitOnLastWindowClosed(true);

    WindowThemeMethodChannel windowChannel;
    OrvaneApp root(AppConfig::current(), OrvaneAppStores::system(&windowChannel));

    MainWindow window;
    window.setWindowTitle(root.config().appName);
    window.setCentralWidget(root.build(&window));
    window.fitToScreen();
    window.show();
    return app.exec();
}
