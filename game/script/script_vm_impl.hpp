#pragma once
// The interpreter's state and its tree walker, shared by the files that execute
// statements, expressions and calls. Private to game/script.

#include "game/script/script_error.hpp"
#include "game/script/script_vm.hpp"
#include "shared/node_pool.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorn {

// Value moves and copies that touch the text only when a String is involved. Values
// other than Strings always keep an empty text, so integer and boolean work never pays
// for string copies.
inline void setInteger(ScriptValue& value, std::int32_t number) {
    value.kind = ScriptValue::Integer;
    value.number = number;
    if (!value.text.empty()) value.text.clear();
}

inline void setBoolean(ScriptValue& value, bool flag) {
    value.kind = ScriptValue::Boolean;
    value.number = flag ? 1 : 0;
    if (!value.text.empty()) value.text.clear();
}

inline void copyValue(ScriptValue& to, const ScriptValue& from) {
    if (from.kind == ScriptValue::String)
        to.text = from.text;
    else if (!to.text.empty())
        to.text.clear();
    to.kind = from.kind;
    to.number = from.number;
}

// `from` is left unspecified.
inline void moveValue(ScriptValue& to, ScriptValue& from) {
    if (from.kind == ScriptValue::String)
        to.text.swap(from.text);
    else if (!to.text.empty())
        to.text.clear();
    to.kind = from.kind;
    to.number = from.number;
}

// The value of a pure expression node (Expr::pure) without its own storage: a String is
// the literal or variable it was read from, which nothing can change or move while a pure
// expression is evaluated; an Integer or Boolean is `number`.
struct PureValue {
    std::int32_t kind;
    std::int32_t number;
    const ScriptValue* source;
};

inline void storePure(ScriptValue& out, const PureValue& value) {
    if (value.kind == ScriptValue::String) {
        copyValue(out, *value.source);
        return;
    }
    out.kind = value.kind;
    out.number = value.number;
    if (!out.text.empty()) out.text.clear();
}

// How a statement ended; anything but Normal ends every enclosing block up to the handler.
enum class Completion { Normal, Returned, Exit, Pass };

struct LocalSlot {
    ScriptValue value;
    bool present = false;
};

// One handler activation. Its locals live in ScriptVM::Impl::locals from `base` on, one
// slot per name the handler can hold as a local. A return statement writes its value
// straight to `returned`, the caller's destination for the call's value.
struct HandlerFrame {
    const ScriptProgram* program = nullptr;
    const CompiledHandler* handler = nullptr;
    std::size_t base = 0;
    std::string_view me;
    std::string_view target;
    std::string_view handlerName;
    bool valueRequested = false;
    ScriptValue* returned = nullptr;
};

// Hot paths are inlined into their few callers so that one script call costs as few
// machine frames as possible.
#if defined(__GNUC__)
#define VORN_SCRIPT_INLINE [[gnu::always_inline]] inline
#else
#define VORN_SCRIPT_INLINE inline
#endif

// The locals of all running handler activations, one stack reused across calls: slots
// above `top` keep their storage for the next frame, so a call allocates and frees
// nothing once the stack has grown to its working size.
struct LocalStack {
    std::vector<LocalSlot> slots;
    std::size_t top = 0;
};

// Holds `count` fresh (not present) local slots on top of the stack for a frame being
// prepared or run, and gives them back however the call ends. A slot's stale value is
// never read: every way of making a slot present overwrites it.
class LocalsReservation {
public:
    LocalsReservation(LocalStack& stack, std::size_t count) : stack_(stack), base_(stack.top) {
        if (stack_.slots.size() - base_ < count) stack_.slots.resize(base_ + count);
        for (std::size_t i = base_; i < base_ + count; ++i) stack_.slots[i].present = false;
        stack_.top = base_ + count;
    }
    ~LocalsReservation() { stack_.top = base_; }
    LocalsReservation(const LocalsReservation&) = delete;
    LocalsReservation& operator=(const LocalsReservation&) = delete;
    std::size_t base() const { return base_; }

private:
    LocalStack& stack_;
    std::size_t base_;
};

struct ScriptVM::Impl {
    ScriptGlobals globals;
    // Names cache where they found their global (GlobalCache). A table entry stays where
    // it is until it is removed, so the epoch changes whenever an entry may be removed or
    // the table replaced; each epoch is new to the whole program, so a cache filled by
    // another machine never matches.
    std::uint64_t globalsEpoch = newGlobalsEpoch();
    static std::uint64_t newGlobalsEpoch();
    // A host binds a couple of hundred builtins as it starts; their nodes come from a pool.
    using BuiltinTable =
        std::unordered_map<std::uint16_t, const ScriptBuiltin, std::hash<std::uint16_t>, std::equal_to<std::uint16_t>,
                           PooledAllocator<std::pair<const std::uint16_t, const ScriptBuiltin>>>;
    BuiltinTable builtins;
    // Builtins unbound while a call ran, kept alive until no call runs: one of them may be
    // the one running. Each keeps the table's node it was made in, so it stays where it was.
    std::vector<BuiltinTable::node_type> retiredBuiltins;
    std::optional<ScriptRouter> router;
    std::int64_t remainingBudget = 0;
    std::uint64_t activeDepth = 0;
    std::uint32_t forDepth = 0;
    std::uint32_t whileDepth = 0;

