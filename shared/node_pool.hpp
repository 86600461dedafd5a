#pragma once
// Nodes of one size for a node-based table, taken from blocks the table's own pool keeps.
//
// Opening a cast files a record for each of its figures at once: hundreds of nodes of one
// size, which the general heap hands out one search at a time. A table with this allocator
// takes them from a few blocks instead, and a closed cast's nodes are used again by the
// next one. The pool is the table's alone (a copy of a table gets a new one) and goes with
// the nodes when the table is moved or swapped, so a table is exactly as safe to use from
// a thread as before; its memory is given back when the last table using it is gone.
//
// Lists that pass nodes to each other (splicing) share one pool. Nodes of a list with a
// pool of its own are passed over once the receiving pool has taken over that pool
// (`PooledAllocator::takeOver`): it then owns the other pool's blocks, and the other pool
// hands out and takes back the receiving pool's nodes from then on.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace vorn {

class NodePool : public std::enable_shared_from_this<NodePool> {
public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // Whether a node of `bytes` is one of this pool's. The first node asked for sets the
    // size: a table asks its allocator, rebound to its node type, for nodes of one size.
    bool holds(std::size_t bytes) {
        if (nodeBytes_ == 0) nodeBytes_ = roundedUp(bytes);
        return roundedUp(bytes) == nodeBytes_;
    }

    void* take() {
        if (free_ != nullptr) {
            FreeNode* node = free_;
            free_ = node->next;
            return node;
        }
        if (unused_ == 0) addBlock();
        --unused_;
        std::byte* node = next_;
        next_ += nodeBytes_;
        return node;
    }

    void give(void* node) noexcept { free_ = ::new (node) FreeNode{free_}; }

    // The pool whose nodes this one hands out: itself, unless another took it over.
    NodePool& acting() {
        NodePool* pool = this;
        while (pool->actingFor_ != nullptr) pool = pool->actingFor_.get();
        return *pool;
    }

    // Takes over `other`'s blocks and nodes; `other` acts for this pool from then on. Both
    // pools hold nodes of one size, or `other` has not made any.
    void takeOver(NodePool& other) {
        NodePool& taken = other.acting();
        if (&taken == this) return;
        if (taken.nodeBytes_ != 0 && nodeBytes_ == 0) nodeBytes_ = taken.nodeBytes_;
        if (taken.nodeBytes_ != 0 && taken.nodeBytes_ != nodeBytes_) throw std::logic_error("pools of other nodes");
        for (auto& block : taken.blocks_) blocks_.push_back(std::move(block));
        taken.blocks_.clear();
        while (taken.free_ != nullptr) {
            FreeNode* node = taken.free_;
            taken.free_ = node->next;
            give(node);
        }
        for (; taken.unused_ > 0; --taken.unused_, taken.next_ += nodeBytes_) give(taken.next_);
        taken.actingFor_ = shared_from_this();
    }

private:
    struct FreeNode {
        FreeNode* next;
    };
    static constexpr std::size_t alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    static constexpr std::size_t firstBlockNodes = 16;
    static constexpr std::size_t largestBlockNodes = 1024;

    static constexpr std::size_t roundedUp(std::size_t bytes) {
        return (std::max(bytes, sizeof(FreeNode)) + alignment - 1) / alignment * alignment;
    }

    // Blocks double, so a table of n nodes costs about log n allocations.
    void addBlock() {
        const std::size_t nodes = blocks_.empty() ? firstBlockNodes : std::min(2 * lastBlockNodes_, largestBlockNodes);
        blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(nodes * nodeBytes_));
        next_ = blocks_.back().get();
        unused_ = nodes;
        lastBlockNodes_ = nodes;
    }

    std::size_t nodeBytes_ = 0; // set by the first node
    FreeNode* free_ = nullptr; // nodes given back, the next to take first
    std::byte* next_ = nullptr; // the first never-used node of the last block
    std::size_t unused_ = 0;
    std::size_t lastBlockNodes_ = 0;
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::shared_ptr<NodePool> actingFor_; // the pool that took this one over
};

// Single nodes come from the pool; anything else (a table's other allocations, if any) from
// the heap as usual.
template <typename T> class PooledAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;
    using is_always_equal = std::false_type;

    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    PooledAllocator() : pool_(std::make_shared<NodePool>()) {}
    template <typename Other> PooledAllocator(const PooledAllocator<Other>& other) noexcept : pool_(other.pool_) {}

    // A copied table gets a pool of its own.
    PooledAllocator select_on_container_copy_construction() const { return PooledAllocator(); }

    T* allocate(std::size_t count) {
        if (count == 1) {
            // A table whose nodes were moved away makes a new pool when it is filled again.
            if (pool_ == nullptr) pool_ = std::make_shared<NodePool>();
            NodePool& pool = pool_->acting();
            if (pool.holds(sizeof(T))) return static_cast<T*>(pool.take());
        }
        return static_cast<T*>(::operator new(count * sizeof(T)));
    }

    void deallocate(T* items, std::size_t count) noexcept {
        NodePool* pool = pool_ != nullptr ? &pool_->acting() : nullptr;
        if (count == 1 && pool != nullptr && pool->holds(sizeof(T)))
            pool->give(items);
        else
            ::operator delete(static_cast<void*>(items));
    }

    // After this, nodes made by `other` may be passed to tables using this allocator.
    void takeOver(const PooledAllocator& other) {
        if (pool_ != nullptr && other.pool_ != nullptr) pool_->acting().takeOver(*other.pool_);
    }

    template <typename Other> bool operator==(const PooledAllocator<Other>& other) const noexcept {
        if (pool_ == nullptr || other.pool_ == nullptr) return pool_ == other.pool_;
        return &pool_->acting() == &other.pool_->acting();
    }

private:
    template <typename> friend class PooledAllocator;
    std::shared_ptr<NodePool> pool_;
};

} // namespace vorn
