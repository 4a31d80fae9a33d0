/*
 * Holds the preparer's name in memory as a trimmed copy of one preference, so readers take it from
 * here and not from the store, and a changed name is announced before it is written.
 */
#include "documents/voucher_print_settings.h"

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

QCoro::Task<> VoucherPrintSettings::setPreparer(QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed == _preparerName)
        co_return;
    _preparerName = trimmed;
    Q_EMIT changed();
    _preferences.setValue(QString::fromLatin1(kPreparerKey), trimmed);
}

QString VoucherPrintSettings::resolvePreparer(const QString &fallback) const
{
    // Both load and setPreparer trim before they assign, so a held name of nothing but blanks is
    // already empty here.
    return _preparerName.isEmpty() ? fallback.trimmed() : _preparerName;
}
