#pragma once

#include <QMainWindow>

// The program's one main window: minimum 1024 x 768, light background at start.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 768;

    explicit MainWindow(QWidget *parent = nullptr);
};
