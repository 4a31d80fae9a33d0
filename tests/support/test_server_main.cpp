// The test server as a program, with the demo account of demo_server.h, so the desktop program can
// be tried by hand against it:
//
//   build/tests/orvane_test_server --port 8765
//   ORVANE_API_BASE_URL=http://127.0.0.1:8765 build/runner/orvane
//
// Sign in with demo@orvane.cn / demo123456, or the phone 13800000000 with the SMS code 123456.

#include "support/demo_server.h"
#include "support/test_server.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>

namespace {

int portArgument(const QStringList &args)
{
    const qsizetype at = args.indexOf(QStringLiteral("--port"));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 8765;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    // Block the stop signals in every thread (the server's inherit the mask) and wait for them here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    TestServer server(portArgument(app.arguments()));
    DemoServer demo(server);

    // What the desktop sends back is printed here.
    demo.desk().setResultListener([](const AgentDeskResult &result) {
        std::printf("agent job %s, step %lld: %s\n", qPrintable(result.jobId), result.stepNo, result.body.constData());
        std::fflush(stdout);
    });
    demo.desk().setRelayListener([](const QByteArray &body) {
        std::printf("relay answer: %s\n", body.constData());
        std::fflush(stdout);
    });
    demo.desk().setAckListener([](const QString &syncId) {
        std::printf("synced posting %s booked on the desktop\n", qPrintable(syncId));
        std::fflush(stdout);
    });

    std::printf("test server on %s\n"
                "  start the program with ORVANE_API_BASE_URL=%s\n"
                "  sign in with %s / %s, or %s with the SMS code %s\n"
                "  the first sign-in queues the demo's agent jobs; a job the desktop has not taken up\n"
                "  within 10 minutes is cancelled as stale\n"
                "  Ctrl-C stops it\n",
                qPrintable(server.baseUrl()), qPrintable(server.baseUrl()), qPrintable(DemoServer::email),
                qPrintable(DemoServer::password), qPrintable(DemoServer::phone), qPrintable(DemoServer::smsCode));
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
