#pragma once
// The compiled form of a handler: expression nodes and statements as the interpreter
// walks them.
//
// Beside the fields the language defines, each node carries what the compiler could
// settle once so the interpreter need not redo it per execution: the hash of every name,
// the frame slot of every name that can be a local, and (filled on first call) the
// handler a call node names.
//
// Everything a handler compiles to (nodes, statements, blocks, child lists, folded names)
// lives in the arena of its CompiledHandler and refers to the rest by pointer or span: a
// handler is one or two allocations (none when its program lends it room), and freeing it
// walks nothing but its String literals.

#include "game/script/script_names.hpp"
#include "game/script/script_value.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace vorn {

struct CompiledHandler;

// Where a name last found its global, so a running script need not search the globals
// table again. Valid only while `epoch` is the globals epoch of the machine using it
// (ScriptVM::Impl::globalsEpoch); zero is never an epoch.
struct GlobalCache {
    mutable ScriptValue* value = nullptr;
    mutable std::uint64_t epoch = 0;
};

// Frame slot of a name that never becomes a local in its handler.
inline constexpr std::int32_t noLocalSlot = -1;

// A fixed run of items kept by a handler's arena. It points like a pointer does: a const
// span still reaches items that can be changed, as the compiler settles them in place.
template <typename T> class ArenaSpan {
public:
    ArenaSpan() = default;
    ArenaSpan(T* items, std::size_t count) : items_(items), count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    T& operator[](std::size_t i) const { return items_[i]; }
    T* data() const { return items_; }
    T* begin() const { return items_; }
    T* end() const { return items_ + count_; }
    T& front() const { return items_[0]; }
    T& back() const { return items_[count_ - 1]; }

private:
    T* items_ = nullptr;
    std::size_t count_ = 0;
};

// A folded name whose bytes the handler's arena keeps, with the hash of its folded form; the
// name tables and a program's handlers are searched with it as it is.
using CompiledName = FoldedName;

struct Expr;

// The children of a node.
using ExprChildren = ArenaSpan<Expr*>;

struct Expr {
    enum Kind : std::int32_t { Literal = 0, Variable = 1, Me = 2, Target = 3, Unary = 4, Binary = 5, Call = 6 };

    Expr() = default;
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;

    std::int32_t kind = Literal;
    std::uint16_t op = 0; // operator token; for calls the command opcode or 0
    // Whether the node is a literal or a variable read, whose value can be used in place.
    bool simple = false;
    // The node and everything under it are literals, variable reads and operators other
    // than concatenation: nothing in it can run a handler or change a variable, so it is
    // evaluated without building intermediate values (see evaluatePure).
    bool pure = false;
    // How deep the interpreter recurses to evaluate the node, bounded by the compiler. A
    // left chain (`a & b & c`) is evaluated in one loop, so it counts as one level above
    // its deepest operand, however long it is.
    std::uint16_t height = 1;
    // Set on a binary node that is the first operand of another binary node: a link of a
    // chain that is not its top.
    bool innerLink = false;
    std::int32_t localSlot = noLocalSlot; // variable reads
    ScriptValue literal;
    CompiledName name; // folded variable or handler name; empty for command calls
    ExprChildren children;
    // The first two children, or nullptr.
    const Expr* firstChild = nullptr;
    const Expr* secondChild = nullptr;
    // On the top binary node of a left chain of two or more operators, the chain's binary
    // nodes from the innermost (whose first child is the chain's first operand) out to this
    // one; empty on every other node. The interpreter evaluates such a node by walking
    // this list instead of recursing down the chain.
    ArenaSpan<const Expr*> chain;
    GlobalCache global; // variable reads
    // The handler of the same program that a call by name reaches, once it compiled.
    mutable const CompiledHandler* callee = nullptr;
};

using ExprPtr = Expr*;

// Where everything a handler compiles to lives: blocks filled in order and freed together,
// so compiling makes no allocation per node or statement and freeing walks no tree (a left
// chain of operators may be thousands of nodes deep). Only nodes holding a String literal
// own memory; the arena remembers them and destroys just those.
class HandlerArena {
public:
    HandlerArena() = default;
    HandlerArena(HandlerArena&& other) noexcept;
    HandlerArena& operator=(HandlerArena&& other) noexcept;
    HandlerArena(const HandlerArena&) = delete;
    HandlerArena& operator=(const HandlerArena&) = delete;
    ~HandlerArena();