    // Stacks reused across calls so that handler calls allocate nothing once warm.
    LocalStack locals;
    std::vector<ScriptValue> argumentStack;
    // The argument lists of engine commands, one per command nesting level (a command may
    // run handlers that call commands); a deque so that a deeper level never moves the
    // lists above it.
    std::deque<std::vector<ScriptValue>> commandArguments;
    std::size_t commandDepth = 0;

    void spend() {
        if (remainingBudget <= 0) throwBudgetExhausted();
        --remainingBudget;
    }
    // `units` work units at once, ending exactly as that many spend() calls in a row would.
    void spend(std::size_t units) {
        const auto wanted = static_cast<std::int64_t>(units);
        if (remainingBudget < wanted) {
            remainingBudget = 0;
            throwBudgetExhausted();
        }
        remainingBudget -= wanted;
    }

    // Runs a handler for a caller that already evaluated the arguments: the call-depth
    // check, the argument count, the frame, the body. The call's value goes to `out` when
    // the handler returned one; `out` is left alone otherwise.
    // The arguments are moved into the handler's parameters, or copied when `keepArguments`
    // (the caller offers the same ones to another program next).
    Completion invoke(const ScriptProgram& program, const CompiledHandler& handler, std::string_view name,
                      ScriptValue* args, std::size_t argumentCount, std::string_view me, std::string_view target,
                      bool valueRequested, bool fromHandler, ScriptValue& out, bool keepArguments = false);

    // Runs the body of a frame that is ready and checks the way it ended against what the
    // caller wants.
    VORN_SCRIPT_INLINE Completion runBody(HandlerFrame& frame, bool fromHandler) {
        if (activeDepth >= ScriptVM::callDepthLimit) throwCallDepthLimit();
        ++activeDepth;
        const ActivationCount counted(activeDepth);
        const Completion completion = execute(frame.handler->body, frame);
        if (frame.valueRequested && completion != Completion::Returned &&
            (fromHandler || completion != Completion::Pass))
            throwNoRequestedValue();
        return completion;
    }

    // Gives back one activation however the body ends.
    class ActivationCount {
    public:
        explicit ActivationCount(std::uint64_t& depth) : depth_(depth) {}
        ~ActivationCount() { --depth_; }
        ActivationCount(const ActivationCount&) = delete;
        ActivationCount& operator=(const ActivationCount&) = delete;

    private:
        std::uint64_t& depth_;
    };

    [[noreturn]] static void throwCallDepthLimit();
    [[noreturn]] static void throwNoRequestedValue();

    Completion execute(const StatementBlock& statements, HandlerFrame& frame) {
        for (const Statement& statement : statements) {
            const Completion completion = executeStatement(statement, frame);
            if (completion != Completion::Normal) return completion;
        }
        return Completion::Normal;
    }
    Completion executeStatement(const Statement& statement, HandlerFrame& frame);
    Completion executeWhile(const Statement& statement, HandlerFrame& frame);
    Completion executeFor(const Statement& statement, HandlerFrame& frame);
    Completion executeSwitch(const Statement& statement, HandlerFrame& frame);
    void declare(const Statement& statement, HandlerFrame& frame);
    // An if or while condition: code 14 "boolean condition required" unless a Boolean.
    bool conditionHolds(const Expr& node, HandlerFrame& frame, ScriptValue& scratch);
    // A for bound or step: code 14 "integer required" unless an Integer.
    std::int32_t integerOf(const Expr& node, HandlerFrame& frame, ScriptValue& scratch);

    // Each writes the node's value into `out`, reusing its storage.
    void evaluate(const Expr& node, HandlerFrame& frame, ScriptValue& out) {
        if (node.pure)
            storePure(out, evaluatePure(node, frame));
        else
            evaluateCompound(node, frame, out);
    }
    // A pure node: the same work units, order and errors as evaluate().
    PureValue evaluatePure(const Expr& node, HandlerFrame& frame);
    PureValue evaluatePureChain(const Expr& top, HandlerFrame& frame);
    // evaluatePure() with literals and variables read without the call.
    PureValue pureOperand(const Expr& node, HandlerFrame& frame) {
        if (!node.simple) return evaluatePure(node, frame);
        spend();
        if (node.kind == Expr::Literal) return {node.literal.kind, node.literal.number, &node.literal};
        const ScriptValue& value = readVariable(node.localSlot, node.name, node.global, frame);
        return {value.kind, value.number, &value};
    }
    void evaluateCompound(const Expr& node, HandlerFrame& frame, ScriptValue& out);
    // A unary or binary node that is not pure; a binary node is evaluated as a chain of
    // one or more operators.
    void evaluateOperators(const Expr& node, HandlerFrame& frame, ScriptValue& out);
    // An operand of an operator: calls by name run here without a nested evaluation frame.
    VORN_SCRIPT_INLINE void evaluateOperatorOperand(const Expr& node, HandlerFrame& frame, ScriptValue& out) {
        if (node.simple) {
            copyValue(out, simpleValue(node, frame));
        } else if (node.kind == Expr::Call) {
            spend();
            evaluateCall(node, frame, true, out);
        } else {
            evaluate(node, frame, out);
        }
    }

