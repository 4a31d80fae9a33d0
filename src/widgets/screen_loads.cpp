/*
 * Defers a screen's loads to the event loop, counting those still pending.
 */
#include "widgets/screen_loads.h"

#include <QTimer>

void ScreenLoads::schedule(QObject *owner, std::function<void()> load)
{
    ++_scheduled;
    QTimer::singleShot(0, owner, [this, load = std::move(load)] {
        // Lowered first, so the load does not count itself as scheduled.
        --_scheduled;
        load();
    });
}
