#pragma once
// The compiled form of a handler: expression nodes and statements as the interpreter
// walks them.
//
// Beside the fields the language defines, each node carries what the compiler could
// settle once so the interpreter need not redo it per execution: the hash of every name,
// the frame slot of every name that can be a local, and (filled on first call) the
// handler a call node names.

#include "game/script/script_names.hpp"
#include "game/script/script_value.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

struct Expr;

// The children of a node: a fixed run of node pointers kept by the handler's ExprArena.
class ExprChildren {
public:
    ExprChildren() = default;
    ExprChildren(Expr* const* items, std::size_t count) : items_(items), count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Expr* operator[](std::size_t i) const { return items_[i]; }
    Expr* const* begin() const { return items_; }
    Expr* const* end() const { return items_ + count_; }
    Expr* back() const { return items_[count_ - 1]; }

private:
    Expr* const* items_ = nullptr;
    std::size_t count_ = 0;
};

struct Expr {
    enum Kind : std::int32_t { Literal = 0, Variable = 1, Me = 2, Target = 3, Unary = 4, Binary = 5, Call = 6 };

    Expr() = default;
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;

    std::int32_t kind = Literal;
    ScriptValue literal;
    HashedName name;            // folded variable or handler name; empty for command calls
    std::uint16_t op = 0;       // operator token; for calls the command opcode or 0
    ExprChildren children;

    std::int32_t localSlot = noLocalSlot; // variable reads
    GlobalCache global;                   // variable reads
    // How deep the interpreter recurses to evaluate the node, bounded by the compiler. A
    // left chain (`a & b & c`) is evaluated in one loop, so it counts as one level above
    // its deepest operand, however long it is.
    std::uint32_t height = 1;
    // Set when compiling ends: the first two children without the shared-pointer hop, and
    // whether the node is a literal or a variable read, whose value can be used in place.
    const Expr* firstChild = nullptr;
    const Expr* secondChild = nullptr;
    bool simple = false;
    // The node and everything under it are literals, variable reads and operators other
    // than concatenation: nothing in it can run a handler or change a variable, so it is
    // evaluated without building intermediate values (see evaluatePure).
    bool pure = false;
    // On the top binary node of a left chain of two or more operators, the chain's binary
    // nodes from the innermost (whose first child is the chain's first operand) out to this
    // one; empty on every other node. The interpreter evaluates such a node by walking
    // this list instead of recursing down the chain.
    std::vector<const Expr*> chain;
    // The handler of the same program that a call by name reaches, once it compiled.
    mutable const CompiledHandler* callee = nullptr;
};

// Nodes are owned by the ExprArena of their handler and live as long as it.
using ExprPtr = Expr*;

// Where a handler's expression nodes and child lists live: a few blocks that are filled in
// order and freed together, so compiling a handler makes no allocation per node and freeing
// it walks no tree (a left chain of operators may be thousands of nodes deep).
class ExprArena {
public:
    ExprArena() = default;
    ExprArena(ExprArena&& other) noexcept;
    ExprArena& operator=(ExprArena&& other) noexcept;
    ExprArena(const ExprArena&) = delete;
    ExprArena& operator=(const ExprArena&) = delete;
    ~ExprArena();

    // Sizes the first block for a handler of `tokenCount` tokens.
    void expectTokens(std::size_t tokenCount);
    Expr* makeNode();
    // A child list holding `items`, copied.
    ExprChildren makeChildren(Expr* const* items, std::size_t count);

private:
    // Heads each block. Nodes fill the block from after the head, child lists from its end.
    struct Block {
        Block* previous;
        std::size_t capacity; // bytes after the head
        std::size_t nodes;    // count
        std::size_t listBytes;
        std::byte* bytes() { return reinterpret_cast<std::byte*>(this + 1); }
        std::size_t freeBytes() const;
    };
    Block& blockWithRoom(std::size_t bytes);
    Block* last_ = nullptr;
    std::size_t firstBlockBytes_ = 0;
};

struct SwitchCase;

// A name a declaration names, with its frame slot when it can be a local.
struct DeclaredName {
    HashedName name;
    std::int32_t slot = noLocalSlot;
};

struct Statement {
    enum Kind : std::int32_t {
        Declaration = 0, Assignment = 1, Call = 2, If = 3, Switch = 4, While = 5, For = 6,
        Return = 7, Exit = 8, Pass = 9, StrayClosing = 10
    };

    // The compiler makes statements empty and fills them; user-provided so that making one
    // does not first clear all of it. Defined once SwitchCase is complete.
    Statement();

    std::int32_t kind = Call;
    std::uint16_t keyword = 0;       // declaring token, or the if-closing token of kind 10
    HashedName name;                 // assignment or loop variable
    std::vector<DeclaredName> names; // declared names
    ExprPtr expression = nullptr;            // value, call, condition, selector, start, returned value
    ExprPtr endValue = nullptr;              // for end
    ExprPtr stepValue = nullptr;             // for step (absent when not given)
    std::vector<Statement> block;    // then block, loop body
    std::vector<Statement> elseBlock;
    std::vector<SwitchCase> cases;

    std::int32_t localSlot = noLocalSlot; // slot of `name`
    GlobalCache global;                   // global of `name`
};

struct SwitchCase {
    ExprPtr value = nullptr;
    std::vector<Statement> body;
    // For a String literal label, its text folded: a String selector is folded once per
    // switch and meets each label with a plain byte comparison.
    bool literalText = false;
    std::string foldedLabel;
};

inline Statement::Statement() {}

struct CompiledHandler {
    // Made empty and filled by the compiler; user-provided so that making one does not first
    // clear all of it.
    CompiledHandler() {}

    std::vector<std::string> parameters; // folded
    std::vector<Statement> body;

    // Every name that can be a local of this handler has a frame slot; the variable
    // command finds slots by name at run time.
    std::vector<std::int32_t> parameterSlots;
    std::vector<std::string> slotNames;
    // Filled only once a handler has more slots than a short search suits.
    std::unordered_map<std::string, std::int32_t, NameHash, NameEqual> slotOfName;
    static constexpr std::size_t slotsSearchedInOrder = 16;

    std::int32_t slotFor(std::string_view folded) const {
        if (slotOfName.empty()) {
            for (std::size_t i = 0; i < slotNames.size(); ++i)
                if (slotNames[i] == folded) return static_cast<std::int32_t>(i);
            return noLocalSlot;
        }
        const auto found = slotOfName.find(folded);
        return found == slotOfName.end() ? noLocalSlot : found->second;
    }

    ExprArena nodes; // every expression node of the body
};

} // namespace vorn
