#pragma once

#include <QString>

// The number the server uses for an accounting standard written as text: 2 for the enterprise
// standard ("企业会计…" but not "小企业…"), 1 for the small-enterprise standard and anything else.
// The same numbers select the base chart of accounts.
int accountingStandardCode(const QString &standard);
