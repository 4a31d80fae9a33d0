#pragma once

#include "util/user_error.h"

#include <QString>

#include <functional>

// The message of the UserError the call throws; empty when it throws none.
inline QString userErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const UserError &error) {
        return error.message();
    }
    return {};
}
