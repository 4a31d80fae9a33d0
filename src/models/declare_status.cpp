/*
 * Reads declaration replies from JSON into two records, one for the individual income tax alone
 * and one for a whole period, and folds the first into the second. Both readers clean labels and
 * messages with sanitizeClientFacingText and fall back to the undeclared label and the source
 * "none". The merge works on a copy, so neither input changes, and the copy's tax id, period,
 * enterprise-tax fields and iitGoal stay as they were.
 */
#include "models/declare_status.h"

#include "models/json_read.h"
#include "util/error_wording.h"

#include <QStringList>

namespace {
const QString undeclaredLabel = QStringLiteral("未申报");
const QString noSource = QStringLiteral("none");
} // namespace

IitDeclarationStatus IitDeclarationStatus::fromJson(const QJsonObject &json)
{
    // Read only so that a malformed reply fails like any other record.
    json::real(json, "srze");
    json::real(json, "ybtse");
    return IitDeclarationStatus{
        .label = sanitizeClientFacingText(json::text(json, "label", undeclaredLabel)),
        .message = sanitizeClientFacingText(json::text(json, "message")),
        .declared = json::flag(json, "declared"),
        .source = json::text(json, "source", noSource),
        .localOk = json::flag(json, "local_ok"),
        .upstreamOk = json::flag(json, "upstream_ok"),
    };
}

IitDeclarationStatus IitDeclarationStatus::undeclared()
{
    // Label, source and flags keep their member defaults, so only the message is set.
    return IitDeclarationStatus{.message = QStringLiteral("本属期综合所得尚未申报")};
}

DeclarePeriodStatus DeclarePeriodStatus::fromJson(const QJsonObject &json)
{
    return DeclarePeriodStatus{
        .taxId = json::text(json, "tax_id"),
        .period = json::text(json, "period"),
        .taxDeclared = json::flag(json, "tax_declared"),
        .taxGoal = json::text(json, "tax_goal"),
        .taxLabel = sanitizeClientFacingText(json::text(json, "tax_label", undeclaredLabel)),
        .taxSource = json::text(json, "tax_source", noSource),
        .iitDeclared = json::flag(json, "iit_declared"),
        .iitGoal = json::text(json, "iit_goal"),
        .iitLabel = sanitizeClientFacingText(json::text(json, "iit_label", undeclaredLabel)),
        .iitSource = json::text(json, "iit_source", noSource),
        .message = sanitizeClientFacingText(json::text(json, "message")),
        .localOk = json::flag(json, "local_ok"),
        .upstreamOk = json::flag(json, "upstream_ok"),
    };
}

DeclarePeriodStatus DeclarePeriodStatus::empty(const QString &period, const QString &taxId)
{
    return DeclarePeriodStatus{.taxId = taxId, .period = period};
}

DeclarePeriodStatus DeclarePeriodStatus::mergeWithIit(const IitDeclarationStatus &iit) const
{
    DeclarePeriodStatus merged = *this;
    merged.iitDeclared = iitDeclared || iit.declared;

    // "both" follows from the two declared flags, whatever iit.source says. With iit alone
    // declared, any source other than "local", even "none", becomes "upstream".
    if (iitDeclared && iit.declared)
        merged.iitSource = QStringLiteral("both");
    else if (iit.declared)
        merged.iitSource = iit.source == QLatin1String("local") ? QStringLiteral("local") : QStringLiteral("upstream");
    else if (iitDeclared)
        merged.iitSource = QStringLiteral("local");
    else
        merged.iitSource = noSource;

    // The label of a declared iit wins. With only this status declared its own label stays, and
    // with neither any label read earlier is reset.
    if (iit.declared)
        merged.iitLabel = iit.label;
    else if (!iitDeclared)
        merged.iitLabel = undeclaredLabel;

    QStringList parts;
    const QString own = message.trimmed();
    const QString other = iit.message.trimmed();
    if (!own.isEmpty())
        parts << own;
    // Trimmed messages are compared, so the same text from both sides appears once.
    if (!other.isEmpty() && other != own)
        parts << other;
    merged.message = sanitizeClientFacingText(parts.join(QStringLiteral("；")));

    // A declaration already held here counts as local knowledge, even when both localOk flags are
    // false.
    merged.localOk = localOk || iit.localOk || iitDeclared;
    merged.upstreamOk = upstreamOk || iit.upstreamOk;
    return merged;
}
