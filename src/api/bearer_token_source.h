#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// Where the server client reads the signed-in user's login token. The token store of the account
// layer fills it in, so the client needs no header of the layer above it.
class BearerTokenSource {
public:
    virtual ~BearerTokenSource() = default;

    // None when nobody is signed in. Failures of the store reach the caller unchanged.
    virtual QCoro::Task<std::optional<QString>> readToken() = 0;
};
