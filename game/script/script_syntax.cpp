#include "game/script/script_syntax.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vorn {

namespace {
// A handler compiles to about this many bytes per token (nodes, statements and their
// lists); the first block is sized for that, within these bounds. Small first blocks come
// from the allocator's fast per-thread caches.
constexpr std::size_t bytesPerToken = 80;
constexpr std::size_t smallestBlock = 256;
constexpr std::size_t largestFirstBlock = 64 * 1024;
static_assert(alignof(Expr) <= HandlerArena::alignment && alignof(Statement) <= HandlerArena::alignment);
static_assert(HandlerArena::alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
static_assert(largestFirstBlock <= UINT32_MAX);

constexpr std::size_t aligned(std::size_t bytes) {
    return (bytes + HandlerArena::alignment - 1) / HandlerArena::alignment * HandlerArena::alignment;
}

// A lent room must hold a block's head and at least this much.
constexpr std::size_t smallestLentBlock = 64;
} // namespace

HandlerArena::HandlerArena(HandlerArena&& other) noexcept
    : last_(other.last_), owned_(other.owned_), firstBlockBytes_(other.firstBlockBytes_), lent_(other.lent_) {
    other.last_ = nullptr;
    other.owned_ = nullptr;
    other.lent_ = false;
}

HandlerArena& HandlerArena::operator=(HandlerArena&& other) noexcept {
    std::swap(last_, other.last_);
    std::swap(owned_, other.owned_);
    std::swap(firstBlockBytes_, other.firstBlockBytes_);
    std::swap(lent_, other.lent_);
    return *this;
}

HandlerArena::~HandlerArena() {
    // Every other node and record is trivially destructible or holds nothing to free.
    for (OwnedLiteral* owned = owned_; owned != nullptr; owned = owned->next) owned->node->~Expr();
    while (last_ != nullptr) {
        Block* block = last_;
        last_ = block->previous;
        if (last_ == nullptr && lent_) break; // the lent first block stays with its lender
        ::operator delete(static_cast<void*>(block));
    }
}

std::size_t HandlerArena::firstBlockBytesFor(std::size_t tokenCount) {
    return std::min(tokenCount * bytesPerToken, largestFirstBlock);
}

void HandlerArena::expectTokens(std::size_t tokenCount) {
    firstBlockBytes_ = static_cast<std::uint32_t>(firstBlockBytesFor(tokenCount));
}

std::size_t HandlerArena::roomForTokens(std::size_t tokenCount) {
    return sizeof(Block) + aligned(std::max(firstBlockBytesFor(tokenCount), smallestBlock));
}

void HandlerArena::lendFirstBlock(void* room, std::size_t bytes) {
    if (last_ != nullptr || bytes < sizeof(Block) + smallestLentBlock) return;
    last_ = ::new (room) Block{nullptr, (bytes - sizeof(Block)) / alignment * alignment, 0};
    lent_ = true;
}

std::size_t HandlerArena::closeLentBlock() {
    if (!lent_) return 0;
    Block* above = nullptr;
    Block* lent = last_;
    while (lent->previous != nullptr) {
        above = lent;
        lent = lent->previous;
    }
    if (lent->used == 0) {
        // Nothing was put there: the arena lets go of the whole room.
        (above != nullptr ? above->previous : last_) = nullptr;
        lent_ = false;
        return 0;
    }
    lent->capacity = lent->used;
    return sizeof(Block) + lent->used;
}

void HandlerArena::copyBytes(void* to, const void* from, std::size_t bytes) { std::memcpy(to, from, bytes); }

// The first block the arena makes holds what a handler of its size is expected to need (a
// lent room smaller than that counts for nothing). Past that, each new block holds half of
// what the arena has so far: handlers overrun the expectation by a fraction, and growing by
// halves wastes less on them than doubling while still keeping blocks few for a huge one.
void* HandlerArena::allocateInNewBlock(std::size_t bytes) {
    std::size_t had = 0;
    for (const Block* block = last_; block != nullptr; block = block->previous) had += block->capacity;
    if (lent_ && last_ != nullptr && last_->previous == nullptr && had < firstBlockBytes_) had = 0;
    const std::size_t capacity = aligned(std::max({had == 0 ? std::size_t{firstBlockBytes_} : had / 2, smallestBlock, bytes}));
    static_assert(sizeof(Block) % HandlerArena::alignment == 0);
    void* storage = ::operator new(sizeof(Block) + capacity);
    last_ = ::new (storage) Block{last_, capacity, bytes};
    return last_->bytes();
}

void HandlerArena::ownLiteral(Expr* node) {
    auto* owned = static_cast<OwnedLiteral*>(allocate(sizeof(OwnedLiteral)));
    owned->node = node;
    owned->next = owned_;
    owned_ = owned;
}

} // namespace vorn
