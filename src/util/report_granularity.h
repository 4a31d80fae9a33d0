#pragma once

// The span of a report period: one month, the quarter or the year of a given month.
enum class ReportGranularity { month, quarter, year };
