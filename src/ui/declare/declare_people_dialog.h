#pragma once

#include "ui/declare/declare_iit_bodies.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// What the people dialog starts with. A partnership that adds someone chooses between "法人" and
// "股东"; choosing "法人" fills the fields with `legalStart`, choosing "股东" empties them.
struct PeopleDialogRequest {
    bool partnership = false;
    bool editing = false;
    QString role; // "legal" or "partner"
    LegalPersonFields start;
    LegalPersonFields legalStart;
};

// The fields as typed (untrimmed) and the role chosen last.
struct PeopleDialogAnswer {
    QString role;
    LegalPersonFields fields;
};

// "添加法人" / "添加法人/股东" / "编辑股东" over the context's window; none unless "保存到本地" was pressed.
// A date that is typed but is no day keeps the dialog open with the reason.
QCoro::Task<std::optional<PeopleDialogAnswer>> showDeclarePeopleDialog(QWidget *context, PeopleDialogRequest request);
