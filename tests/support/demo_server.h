#pragma once

#include "support/agent_desk_server.h"
#include "support/declare_server.h"
#include "support/posting_server.h"

#include <QString>

#include <memory>

// The demo account that the test server program serves (scripts/run), on any TestServer: a user who
// signs in, two companies on the server, the chart of accounts of the first, declarations and
// payroll, smart posting of uploads, and the work the server queues for the desktop:
// - four postings finished elsewhere, dated in the order they are booked: office supplies with its
//   source file; a sale on credit; a bank statement with the month's payroll accrual, the
//   customer's payment settling the receivable, a salary payment written off automatically and a
//   social-insurance payment left waiting; then the social-insurance accrual that the waiting
//   payment can be written off against by hand;
// - a request from the phone for the month's vouchers;
// - once the user first signs in, two agent jobs for the first company: a blue invoice whose steps
//   ask a question, collect the invoice's arguments and ask for a confirmation, then a check of the
//   vouchers' balance that needs no answer.
class DemoServer {
public:
    static const QString email;
    static const QString password;
    static const QString phone;
    static const QString smsCode;
    static const QString taxId;      // the first company, which the desktop's work is for
    static const QString companyName;
    static const QString invoiceJobId;
    static const QString invoiceQuestion;

    explicit DemoServer(TestServer &server);
    ~DemoServer();
    DemoServer(const DemoServer &) = delete;
    DemoServer &operator=(const DemoServer &) = delete;

    AgentDeskServer &desk() { return _desk; }

private:
    struct State;

    void queueDeskWork();
    void queueJobs();

    std::unique_ptr<State> _state;
    DeclareServer _declare;
    PostingServer _posting;
    AgentDeskServer _desk;
};
