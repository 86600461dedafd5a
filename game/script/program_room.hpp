#pragma once
// Room that the programs of one cast, shop or stage are built in, one after another in a few
// shared blocks: opening a cast of many figures then allocates a handful of blocks, not one
// per figure. A block is given back when the last program in it is gone and the room has
// moved on from it.

#include <atomic>
#include <cstddef>

namespace vorn {

class ProgramRoom {
public:
    // The head of a block: how many programs lie in it. While the room fills a block, the
    // count starts from `unsettled` and the room keeps its own tally of the stretches it
    // hands out, so that taking one costs no atomic step; it settles the count with that
    // tally when it moves on.
    struct Block {
        std::atomic<std::size_t> references{1};
    };
    static constexpr std::size_t unsettled = static_cast<std::size_t>(-1) / 2;

    ProgramRoom() = default;
    ProgramRoom(const ProgramRoom&) = delete;
    ProgramRoom& operator=(const ProgramRoom&) = delete;
    ~ProgramRoom();

    // `bytes` of room at the default new alignment, in the current block or a new one; the
    // block counts one more reference, which its taker hands back with `release`. A request
    // too large to share a block gets one of its own.
    std::byte* take(std::size_t bytes, Block*& block);
    // A block of its own for `bytes`, for a program built outside any room.
    static std::byte* takeAlone(std::size_t bytes, Block*& block);
    static void release(Block* block) noexcept;

private:
    // Leaves the current block to its programs; frees it when none is left.
    void settle() noexcept;

    Block* current_ = nullptr;
    std::size_t handedOut_ = 0; // stretches of the current block taken so far
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t nextBlockBytes_ = 0;
};

} // namespace vorn
