#pragma once

#include "models/bank_flow_tx_hint.h"

#include <QJsonObject>
#include <QString>

#include <vector>

// The answer to a smart-posting upload or retry.
struct PostingTaskBrief {
    qint64 id = 0; // the server's numeric id, kept locally as the remote id
    QString postingId;
    qint64 status = 0;
    QString taxId;

    static PostingTaskBrief fromJson(const QJsonObject &json);
    bool operator==(const PostingTaskBrief &) const = default;
};

// One proposed voucher line; lines of one `voucherGroup` form one voucher, a group beginning with
// "BF" books a bank-flow transaction.
struct PostingEntry {
    QString classId;
    QString className;
    qint64 classSide = 0; // 0 debit, 1 credit
    QString amount;       // as sent: text unchanged, a number as its decimal text
    QString resume;
    QString dateRecord;
    QString voucherGroup;

    static PostingEntry fromJson(const QJsonObject &json);
    bool operator==(const PostingEntry &) const = default;
};

// An item to be paid later (payroll, insurance, taxes).
struct PostingOpenItemHint {
    QString itemType;
    QString classId;
    QString className;
    double amount = 0;
    QString period;
    QString resume;

    static PostingOpenItemHint fromJson(const QJsonObject &json);
    bool operator==(const PostingOpenItemHint &) const = default;
};

// A fixed asset to register.
struct PostingFixedAssetHint {
    QString name;
    QString categoryId = QStringLiteral("other");
    double originalValue = 0;
    qint64 usefulYears = 0;
    QString classId;
    QString className;
    QString resume;

    static PostingFixedAssetHint fromJson(const QJsonObject &json);
    bool operator==(const PostingFixedAssetHint &) const = default;
};

// One posting task as the server reports it. Status 0 waiting, 1 processing, 2 succeeded, 3 failed.
struct PostingTaskDetail {
    qint64 id = 0;
    QString postingId;
    QString taxId;
    qint64 status = 0;
    bool balanced = false;
    QString errorMsg;
    std::vector<PostingEntry> entries;
    QString summary;
    QString bizType;
    QString docType;
    std::vector<PostingOpenItemHint> openItems;
    std::vector<BankFlowTxHint> bankFlows;
    std::vector<PostingFixedAssetHint> fixedAssets;

    static PostingTaskDetail fromJson(const QJsonObject &json);

    bool isBankFlow() const;
    QString docTypeLabel() const;

    bool operator==(const PostingTaskDetail &) const = default;
};
