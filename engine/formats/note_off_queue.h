// The note-offs a Recomposer track still owes: up to 63 (tick, note) pairs sorted by tick.
// Insertion searches from the end, so note-offs arriving in time order cost one comparison;
// a count per note spares the search for a sounding note that is not queued at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorla {

class NoteOffQueue {
public:
    static constexpr size_t kCapacity = 63;
    struct Entry {
        uint32_t tick;  // track time of the note-off
        uint8_t note;   // 0..255 (the key shift may leave 0..127)
    };

    void clear() noexcept {
        for (size_t i = head_; i < head_ + count_; ++i) --queued_[entries_[i].note];
        head_ = count_ = 0;
    }
    bool empty() const noexcept { return count_ == 0; }
    bool full() const noexcept { return count_ == kCapacity; }
    size_t size() const noexcept { return count_; }
    const Entry& front() const noexcept { return entries_[head_]; }
    const Entry& operator[](size_t i) const noexcept { return entries_[head_ + i]; }

    void popFront() noexcept {
        --queued_[entries_[head_].note];
        ++head_;
        if (--count_ == 0) head_ = 0;
    }
    Entry popBack() noexcept {
        Entry e = entries_[head_ + --count_];
        --queued_[e.note];
        if (count_ == 0) head_ = 0;
        return e;
    }

    // Inserts after every entry whose tick is not later, so equal ticks keep their insertion
    // order. false when the queue is full.
    bool insert(uint32_t tick, uint8_t note) noexcept {
        if (full()) return false;
        if (head_ + count_ == kCapacity) {
            std::memmove(entries_.data(), entries_.data() + head_, count_ * sizeof(Entry));
            head_ = 0;
        }
        size_t i = head_ + count_;
        while (i > head_ && entries_[i - 1].tick > tick) {
            entries_[i] = entries_[i - 1];
            --i;
        }
        entries_[i] = {tick, note};
        ++queued_[note];
        ++count_;
        return true;
    }

    // Removes the note-off of note that is due after now (the note is still sounding).
    bool removeSounding(uint8_t note, uint32_t now) noexcept {
        if (queued_[note] == 0) return false;
        for (size_t i = head_; i < head_ + count_; ++i) {
            if (entries_[i].note == note && entries_[i].tick > now) {
                --queued_[note];
                std::memmove(entries_.data() + i, entries_.data() + i + 1, (head_ + count_ - i - 1) * sizeof(Entry));
                if (--count_ == 0) head_ = 0;
                return true;
            }
        }
        return false;
    }

private:
    std::array<Entry, kCapacity> entries_{};
    size_t head_ = 0;
    size_t count_ = 0;
    std::array<uint8_t, 256> queued_{};  // entries per note (at most kCapacity)
};

}  // namespace vorla
