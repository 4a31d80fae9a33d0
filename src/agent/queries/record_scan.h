#pragma once

#include "agent/queries/local_agent_ledger_query.h"

#include <QString>
#include <QStringList>

#include <vector>

// The scan of the entities that list, count and sum records (invoices, bank flows and receipts, open
// items, assets, the roster). Every passing record adds 1 to the count and its amount to the sum;
// the first `limit` of them become projected rows. With agg "sum" or "count" the scan runs to the
// end; otherwise it ends once the rows are full, so the count and sum cover the listed rows only.
class LedgerRecordScan {
public:
    LedgerRecordScan(const LedgerQueryRequest &request, QStringList defaults)
        : _fields(request.fields),
          _defaults(std::move(defaults)),
          _limit(request.limit),
          _aggregating(request.agg == QLatin1String("sum") || request.agg == QLatin1String("count"))
    {
    }

    bool aggregating() const { return _aggregating; }
    // False once the rows are full and there is nothing left to count.
    bool goesOn() const { return _aggregating || !rowsFull(); }

    // A record that passed every test; its row is built only while the rows are not full.
    template <class MakeRow>
    void add(double amount, MakeRow makeRow)
    {
        ++_count;
        _sum += amount;
        if (!rowsFull()) {
            _rows.push_back(LocalAgentLedgerQuery::pick(_fields, makeRow(), _defaults));
            ++_listed;
        }
    }

    qint64 count() const { return _count; }
    double sum() const { return _sum; }
    // The rows listed; taking them does not change it, so a message may be built in any order.
    qsizetype rowCount() const { return _listed; }

    // "（摘要列 " + limit + unit + "）" when fewer rows are listed than counted, else empty.
    QString capped(const QString &unit) const
    {
        if (rowCount() >= _count)
            return {};
        return QStringLiteral("（摘要列 ") + QString::number(_limit) + unit + QStringLiteral("）");
    }

    // The message lines, one per projected row.
    template <class Line>
    QStringList lines(Line line) const
    {
        QStringList out;
        for (const OrderedJsonMap &row : _rows)
            out << line(row);
        return out;
    }

    std::vector<OrderedJsonMap> takeRows() { return std::move(_rows); }

private:
    bool rowsFull() const { return rowCount() >= _limit; }

    QStringList _fields;
    QStringList _defaults;
    int _limit;
    bool _aggregating;
    qint64 _count = 0;
    double _sum = 0;
    qsizetype _listed = 0;
    std::vector<OrderedJsonMap> _rows;
};
