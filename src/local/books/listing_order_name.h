#pragma once

#include "local/books/live_voucher_lines.h"

#include <QString>

// The name a code shows in the books: the last non-empty name met when the vouchers are walked as
// the voucher list orders them (newest month first, higher number first, lines in line order). So
// it is the name on the earliest voucher that carries one. Lines arrive in any order; each offer
// is kept only when it would have come later in that walk.
class ListingOrderName {
public:
    const QString &name() const { return _name; }

    // Reads the line's name only when its place in the walk could replace the kept one.
    void offer(const LiveVoucherLines &line, const QString &period, qint64 voucherNo)
    {
        const qint64 lineNo = line.lineNo();
        if (_named && !comesLater(period, voucherNo, lineNo))
            return;
        QString candidate = line.className();
        if (candidate.isEmpty())
            return;
        _name = std::move(candidate);
        _period = period;
        _voucherNo = voucherNo;
        _lineNo = lineNo;
        _named = true;
    }

    // A name that wins over every line (an opening-balance record's); empty text changes nothing.
    void override(const QString &name)
    {
        if (!name.isEmpty())
            _name = name;
    }

private:
    bool comesLater(const QString &period, qint64 voucherNo, qint64 lineNo) const
    {
        if (period != _period)
            return period < _period;
        if (voucherNo != _voucherNo)
            return voucherNo < _voucherNo;
        return lineNo > _lineNo;
    }

    QString _name;
    QString _period;
    qint64 _voucherNo = 0;
    qint64 _lineNo = 0;
    bool _named = false;
};
