/*
 * Fills the preparer name from Preferences, trimmed, and sets the loaded flag before changed(), so
 * listeners see both.
 */
#include "util/voucher_print_settings.h"

#include "util/preferences.h"

VoucherPrintSettings::VoucherPrintSettings(Preferences &preferences, QObject *parent)
    : QObject(parent), _preferences(preferences)
{
}

QCoro::Task<> VoucherPrintSettings::load()
{
    _preparerName = _preferences.string(QString::fromLatin1(kPreparerKey)).trimmed();
    _loaded = true;
    Q_EMIT changed();
    co_return;
}