    // Sizes the first block for a handler of `tokenCount` tokens.
    void expectTokens(std::size_t tokenCount);
    // Makes `bytes` bytes at `room` (aligned to `alignment`) the first block of an arena that
    // has none yet, so that a small handler compiles without an allocation of its own. The
    // arena never frees them. Rooms too small to hold a block's head and a little are
    // refused.
    void lendFirstBlock(void* room, std::size_t bytes);
    // Ends the use of the lent room and tells how many bytes at its start the arena keeps (a
    // multiple of `alignment`, 0 when it put nothing there); later allocations go elsewhere,
    // and the rest of the room may be lent to another arena.
    std::size_t closeLentBlock();
    // The room to lend an arena for a handler of `tokenCount` tokens so that the first block
    // it would make fits whole.
    static std::size_t roomForTokens(std::size_t tokenCount);
    // Marks a node whose literal holds a String, to be destroyed with the arena.
    void ownLiteral(Expr* node);
    // A copy of `items`, which must be trivially copyable.
    template <typename T> ArenaSpan<T> copy(const T* items, std::size_t count) {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignment);
        if (count == 0) return {};
        T* stored = static_cast<T*>(allocate(count * sizeof(T)));
        // Most lists hold one or two items: copied in place, without the call.
        if (count <= 2) {
            stored[0] = items[0];
            if (count == 2) stored[1] = items[1];
        } else {
            copyBytes(stored, items, count * sizeof(T));
        }
        return {stored, count};
    }
    // Room for `bytes` bytes, aligned for every type kept here.
    void* allocate(std::size_t bytes) {
        bytes = (bytes + alignment - 1) & ~(alignment - 1);
        if (last_ != nullptr && last_->capacity - last_->used >= bytes) {
            void* at = last_->bytes() + last_->used;
            last_->used += bytes;
            return at;
        }
        return allocateInNewBlock(bytes);
    }

    static constexpr std::size_t alignment = 8;

private:
    static void copyBytes(void* to, const void* from, std::size_t bytes);
    struct Block {
        Block* previous;
        std::size_t capacity; // bytes after the head
        std::size_t used;
        std::byte* bytes() { return reinterpret_cast<std::byte*>(this + 1); }
    };
    struct OwnedLiteral {
        Expr* node;
        OwnedLiteral* next;
    };
    void* allocateInNewBlock(std::size_t bytes);
    static std::size_t firstBlockBytesFor(std::size_t tokenCount);
    Block* last_ = nullptr;
    OwnedLiteral* owned_ = nullptr;
    std::uint32_t firstBlockBytes_ = 0; // at most largestFirstBlock
    bool lent_ = false;                 // the first block is lent, not the arena's to free
};

struct Statement;
struct SwitchCase;

// The statements of a block, in order.
using StatementBlock = ArenaSpan<Statement>;

// A name a declaration names, with its frame slot when it can be a local.
struct DeclaredName {
    CompiledName name;
    std::int32_t slot = noLocalSlot;
};

struct Statement {
    enum Kind : std::int32_t {
        Declaration = 0, Assignment = 1, Call = 2, If = 3, Switch = 4, While = 5, For = 6,
        Return = 7, Exit = 8, Pass = 9, StrayClosing = 10
    };

    std::int32_t kind = Call;
    std::uint16_t keyword = 0;            // declaring token, or the if-closing token of kind 10
    std::int32_t localSlot = noLocalSlot; // slot of `name`
    CompiledName name;                    // assignment or loop variable
    ArenaSpan<DeclaredName> names;        // declared names
    ExprPtr expression = nullptr;         // value, call, condition, selector, start, returned value
    ExprPtr endValue = nullptr;           // for end
    ExprPtr stepValue = nullptr;          // for step (absent when not given)
    StatementBlock block;                 // then block, loop body
    StatementBlock elseBlock;
    ArenaSpan<SwitchCase> cases;
    GlobalCache global; // global of `name`
};

struct SwitchCase {
    ExprPtr value = nullptr;
    StatementBlock body;
    // For a String literal label, its text folded: a String selector is folded once per
    // switch and meets each label with a plain byte comparison.
    bool literalText = false;
    std::string_view foldedLabel;
};

static_assert(std::is_trivially_copyable_v<Statement> && std::is_trivially_destructible_v<Statement>);
static_assert(std::is_trivially_copyable_v<SwitchCase> && std::is_trivially_copyable_v<DeclaredName>);

// The slot of a folded name: its place among `names`, searched in order; noLocalSlot when it
// has none.
template <typename Names> std::int32_t slotInOrder(const Names& names, std::string_view folded) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == folded) return static_cast<std::int32_t>(i);
    return noLocalSlot;
}

// The same, searched in order while `byName` is empty, else as `byName` files it.
template <typename Names, typename ByName>
std::int32_t slotAmong(const Names& names, const ByName& byName, std::string_view folded) {
    if (byName.empty()) return slotInOrder(names, folded);
    const auto found = byName.find(folded);
    return found == byName.end() ? noLocalSlot : found->second;
}

struct CompiledHandler {
    // Made empty and filled by the compiler.
    CompiledHandler() {}

    ArenaSpan<CompiledName> parameters; // folded
    StatementBlock body;

    // Every name that can be a local of this handler has a frame slot; the variable
    // command finds slots by name at run time.
    ArenaSpan<std::int32_t> parameterSlots;
    ArenaSpan<std::string_view> slotNames;
    // Made only once a handler has more slots than a short search suits: most handlers have
    // a few, and compile without making or keeping a table.
    using SlotTable = std::unordered_map<std::string_view, std::int32_t, NameHash, NameEqual>;
    std::unique_ptr<SlotTable> slotOfName;
    static constexpr std::size_t slotsSearchedInOrder = 16;

    std::int32_t slotFor(std::string_view folded) const {
        return slotOfName != nullptr ? slotAmong(slotNames, *slotOfName, folded) : slotInOrder(slotNames, folded);
    }

    HandlerArena arena; // everything the body refers to
};

} // namespace vorn
