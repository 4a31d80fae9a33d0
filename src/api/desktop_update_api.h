#pragma once

#include "models/desktop_release_info.h"

#include <QCoroTask>

class ApiClient;

// The latest desktop release of this platform; public, so it works before sign-in.
class DesktopUpdateApi {
public:
    explicit DesktopUpdateApi(ApiClient &client) : _client(client) {}

    QCoro::Task<DesktopReleaseInfo> fetchLatest();

    // The platform this build asks releases for.
    static QString platform();

private:
    ApiClient &_client;
};
