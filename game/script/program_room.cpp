#include "game/script/program_room.hpp"

#include <new>

namespace vorn {

namespace {

constexpr std::size_t alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

constexpr std::size_t roundUp(std::size_t bytes) { return (bytes + alignment - 1) / alignment * alignment; }

constexpr std::size_t headBytes = roundUp(sizeof(ProgramRoom::Block));

// A room starts small, as most casts and shops have a few figures, and doubles its blocks
// up to a size that still comes from the heap's own free lists.
constexpr std::size_t firstBlockBytes = 8 * 1024;
constexpr std::size_t largestBlockBytes = 64 * 1024;

ProgramRoom::Block* newBlock(std::size_t bytes) {
    return new (::operator new(headBytes + bytes)) ProgramRoom::Block();
}

void freeBlock(ProgramRoom::Block* block) noexcept {
    block->~Block();
    ::operator delete(static_cast<void*>(block));
}

std::byte* roomOf(ProgramRoom::Block* block) { return reinterpret_cast<std::byte*>(block) + headBytes; }

} // namespace

ProgramRoom::~ProgramRoom() { settle(); }

void ProgramRoom::settle() noexcept {
    if (current_ == nullptr) return;
    // The programs released so far took the count below `unsettled`, never to zero.
    const std::size_t unclaimed = unsettled - handedOut_;
    if (current_->references.fetch_sub(unclaimed, std::memory_order_acq_rel) == unclaimed) freeBlock(current_);
    current_ = nullptr;
    handedOut_ = 0;
}

std::byte* ProgramRoom::take(std::size_t bytes, Block*& block) {
    bytes = roundUp(bytes);
    if (static_cast<std::size_t>(end_ - next_) < bytes) {
        const std::size_t blockBytes = nextBlockBytes_ == 0 ? firstBlockBytes : nextBlockBytes_;
        // A program that would fill much of a block is kept apart, so that the room does
        // not leave the rest of its current block unused for it.
        if (bytes > blockBytes / 4) return takeAlone(bytes, block);
        Block* const fresh = newBlock(blockBytes);
        fresh->references.store(unsettled, std::memory_order_relaxed);
        settle();
        current_ = fresh;
        next_ = roomOf(fresh);
        end_ = next_ + blockBytes;
        nextBlockBytes_ = blockBytes < largestBlockBytes ? 2 * blockBytes : largestBlockBytes;
    }
    ++handedOut_;
    block = current_;
    std::byte* const taken = next_;
    next_ += bytes;
    return taken;
}

std::byte* ProgramRoom::takeAlone(std::size_t bytes, Block*& block) {
    block = newBlock(bytes);
    return roomOf(block);
}

void ProgramRoom::release(Block* block) noexcept {
    if (block != nullptr && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) freeBlock(block);
}

} // namespace vorn
