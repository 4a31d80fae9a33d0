// The companies screen's list of 200 client companies whose passwords live in the system's secure
// store (the real Secret Service: run under scripts/with-keyring). The screen lists the companies
// without their passwords and reads those afterwards, row by row, for the rows' filled/unfilled
// flags: AfterSignIn/list is what the user waits for, AfterSignIn/passwords how long the flags take
// to follow (every company's passwords from the keyring), ListAgain a later list with them.
#include "local/local_ledger.h"
#include "util/secure_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int listedCompanies = 200;
constexpr int companiesOwner = 1;

struct KeyringCompanies {
    std::unique_ptr<SecureStore> store = SecureStore::createSystem();
    QTemporaryDir folder;
    LocalLedger ledger{folder.path()};

    KeyringCompanies()
    {
        ledger.setSecureStore(store.get());
        QCoro::waitFor(ledger.bindOwner(companiesOwner));
        for (int n = 0; n < listedCompanies; ++n) {
            const QString tag = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
            QCoro::waitFor(ledger.upsertCompany({.companyName = QStringLiteral("客户企业") + tag,
                                                 .taxId = QStringLiteral("91330100LIST") + tag,
                                                 .taxLoginPassword = QStringLiteral("tax-") + tag,
                                                 .personalTaxPassword = QStringLiteral("iit-") + tag,
                                                 .businessLoginPassword = QStringLiteral("biz-") + tag}));
        }
    }

    static KeyringCompanies &shared()
    {
        static KeyringCompanies made;
        return made;
    }
};

// Signing in again drops what was read: every list here goes to the keyring.
void AfterSignIn(benchmark::State &state, LocalLedger::Passwords passwords)
{
    KeyringCompanies &c = KeyringCompanies::shared();
    std::size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoro::waitFor(c.ledger.bindOwner(0));
        QCoro::waitFor(c.ledger.bindOwner(companiesOwner));
        state.ResumeTiming();
        listed = QCoro::waitFor(c.ledger.listCompanies({}, passwords)).size();
    }
    state.counters["companies"] = double(listed);
}

void ListAgain(benchmark::State &state)
{
    KeyringCompanies &c = KeyringCompanies::shared();
    QCoro::waitFor(c.ledger.listCompanies());
    std::size_t listed = 0;
    for (auto _ : state)
        listed = QCoro::waitFor(c.ledger.listCompanies()).size();
    state.counters["companies"] = double(listed);
}

BENCHMARK_CAPTURE(AfterSignIn, list, LocalLedger::Passwords::leftEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(AfterSignIn, passwords, LocalLedger::Passwords::read)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

bool secretServiceRuns()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!secretServiceRuns()) {
        std::printf("no Secret Service on the session bus: run under scripts/with-keyring\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
