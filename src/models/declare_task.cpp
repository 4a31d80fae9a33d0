/*
 * Maps goals to screen labels and reads a declaration task from JSON, keeping its id, status and
 * sanitised message.
 */
#include "models/declare_task.h"

#include "models/json_read.h"
#include "util/error_wording.h"

#include <QHash>

QString DeclareGoal::label(const QString &goal)
{
    static const QHash<QString, QString> labels = {
        {setup, "申报通道初始化"},   {taxZero, "企税零申报"},    {taxFlow, "企税有流水申报"},
        {iitZero, "个税法人零申报"}, {iitPayroll, "个税全员申报"}, {iitCorrect, "个税更正重报"},
    };
    return labels.value(goal, goal);
}

DeclareStepView DeclareStepView::fromJson(const QJsonObject &json)
{
    // The value is dropped; the read is there only for its check.
    json::integer(json, "step_no");
    return {};
}

DeclareTaskView DeclareTaskView::fromJson(const QJsonObject &json)
{
    // Steps are read for their checks and then discarded; a "steps" value that is no list counts
    // as empty.
    json::objectList<DeclareStepView>(json, "steps", &DeclareStepView::fromJson, json::NonList::IsEmpty);
    return DeclareTaskView{
        .taskId = json::text(json, "task_id"),
        .status = json::text(json, "status"),
        .message = sanitizeClientFacingText(json::text(json, "message")),
    };
}

bool DeclareTaskView::hasEnded() const
{
    return status == QLatin1String("success") || status == QLatin1String("failed")
        || status == QLatin1String("paused");
}
