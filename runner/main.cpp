#include "main_window.h"

#include "build_info.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(build_info::kAppName));
    QApplication::setApplicationDisplayName(QString::fromUtf8(build_info::kAppName));
    // The short version; the build number stays in build_info for whoever shows both.
    QApplication::setApplicationVersion(QString::fromUtf8(build_info::kVersion));
    QApplication::setQuitOnLastWindowClosed(true);

    MainWindow window;
    window.show();
    return app.exec();
}
