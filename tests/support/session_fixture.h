#pragma once

#include "api/subject_api.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "session/subject_sync_service.h"
#include "support/auth_fixture.h"

#include <QJsonArray>
#include <QTemporaryDir>

// A subject as the server lists it.
inline QJsonObject subjectJson(const QString &code, const QString &name, int standard = 0)
{
    return QJsonObject{{"class_id", code}, {"class_level", 1}, {"class_name_one", name}, {"standard_type", standard}};
}

// The account controller, a ledger in a temporary folder, the subject synchronisation on a clock
// the test moves, and the session, all over the test server.
class SessionFixture : public AuthFixture {
protected:
    SessionFixture() { ledger.setSecureStore(secureStore.get()); }

    // Signs user `uid` in (contacts bound) and opens their ledger, as the gate would.
    void signIn(int uid)
    {
        serveUsers({userJson(uid)});
        await(tokens.saveToken(QStringLiteral("tok-%1").arg(uid)));
        await(auth.bootstrap());
        ASSERT_TRUE(auth.user());
        await(ledger.bindOwner(uid));
    }

    void serveCompanySubjects(const QString &taxId, QJsonArray subjects)
    {
        server->on("GET", "/api/v1/subjects/company", [taxId, subjects](const RecordedRequest &request) {
            if (request.query.value("tax_id") != taxId)
                return TestReply::envelope(QJsonObject{{"list", QJsonArray()}});
            return TestReply::envelope(QJsonObject{{"list", subjects}});
        });
    }

    void serveBaseSubjects(QJsonArray subjects)
    {
        server->on("GET", "/api/v1/subjects/base", TestReply::envelope(QJsonObject{{"list", subjects}}));
    }

    int requestCount(const QString &path) const { return server->requests("GET", path).size(); }

    QTemporaryDir dir;
    LocalLedger ledger{dir.path()};
    SubjectApi subjectApi{client};
    qint64 nowMs = 1'700'000'000'000;
    SubjectSyncService subjectSync{subjectApi, auth, ledger, *preferences, [this] { return nowMs; }};
    AppSession session{*preferences};
};
