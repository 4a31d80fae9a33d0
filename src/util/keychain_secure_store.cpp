#include "util/secure_store.h"

#include <QCoroSignal>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

// The entries' service name in the desktop's Secret Service.
const QString kService = QStringLiteral("orvane-desktop");

struct JobDeleter {
    void operator()(QKeychain::Job *job) const
    {
        if (job)
            job->deleteLater();
    }
};

template <class JobType> std::unique_ptr<JobType, JobDeleter> makeJob(const QString &key)
{
    std::unique_ptr<JobType, JobDeleter> job(new JobType(kService));
    job->setAutoDelete(false);
    // A secret must never land in a plaintext file when the desktop has no secret store.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs the job and waits for its end. The start is queued so that the wait is in place before a
// job that fails at once reports it.
QCoro::Task<> run(QKeychain::Job *job)
{
    QTimer::singleShot(0, job, &QKeychain::Job::start);
    co_await qCoro(job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const QKeychain::Job &job)
{
    throw SecureStoreError(QStringLiteral("系统密钥环不可用（%1）").arg(job.errorString()).toStdString());
}

class KeychainSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto job = makeJob<QKeychain::ReadPasswordJob>(key);
        co_await run(job.get());
        if (job->error() == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (job->error() != QKeychain::NoError)
            fail(*job);
        co_return job->textData();
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        auto job = makeJob<QKeychain::WritePasswordJob>(key);
        job->setTextData(value);
        co_await run(job.get());
        if (job->error() != QKeychain::NoError)
            fail(*job);
    }

    QCoro::Task<void> remove(QString key) override
    {
        auto job = makeJob<QKeychain::DeletePasswordJob>(key);
        co_await run(job.get());
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            fail(*job);
    }
};

} // namespace

std::unique_ptr<SecureStore> SecureStore::createSystem()
{
    return std::make_unique<KeychainSecureStore>();
}
