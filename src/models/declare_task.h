#pragma once

#include <QJsonObject>
#include <QString>

// The goals a declaration task runs, with the label the screens show.
struct DeclareGoal {
    static inline const QString setup = QStringLiteral("setup");
    static inline const QString taxZero = QStringLiteral("tax_zero");
    static inline const QString taxFlow = QStringLiteral("tax_flow");
    static inline const QString iitZero = QStringLiteral("iit_zero");
    static inline const QString iitPayroll = QStringLiteral("iit_payroll");
    static inline const QString iitCorrect = QStringLiteral("iit_correct");

    // The label of a known goal; any other text unchanged.
    static QString label(const QString &goal);
};

// One step of a declaration task; read so that a malformed step fails the task, keeps nothing.
struct DeclareStepView {
    static DeclareStepView fromJson(const QJsonObject &json);
};

// One declaration task. "success", "failed" and "paused" end it; other states are still running.
struct DeclareTaskView {
    QString taskId;
    QString status;
    QString message; // sanitised

    static DeclareTaskView fromJson(const QJsonObject &json);

    bool ok() const { return status == QLatin1String("success"); }
    bool hasEnded() const;

    bool operator==(const DeclareTaskView &) const = default;
};
