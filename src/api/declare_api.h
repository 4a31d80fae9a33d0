#pragma once

#include "models/declare_partner_item.h"
#include "models/declare_reports_payload.h"
#include "models/declare_status.h"
#include "models/declare_task.h"
#include "models/declare_xphone_status.h"
#include "models/iit_employee_row.h"
#include "util/wait_clock.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

class ApiClient;

// Both declaration states of a company and period, the period status with the income tax folded in.
struct ResolvedDeclareStatus {
    IitDeclarationStatus iit;
    DeclarePeriodStatus period;
    // False when either fetch failed and its default stands in.
    bool answered = true;
};

// The buyer and goods of a blue (normal) invoice; `buyerKind` 1 is a person, anything else an
// enterprise.
struct BlueInvoiceRequest {
    QString buyerName;
    QString buyerTaxId;
    int buyerKind = 0;
    QString goodsName;
    QString taxId;
    double amount = 0;
    double taxRate = 0;
};

// Tax declarations filed by the server: status, tasks and their polling, the company's records for
// declarations, the tax-bureau message number, blue invoices and the payroll roster preview.
class DeclareApi {
public:
    static constexpr std::chrono::seconds pollInterval{2};
    static constexpr std::chrono::seconds pollLimit{180};

    explicit DeclareApi(ApiClient &client, WaitClock &clock = WaitClock::system())
        : _client(client), _clock(clock)
    {
    }

    // The period as the server writes it: trimmed, without "-", "/" and ".".
    static QString toYyyyMm(const QString &period);

    QCoro::Task<DeclarePeriodStatus> getPeriodStatus(QString period, QString taxId);
    QCoro::Task<IitDeclarationStatus> getIitStatus(QString period, QString taxId);
    // Both statuses fetched together; never fails, a failed fetch leaves its default.
    QCoro::Task<ResolvedDeclareStatus> resolveDeclareStatus(QString period, QString taxId);
    QCoro::Task<QMap<QString, DeclarePeriodStatus>> batchPeriodStatus(bool includeUpstream, QString period,
                                                                     QStringList taxIds);

    QCoro::Task<DeclareTaskView> run(std::vector<IitEmployeeRow> employees, QString goal, QString period,
                                     std::optional<DeclareReportsPayload> reports, QString taxId);
    QCoro::Task<DeclareTaskView> getTask(QString taskId);
    // Polls every 2 s until the task ends; fails once it is still running after 180 s.
    QCoro::Task<DeclareTaskView> waitTask(QString taskId);
    QCoro::Task<DeclareTaskView> runAndWait(std::vector<IitEmployeeRow> employees, QString goal, QString period,
                                            std::optional<DeclareReportsPayload> reports, QString taxId);
    QCoro::Task<DeclareTaskView> issueBlueInvoice(BlueInvoiceRequest invoice);

    QCoro::Task<> saveReport(QString fileName, QString period, QString reportType, QString taxId);
    QCoro::Task<> savePartners(std::vector<DeclarePartnerItem> list, QString taxId);
    QCoro::Task<> saveLegalPerson(QString hireDate, QString idNo, QString mobile, QString name, QString taxId);

    QCoro::Task<DeclareXphoneStatus> getXphone(QString taxId);
    QCoro::Task<DeclareXphoneStatus> allocateXphone(QString taxId);
    QCoro::Task<DeclareXphoneStatus> sendXphone(QString taxId);

    QCoro::Task<IitFromPayrollResult> previewIitFromPayroll(QString period, QString taxId);

private:
    ApiClient &_client;
    WaitClock &_clock;
};
