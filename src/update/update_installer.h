#pragma once

#include <QCoroTask>
#include <QString>

// Puts a downloaded and verified update package in place of the running program. A failure is an
// ApiException with code -1 whose text tells the user what to do by hand.
class UpdateInstaller {
public:
    virtual ~UpdateInstaller() = default;
    virtual QCoro::Task<> install(QString packagePath) = 0;
};
