#pragma once

#include "support/test_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

// One step of a job as the desk server plans it.
struct AgentDeskStep {
    QString stepType;
    QString executor = QStringLiteral("local");
    QString tool;
    QJsonObject args;
    // A server step: how many fetches of the job, after it was advanced, see it still "running";
    // the last of them sees it finished. 0 finishes it when advanced.
    int runningFetches = 0;
};

// A job as the test hands it to the desk server.
struct AgentDeskJob {
    QString jobId;
    QString taxId;
    QString period;
    QString playbook;
    QString userAsk;
    QString createdAt; // as sent; empty sends no time
    std::vector<AgentDeskStep> steps;
};

// A step result as the desktop posted it.
struct AgentDeskResult {
    QString jobId;
    qint64 stepNo = 0;
    QByteArray body;
};

// The server's side of the desktop bridge, over TestServer. Agent jobs: it plans jobs of local and
// server steps and moves them on as a server would. A reported local step succeeds or fails as its
// result says and the job moves to the next step, or fails; an advanced server step runs for a set
// number of fetches; the last step ends the job "succeeded". It lists the jobs awaiting a desktop,
// cancels, records heartbeats and results, and may serve the company list and the payroll reading of
// the income-tax roster. The phone's relayed
// requests stay pending until their result is posted; postings finished elsewhere stay pending,
// with their upload bytes, until acknowledged. Any call can be told to fail. It stands in for the
// vendor's server, the phone and the other device in tests and in the demo program.
class AgentDeskServer {
public:
    enum class Call { list, get, advance, cancel, result, heartbeat, companies, relays, relayResult, syncs, download, ack, payroll };
    using Gate = std::function<bool(const RecordedRequest &)>;

    explicit AgentDeskServer(TestServer &server, Gate signedIn = {});

    // The job waits for the desktop at its first step.
    void addJob(const AgentDeskJob &job);
    // A job served exactly as given and never moved on: listed while its "status" is
    // "awaiting_local"; only a cancel changes it.
    void addRawJob(const QJsonObject &job);
    void setCompanies(const QJsonArray &companies);
    // Serves the payroll reading from now on: these persons for any company and month. Until then
    // the route is left to a DeclareServer on the same TestServer (the demo has both).
    void setPayrollPersons(const QJsonArray &persons);
    // A request from the phone: {"request_id", "tax_id", "period", "kind", "args"}.
    void addRelay(const QJsonObject &request);
    // A finished posting for this desktop: {"sync_id", "tax_id", "period", "posting_id", "upload_id",
    // "has_file", "file_name", "posting"}, with the bytes served under its upload id.
    void addSync(const QJsonObject &item, const QByteArray &upload = {});
    // Answers the call with a failure envelope while set.
    void setFailing(Call call, bool failing = true);
    // Answers the call only after this delay from now on (counted and recorded on arrival).
    void setDelay(Call call, std::chrono::milliseconds delay);
    // Runs on a server thread for each step result received (the demo prints them).
    void setResultListener(std::function<void(const AgentDeskResult &)> listener);
    // Runs on a server thread for each relay answer and each acknowledgement received.
    void setRelayListener(std::function<void(const QByteArray &body)> listener);
    void setAckListener(std::function<void(const QString &syncId)> listener);

    // The job as the server would answer it now.
    QJsonObject job(const QString &jobId) const;
    QList<QJsonObject> heartbeats() const;
    QList<AgentDeskResult> results() const;
    QStringList cancels() const;
    int count(Call call) const;
    // The bodies of the relay results posted, in order.
    QList<QByteArray> relayResults() const;
    QStringList pendingRelays() const;
    QStringList pendingSyncs() const;
    // Every call received, in order.
    QList<Call> calls() const;

private:
    struct Step {
        AgentDeskStep plan;
        QString status = QStringLiteral("pending");
        QString message;
        QString resultJson;
        int fetchesLeft = 0;
    };
    struct Job {
        AgentDeskJob plan;
        QString status;
        qint64 currentStep = 0;
        std::vector<Step> steps;
        bool raw = false;
        QJsonObject rawJson;
    };

    void serve();
    TestReply answer(Call call, const RecordedRequest &request);
    TestReply answerLocked(Call call, const RecordedRequest &request);
    static QJsonObject toJson(const Job &job);
    static void moveTo(Job &job, qint64 stepNo);
    static void finishStep(Job &job, Step &step, bool ok);
    static Step *current(Job &job);

    TestServer &_server;
    Gate _signedIn;
    mutable QMutex _mutex;
    QList<QString> _order;
    QHash<QString, Job> _jobs;
    QJsonArray _companies;
    QJsonArray _payrollPersons;
    QSet<int> _failing;
    QHash<int, std::chrono::milliseconds> _delays;
    QHash<int, int> _counts;
    QList<Call> _calls;
    QList<QJsonObject> _relays;
    QList<QByteArray> _relayResults;
    QList<QJsonObject> _syncs;
    QHash<QString, QByteArray> _uploads;
    QList<QJsonObject> _heartbeats;
    QList<AgentDeskResult> _results;
    QStringList _cancels;
    std::function<void(const AgentDeskResult &)> _listener;
    std::function<void(const QByteArray &)> _relayListener;
    std::function<void(const QString &)> _ackListener;
};
