#include "game/script/script_syntax.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vorn {

namespace {
// A handler has about one node for every four tokens (line breaks, parentheses and keywords
// make none); the first block is sized for that, within these bounds, and later blocks
// double. Small first blocks come from the allocator's fast per-thread caches.
constexpr std::size_t smallestBlock = 4 * (sizeof(Expr) + sizeof(Expr*));
constexpr std::size_t largestFirstBlock = 64 * 1024;
// Nodes follow the head and lists end the block, so all three must share one alignment,
// which the allocator's own covers.
static_assert(alignof(Expr) % alignof(Expr*) == 0 && sizeof(Expr) % alignof(Expr*) == 0);
static_assert(alignof(Expr) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
} // namespace

std::size_t ExprArena::Block::freeBytes() const { return capacity - nodes * sizeof(Expr) - listBytes; }

ExprArena::ExprArena(ExprArena&& other) noexcept : last_(other.last_), firstBlockBytes_(other.firstBlockBytes_) {
    other.last_ = nullptr;
}

ExprArena& ExprArena::operator=(ExprArena&& other) noexcept {
    std::swap(last_, other.last_);
    std::swap(firstBlockBytes_, other.firstBlockBytes_);
    return *this;
}

ExprArena::~ExprArena() {
    while (last_ != nullptr) {
        Block* block = last_;
        last_ = block->previous;
        Expr* nodes = reinterpret_cast<Expr*>(block->bytes());
        for (std::size_t i = 0; i < block->nodes; ++i) nodes[i].~Expr();
        ::operator delete(static_cast<void*>(block));
    }
}

void ExprArena::expectTokens(std::size_t tokenCount) {
    const std::size_t nodes = tokenCount / 4 + 1;
    firstBlockBytes_ = std::min(nodes * (sizeof(Expr) + sizeof(Expr*)), largestFirstBlock);
}

ExprArena::Block& ExprArena::blockWithRoom(std::size_t bytes) {
    if (last_ == nullptr || last_->freeBytes() < bytes) {
        std::size_t capacity = last_ == nullptr ? firstBlockBytes_ : last_->capacity * 2;
        capacity = std::max({capacity, smallestBlock, bytes});
        capacity = (capacity + alignof(Expr) - 1) / alignof(Expr) * alignof(Expr);
        void* storage = ::operator new(sizeof(Block) + capacity);
        last_ = ::new (storage) Block{last_, capacity, 0, 0};
    }
    return *last_;
}

Expr* ExprArena::makeNode() {
    Block& block = blockWithRoom(sizeof(Expr));
    // Every member has its initial value in the class; value-initialising would first clear
    // the whole node for nothing.
    Expr* node = ::new (static_cast<void*>(block.bytes() + block.nodes * sizeof(Expr))) Expr;
    ++block.nodes;
    return node;
}

ExprChildren ExprArena::makeChildren(Expr* const* items, std::size_t count) {
    if (count == 0) return {};
    const std::size_t bytes = count * sizeof(Expr*);
    Block& block = blockWithRoom(bytes);
    block.listBytes += bytes;
    auto* stored = reinterpret_cast<Expr**>(block.bytes() + block.capacity - block.listBytes);
    std::memcpy(stored, items, bytes);
    return {stored, count};
}

} // namespace vorn
