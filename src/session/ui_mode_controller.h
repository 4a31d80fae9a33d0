#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

// A slot for a navigation key waiting to be taken by the shell. Nothing here fills it; the shell
// empties it with takePendingNav.
class UiModeController : public QObject {
    Q_OBJECT
public:
    explicit UiModeController(QObject *parent = nullptr) : QObject(parent) {}

    const std::optional<QString> &pendingNav() const { return _pendingNav; }

    // Nothing is stored for this state; kept so the root starts every observable the same way.
    QCoro::Task<> load() { co_return; }

    // Hands the waiting key over and empties the slot (notifying only when there was one).
    std::optional<QString> takePendingNav()
    {
        std::optional<QString> taken = std::exchange(_pendingNav, std::nullopt);
        if (taken)
            Q_EMIT changed();
        return taken;
    }

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> _pendingNav;
};
