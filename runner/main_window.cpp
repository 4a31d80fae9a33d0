#include "main_window.h"

#include "config/app_config.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(AppConfig::current().appName);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kMinWidth, kMinHeight);
    setStyleSheet(QStringLiteral("QMainWindow { background: rgb(245, 245, 247); }"));
    setCentralWidget(new QWidget(this));
}
