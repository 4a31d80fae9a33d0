#pragma once

#include "util/async_latch.h"

#include <memory>
#include <utility>

// The books held by one owner switch or restore (LocalLedger::holdBooks): the switches asked for
// after it wait until it is released, at the latest when it goes.
class BooksHold {
public:
    // pending: the ledger's last hold, which the next one waits for; cleared on release when it
    // is still this one.
    BooksHold(std::shared_ptr<AsyncLatch> latch, std::shared_ptr<AsyncLatch> *pending)
        : _latch(std::move(latch)), _pending(pending)
    {
    }
    BooksHold(BooksHold &&other) noexcept
        : _latch(std::exchange(other._latch, nullptr)), _pending(std::exchange(other._pending, nullptr))
    {
    }
    BooksHold &operator=(BooksHold &&other) noexcept
    {
        if (this != &other) {
            release();
            _latch = std::exchange(other._latch, nullptr);
            _pending = std::exchange(other._pending, nullptr);
        }
        return *this;
    }
    BooksHold(const BooksHold &) = delete;
    BooksHold &operator=(const BooksHold &) = delete;
    ~BooksHold() { release(); }

    void release()
    {
        if (!_latch)
            return;
        _latch->open();
        if (*_pending == _latch)
            _pending->reset();
        _latch.reset();
    }

private:
    std::shared_ptr<AsyncLatch> _latch;
    std::shared_ptr<AsyncLatch> *_pending = nullptr;
};

// The stores into the attachments folder in flight, each with the record of its file in the books
// (LocalLedger::beginAttachmentWrite): a hold asked for meanwhile waits until the last one goes.
class AttachmentWrites {
public:
    AttachmentWrites() = default;
    AttachmentWrites(const AttachmentWrites &) = delete;
    AttachmentWrites &operator=(const AttachmentWrites &) = delete;
    ~AttachmentWrites() { _done.open(); }

    AsyncLatch done() const { return _done; }

private:
    AsyncLatch _done;
};
