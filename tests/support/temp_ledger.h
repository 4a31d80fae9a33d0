#pragma once

#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A ledger file at the current schema version in a fresh temporary folder, for tests that call
// the synchronous ledger code directly on the connection.
class TempLedgerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = openLedgerDatabase(dir.filePath(QStringLiteral("ledger.db")));
    }

    QTemporaryDir dir;
    std::unique_ptr<SqliteDatabase> db;
};
