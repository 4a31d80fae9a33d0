// The real secure store: the desktop's Secret Service through QtKeychain. scripts/test runs the
// tests inside scripts/with-keyring, which starts a private D-Bus session with gnome-keyring.

#include "auth/token_store.h"
#include "util/preferences.h"
#include "util/secure_store.h"

#include "support/async.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

bool secretServiceOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

// What another program of the desktop reads from the Secret Service under QtKeychain's attributes.
QString lookUpWithSecretTool(const QString &key)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("orvane-desktop"),
                QStringLiteral("user"), key});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

template <class T> bool failsWithStoreError(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const SecureStoreError &) {
        return true;
    }
    return false;
}

const char *kProbeVariable = "ORVANE_SECURE_STORE_PROBE";

} // namespace

TEST(SystemSecureStore, KeepsTheTokenInTheSecretService)
{
    if (!secretServiceOnBus()) {
        if (qEnvironmentVariableIsSet("ORVANE_KEYRING_READY"))
            FAIL() << "scripts/with-keyring ran, but no Secret Service is on the session bus";
        GTEST_SKIP() << "no Secret Service on the session bus; run the tests with scripts/test or under "
                        "scripts/with-keyring";
    }
    const QString key = QStringLiteral("orvane_test_") + QUuid::createUuid().toString(QUuid::Id128);
    std::unique_ptr<SecureStore> store = SecureStore::createSystem();

    EXPECT_EQ(await(store->read(key)), std::nullopt);
    await(store->remove(key)); // removing an absent entry succeeds
    await(store->write(key, QStringLiteral("first")));
    await(store->write(key, QStringLiteral("令牌 second")));
    // A store made anew, as after a restart, reads what the first one wrote.
    EXPECT_EQ(await(SecureStore::createSystem()->read(key)), QStringLiteral("令牌 second"));
    EXPECT_EQ(lookUpWithSecretTool(key), QStringLiteral("令牌 second"));
    await(store->remove(key));
    EXPECT_EQ(await(store->read(key)), std::nullopt);
    EXPECT_EQ(lookUpWithSecretTool(key), QString());

    // The token store keeps its token there and nowhere else.
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    TokenStore tokens(*store, *preferences);
    const std::optional<QString> before = await(tokens.readToken());
    await(tokens.saveToken(QStringLiteral("eyJ.real-store")));
    EXPECT_EQ(lookUpWithSecretTool(QStringLiteral("ufr_jwt_token")), QStringLiteral("eyJ.real-store"));
    EXPECT_TRUE(preferences->keys().isEmpty());
    await(tokens.clear());
    EXPECT_EQ(await(tokens.readToken()), std::nullopt);
    if (before)
        await(tokens.saveToken(*before));
}

// Without a Secret Service every operation fails, and the secret is written to no file. The check
// runs in a child process whose session bus does not exist and whose home is a fresh folder.
TEST(SystemSecureStore, FailsWithoutSecretServiceAndNeverFallsBackToAFile)
{
    if (qEnvironmentVariableIsSet(kProbeVariable)) {
        std::unique_ptr<SecureStore> store = SecureStore::createSystem();
        EXPECT_TRUE(failsWithStoreError(store->write(QStringLiteral("ufr_jwt_token"), QStringLiteral("eyJ.plain"))));
        EXPECT_TRUE(failsWithStoreError(store->read(QStringLiteral("ufr_jwt_token"))));
        return;
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kProbeVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath("no-bus"));
    environment.remove(QStringLiteral("DISPLAY"));
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(variable), home.path());

    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SystemSecureStore.FailsWithoutSecretServiceAndNeverFallsBackToAFile")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();

    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("eyJ.plain")) << file.fileName().toStdString();
    }
}
