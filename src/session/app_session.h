#pragma once

#include "models/company_item.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class Preferences;
class SubjectSyncService;

// The state every screen shares: the company whose books are open, the accounting period and a
// navigation lock. Listeners hear changed() synchronously inside the operation: selectCompany and
// setNavigationLocked notify on every call, setPeriod only on a change.
class AppSession : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kPeriodKey = "accounting_period";

    explicit AppSession(Preferences &preferences, QObject *parent = nullptr);

    const std::optional<CompanyItem> &currentCompany() const { return _currentCompany; }
    std::optional<QString> currentTaxId() const
    {
        return _currentCompany ? std::optional(_currentCompany->taxId) : std::nullopt;
    }
    const QString &period() const { return _period; }
    bool periodLoaded() const { return _periodLoaded; }
    bool navigationLocked() const { return _navigationLocked; }
    const QString &navigationLockReason() const { return _navigationLockReason; }

    // Set once by the root right after both exist, so that choosing a company refreshes its subjects.
    SubjectSyncService *subjectSync() const { return _subjectSync; }
    void setSubjectSync(SubjectSyncService *subjectSync) { _subjectSync = subjectSync; }

    // Reads the stored period; a missing or invalid one gives the current month and stays stored.
    QCoro::Task<> load();
    void selectCompany(std::optional<CompanyItem> company);
    // False for a text that is no period (nothing changes); true otherwise, changed or not.
    bool setPeriod(const QString &period);
    void setNavigationLocked(bool locked, const std::optional<QString> &reason = std::nullopt);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _persistPeriod(QString period);

    Preferences &_preferences;
    std::optional<CompanyItem> _currentCompany;
    QString _period;
    bool _periodLoaded = false;
    SubjectSyncService *_subjectSync = nullptr;
    bool _navigationLocked = false;
    QString _navigationLockReason;
};
