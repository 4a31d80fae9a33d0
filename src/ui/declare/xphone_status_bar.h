#pragma once

#include "models/declare_xphone_status.h"

#include <QFrame>

#include <functional>
#include <optional>

class MacButton;
class QLabel;

struct XphoneStatusBarInputs {
    std::optional<DeclareXphoneStatus> status;
    bool actionsAllowed = false;        // signed in and online
    bool initialisationAllowed = false; // signed in, online and the screen not busy
    std::function<void()> open;         // "绑定小号" and "查看 / 发送"
    std::function<void()> initialise;   // "初始化通道"
};

// The company's tax-bureau message number at the top of the declaration screen: whether one is
// bound, and the buttons that open its dialog and initialise the declaration channel.
class XphoneStatusBar : public QFrame {
    Q_OBJECT
public:
    explicit XphoneStatusBar(const XphoneStatusBarInputs &inputs, QWidget *parent = nullptr);

    static bool isBound(const std::optional<DeclareXphoneStatus> &status);

    QString statusText() const;
    MacButton *initialiseButton() const { return _initialise; }
    MacButton *openButton() const { return _open; }

private:
    QLabel *_status;
    MacButton *_initialise;
    MacButton *_open;
};
