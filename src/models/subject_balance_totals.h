#pragma once

#include "models/subject_balance_row.h"

#include <vector>

// The total of a subject balance table counts each amount once: only rows whose code no other
// given row's code begins with (a plain text prefix, whatever the levels) are added, so a parent
// shown with its children is left out. With one level shown every row is added.
std::vector<bool> subjectBalanceTotalSources(const std::vector<SubjectBalanceRow> &rows);

// The six amounts summed over the total's source rows, in their order; code and name empty.
SubjectBalanceRow subjectBalanceTotal(const std::vector<SubjectBalanceRow> &rows);
