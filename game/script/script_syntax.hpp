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

struct Expr {
    enum Kind : std::int32_t { Literal = 0, Variable = 1, Me = 2, Target = 3, Unary = 4, Binary = 5, Call = 6 };

    Expr() = default;
    // Frees the subtree without one nested call per level: a left chain of operators may
    // be thousands of nodes deep.
    ~Expr();
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;

    std::int32_t kind = Literal;
    ScriptValue literal;
    HashedName name;            // folded variable or handler name; empty for command calls
    std::uint16_t op = 0;       // operator token; for calls the command opcode or 0
    std::vector<std::shared_ptr<Expr>> children;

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

using ExprPtr = std::shared_ptr<Expr>;

struct SwitchCase;

struct Statement {
    enum Kind : std::int32_t {
        Declaration = 0, Assignment = 1, Call = 2, If = 3, Switch = 4, While = 5, For = 6,
        Return = 7, Exit = 8, Pass = 9, StrayClosing = 10
    };

    std::int32_t kind = Call;
    std::uint16_t keyword = 0;       // declaring token, or the if-closing token of kind 10
    HashedName name;                 // assignment or loop variable
    std::vector<HashedName> names;   // declared names
    ExprPtr expression;              // value, call, condition, selector, start, returned value
    ExprPtr endValue;                // for end
    ExprPtr stepValue;               // for step (absent when not given)
    std::vector<Statement> block;    // then block, loop body
    std::vector<Statement> elseBlock;
    std::vector<SwitchCase> cases;

    std::int32_t localSlot = noLocalSlot; // slot of `name`
    GlobalCache global;                   // global of `name`
    std::vector<std::int32_t> slots;      // slot of each of `names`
};

struct SwitchCase {
    ExprPtr value;
    std::vector<Statement> body;
    // For a String literal label, its text folded: a String selector is folded once per
    // switch and meets each label with a plain byte comparison.
    bool literalText = false;
    std::string foldedLabel;
};

struct CompiledHandler {
    std::vector<std::string> parameters; // folded
    std::vector<Statement> body;

    // Every name that can be a local of this handler has a frame slot; the variable
    // command finds slots by name at run time.
    std::vector<std::int32_t> parameterSlots;
    std::vector<std::string> slotNames;
    std::unordered_map<std::string, std::int32_t, NameHash, NameEqual> slotOfName;

    std::int32_t slotFor(std::string_view folded) const {
        const auto found = slotOfName.find(folded);
        return found == slotOfName.end() ? noLocalSlot : found->second;
    }
};

} // namespace vorn
