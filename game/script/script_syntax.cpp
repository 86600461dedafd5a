#include "game/script/script_syntax.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vorn {

namespace {
// A handler compiles to about this many bytes per token (nodes, statements and their
// lists); the first block is sized for that, within these bounds, and later blocks double.
// Small first blocks come from the allocator's fast per-thread caches.
constexpr std::size_t bytesPerToken = 80;
constexpr std::size_t smallestBlock = 256;
constexpr std::size_t largestFirstBlock = 64 * 1024;
static_assert(alignof(Expr) <= HandlerArena::alignment && alignof(Statement) <= HandlerArena::alignment);
static_assert(HandlerArena::alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

constexpr std::size_t aligned(std::size_t bytes) {
    return (bytes + HandlerArena::alignment - 1) / HandlerArena::alignment * HandlerArena::alignment;
}
} // namespace

HandlerArena::HandlerArena(HandlerArena&& other) noexcept
    : last_(other.last_), owned_(other.owned_), firstBlockBytes_(other.firstBlockBytes_) {
    other.last_ = nullptr;
    other.owned_ = nullptr;
}

HandlerArena& HandlerArena::operator=(HandlerArena&& other) noexcept {
    std::swap(last_, other.last_);
    std::swap(owned_, other.owned_);
    std::swap(firstBlockBytes_, other.firstBlockBytes_);
    return *this;
}

HandlerArena::~HandlerArena() {
    // Every other node and record is trivially destructible or holds nothing to free.
    for (OwnedLiteral* owned = owned_; owned != nullptr; owned = owned->next) owned->node->~Expr();
    while (last_ != nullptr) {
        Block* block = last_;
        last_ = block->previous;
        ::operator delete(static_cast<void*>(block));
    }
}

void HandlerArena::expectTokens(std::size_t tokenCount) {
    firstBlockBytes_ = std::min(tokenCount * bytesPerToken, largestFirstBlock);
}

void HandlerArena::copyBytes(void* to, const void* from, std::size_t bytes) { std::memcpy(to, from, bytes); }

void* HandlerArena::allocateInNewBlock(std::size_t bytes) {
    std::size_t capacity = last_ == nullptr ? firstBlockBytes_ : last_->capacity * 2;
    capacity = aligned(std::max({capacity, smallestBlock, bytes}));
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