    // A call node after its node unit, if it has one: the call unit, then the call.
    VORN_SCRIPT_INLINE void evaluateCall(const Expr& node, HandlerFrame& frame, bool valueContext, ScriptValue& out) {
        spend();
        const CompiledHandler* callee = node.callee;
        if (callee != nullptr && callee->parameters.size() == node.children.size())
            callKnownHandler(node, *callee, frame, valueContext, out);
        else if (node.op == 0)
            callHandlerByName(node, frame, valueContext, out);
        else
            callEngine(node, frame, valueContext, out);
    }
    // A call by name to a handler of the same program that compiled before and takes
    // exactly these arguments: they are evaluated straight into its frame and its body
    // runs here. Nothing observable differs from callHandlerByName: the callee cannot
    // fail to compile any more, and the depth check still follows the arguments.
    VORN_SCRIPT_INLINE void callKnownHandler(const Expr& node, const CompiledHandler& callee, HandlerFrame& caller,
                                             bool valueContext, ScriptValue& out) {
        const LocalsReservation reservation(locals, callee.slotNames.size());
        const std::size_t base = reservation.base();
        ScriptValue value;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            // Evaluated aside: a nested call may grow the locals while the value is made.
            evaluateOperand(*node.children[i], caller, value);
            LocalSlot& slot = locals.slots[base + static_cast<std::size_t>(callee.parameterSlots[i])];
            moveValue(slot.value, value);
            slot.present = true;
        }
        // Built in one go: every field is written once, with no zeroing pass before it.
        HandlerFrame frame{caller.program, &callee, base, caller.me, caller.target, node.name.text, valueContext,
                           &out};
        runBody(frame, true);
    }
    // Message forms and commands.
    void callEngine(const Expr& node, HandlerFrame& frame, bool valueContext, ScriptValue& out);
    void callHandlerByName(const Expr& node, HandlerFrame& frame, bool valueContext, ScriptValue& out);
    void sendMessage(const Expr& node, HandlerFrame& frame, bool valueContext, ScriptValue& out);
    void callCommand(const Expr& node, HandlerFrame& frame, bool valueContext, ScriptValue& out);
    void variableCommand(const Expr& node, HandlerFrame& frame, ScriptValue& out);
    // Evaluates the arguments of a call onto the argument stack.
    void pushArguments(const Expr& call, HandlerFrame& frame);

    // Variables: the frame's locals first, then the globals; nullptr when neither has it.
    ScriptValue* findVariable(std::int32_t slot, const CompiledName& name, const GlobalCache& cache,
                              HandlerFrame& frame) {
        if (slot != noLocalSlot) {
            LocalSlot& local = locals.slots[frame.base + static_cast<std::size_t>(slot)];
            if (local.present) return &local.value;
        }
        if (cache.epoch == globalsEpoch) return cache.value;
        const auto global = globals.find(name);
        if (global == globals.end()) return nullptr;
        cache.value = &global->second;
        cache.epoch = globalsEpoch;
        return cache.value;
    }
    ScriptValue* findVariable(std::string_view folded, HandlerFrame& frame);
    const ScriptValue& readVariable(std::int32_t slot, const CompiledName& name, const GlobalCache& cache,
                                    HandlerFrame& frame) {
        const ScriptValue* value = findVariable(slot, name, cache, frame);
        if (value == nullptr) throwUndeclaredRead();
        return *value;
    }
    [[noreturn]] static void throwUndeclaredRead();

    // evaluate() without the call for literals and variables.
    void evaluateOperand(const Expr& node, HandlerFrame& frame, ScriptValue& out) {
        if (node.simple)
            copyValue(out, simpleValue(node, frame));
        else
            evaluate(node, frame, out);
    }

    // The value of a literal or variable node in place, after its work unit. Valid until
    // the next evaluation.
    const ScriptValue& simpleValue(const Expr& node, HandlerFrame& frame) {
        spend();
        return node.kind == Expr::Literal ? node.literal : readVariable(node.localSlot, node.name, node.global, frame);
    }
    void writeLocalInteger(std::int32_t slot, std::int32_t number, HandlerFrame& frame) {
        LocalSlot& local = locals.slots[frame.base + static_cast<std::size_t>(slot)];
        setInteger(local.value, number);
        local.present = true;
    }
};

} // namespace vorn
