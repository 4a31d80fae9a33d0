#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

class Preferences;

// The observable settings of voucher printing: the preparer's name printed on every voucher.
class VoucherPrintSettings : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kPreparerKey = "voucher_print_preparer";

    explicit VoucherPrintSettings(Preferences &preferences, QObject *parent = nullptr);

    const QString &preparerName() const { return _preparerName; }
    bool loaded() const { return _loaded; }

    // Reads the stored name (absent counts as empty), trimmed, then notifies.
    QCoro::Task<> load();
    // Keeps the trimmed name and notifies, then stores it (blank is stored as empty text); the
    // name already held changes nothing.
    QCoro::Task<> setPreparer(QString name);
    // The name to print: the stored one, else the fallback trimmed.
    QString resolvePreparer(const QString &fallback) const;

Q_SIGNALS:
    void changed();

private:
    Preferences &_preferences;
    QString _preparerName;
    bool _loaded = false;
};
