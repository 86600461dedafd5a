// Executing statements: declarations, assignments, calls, branches and loops.

#include "game/script/script_vm_impl.hpp"

#include "game/script/script_token.hpp"

#include <array>
#include <cstring>

namespace vorn {

namespace {

// Counts one loop nesting level for as long as the loop runs, however it ends.
class LoopDepthGuard {
public:
    explicit LoopDepthGuard(std::uint32_t& depth) : depth_(depth) { ++depth_; }
    ~LoopDepthGuard() { --depth_; }
    // A copy would lower the counter a second time for a single raise, so a guard can't be copied.
    LoopDepthGuard(const LoopDepthGuard&) = delete;
    LoopDepthGuard& operator=(const LoopDepthGuard&) = delete;

private:
    std::uint32_t& depth_;
};

// A String selector folded once to meet folded labels.
class FoldedText {
public:
    // `size_` is recorded even for a text too long to fold. The bytes are then left unset, and
    // `equals` must turn the text away by its size before it reads them.
    void assign(const std::string& text) {
        size_ = text.size();
        // Labels are Strings of at most 255 bytes; a longer text (which only a builtin
        // could have made) matches none of them.
        if (size_ > bytes_.size()) return;
        for (std::size_t i = 0; i < size_; ++i) bytes_[i] = foldByte(text[i]);
    }
    // The language's String equality: same length, same bytes once A-Z are folded. Labels
    // are short, so comparing bytes costs less than hashing the selector; the first byte
    // settles most mismatches before the full comparison.
    bool equals(std::string_view text) const {
        // `text` must come folded already, as only the selector is folded in this class. The
        // second test keeps an overlong selector from reading past `bytes_` when a text of equal
        // length is offered.
        if (text.size() != size_ || size_ > bytes_.size()) return false;
        // Two empty texts are equal, and neither has a first byte for the next line to read.
        if (size_ == 0) return true;
        return text[0] == bytes_[0] && std::memcmp(text.data(), bytes_.data(), size_) == 0;
    }

private:
    // Not cleared on construction: only the first `size_` bytes mean anything, and only when
    // `size_` fits the array.
    std::array<char, maxScriptStringBytes> bytes_;
    std::size_t size_ = 0;
};

// The twentieth loop of one kind nested inside nineteen others fails.
constexpr std::uint32_t loopNestingLimit = 20;

// Takes kind and number apart so that pure and ordinary values share one check. An Integer is
// refused even when it is 0 or 1.
bool requireCondition(std::int32_t kind, std::int32_t number) {
    if (kind != ScriptValue::Boolean) throw ScriptError(14, "boolean condition required");
    return number != 0;
}

} // namespace

// `scratch` is written only when the expression isn't pure. It belongs to the caller so that a
// loop can use one value for all its turns.
bool ScriptVM::Impl::conditionHolds(const Expr& node, HandlerFrame& frame, ScriptValue& scratch) {
    if (node.pure) {
        const PureValue condition = evaluatePure(node, frame);
        return requireCondition(condition.kind, condition.number);
    }
    evaluateCompound(node, frame, scratch);
    return requireCondition(scratch.kind, scratch.number);
}

std::int32_t ScriptVM::Impl::integerOf(const Expr& node, HandlerFrame& frame, ScriptValue& scratch) {
    if (node.pure) {
        const PureValue value = evaluatePure(node, frame);
        if (value.kind != ScriptValue::Integer) throw ScriptError(14, "integer required");
        return value.number;
    }
    evaluateCompound(node, frame, scratch);
    return requireInteger(scratch);
}

// A completion other than Normal from a nested block is handed up unchanged by If, Switch and the
// loops, so a return deep inside ends every loop around it in the handler.
Completion ScriptVM::Impl::executeStatement(const Statement& statement, HandlerFrame& frame) {
    spend();
    switch (statement.kind) {
    case Statement::Declaration:
        declare(statement, frame);
        return Completion::Normal;
    case Statement::Assignment: {
        // Checked before the right side is evaluated, so an undeclared target fails before any
        // handler called there can take effect.
        if (findVariable(statement.localSlot, statement.name, statement.global, frame) == nullptr)
            throw ScriptError(9, "undeclared variable assignment");
        if (statement.expression->pure) {
            // Nothing in a pure expression can drop the variable or move a value.
            const PureValue value = evaluatePure(*statement.expression, frame);
            ScriptValue* target = findVariable(statement.localSlot, statement.name, statement.global, frame);
            if (target == nullptr) throw ScriptError(9, "undeclared variable assignment");
            storePure(*target, value);
            return Completion::Normal;
        }
        // The result waits in a local value because no pointer to the target may be held across
        // the evaluation. If `x = f()` calls a handler that drops `x`, the first look-up succeeds
        // and the second ends in error 9.
        ScriptValue value;
        evaluate(*statement.expression, frame, value);
        // The expression may have called a handler that dropped the variable.
        ScriptValue* target = findVariable(statement.localSlot, statement.name, statement.global, frame);
        if (target == nullptr) throw ScriptError(9, "undeclared variable assignment");
        moveValue(*target, value);
        return Completion::Normal;
    }
    case Statement::Call: {
        ScriptValue discarded;
        evaluateCall(*statement.expression, frame, false, discarded);
        return Completion::Normal;
    }
    case Statement::If: {
        ScriptValue scratch;
        return execute(conditionHolds(*statement.expression, frame, scratch) ? statement.block : statement.elseBlock,
                       frame);
    }
    case Statement::Switch: return executeSwitch(statement, frame);
    case Statement::While: return executeWhile(statement, frame);
    case Statement::For: return executeFor(statement, frame);
    case Statement::Return:
        // This test comes first, so a bare return in a handler called for no value gives error 5,
        // not 14.
        if (!frame.valueRequested) throw ScriptError(5, "return in a procedure called for no value");
        if (!statement.expression) throw ScriptError(14, "return has no requested value");
        evaluate(*statement.expression, frame, *frame.returned);
        return Completion::Returned;
    case Statement::Exit: return Completion::Exit;
    case Statement::Pass: return Completion::Pass;
    // The error comes only when execution reaches the stray closing; statements before it have
    // already run.
    case Statement::StrayClosing: throw ScriptError(29, "unmatched block closing statement");
    default: throw ScriptError(1, "unsupported statement");
    }
}

void ScriptVM::Impl::declare(const Statement& statement, HandlerFrame& frame) {
    for (std::size_t i = 0; i < statement.names.size(); ++i) {
        const CompiledName& name = statement.names[i].name;
        const std::int32_t slot = statement.names[i].slot;
        switch (statement.keyword) {
        case token::Global:
            // Declaring a global that exists keeps its value.
            if (globals.find(name) == globals.end()) globals.emplace(std::string(name.text), ScriptValue{});
            break;
        case token::Local:
            // A name without a local slot is passed over without an error.
            if (slot != noLocalSlot) {
                // Slots are counted from the frame's base: with base 40, slot 3 is
                // `locals.slots[43]`.
                LocalSlot& local = locals.slots[frame.base + static_cast<std::size_t>(slot)];
                // Repeating the declaration keeps the current value; after a drop, the local
                // starts again from a default value.
                if (!local.present) {
                    local.value = ScriptValue{};
                    local.present = true;
                }
            }
            break;
        case token::DropLocal:
            if (slot != noLocalSlot) {
                LocalSlot& local = locals.slots[frame.base + static_cast<std::size_t>(slot)];
                local.present = false;
                local.value = ScriptValue{};
            }
            break;
        case token::DropGlobal: {
            const auto found = globals.find(name);
            if (found != globals.end()) {
                globals.erase(found);
                // Taken only when an entry was really erased; dropping an unknown global changes
                // nothing.
                globalsEpoch = newGlobalsEpoch();
            }
            break;
        }
        default: throw ScriptError(1, "unsupported statement");
        }
    }
}

// Cases are tried in order and the first match wins, so values of later cases are never evaluated.
// Without a match nothing runs and the completion is Normal.
Completion ScriptVM::Impl::executeSwitch(const Statement& statement, HandlerFrame& frame) {
    const ArenaSpan<SwitchCase>& cases = statement.cases;
    // When every case is a literal or variable, nothing can change the selector while
    // the cases are compared, so a variable selector is compared in place.
    bool simpleCases = true;
    // One case that isn't simple is enough to make the selector and all non-literal cases go
    // through `evaluate` into copies.
    for (const SwitchCase& branch : cases) simpleCases = simpleCases && branch.value->simple;
    ScriptValue selectorCopy;
    const ScriptValue* selector = &selectorCopy;
    if (simpleCases && statement.expression->simple)
        selector = &simpleValue(*statement.expression, frame);
    else
        evaluate(*statement.expression, frame, selectorCopy);
    // Refused before any case is looked at, so a Boolean selector fails even when there are no
    // cases.
    if (selector->kind == ScriptValue::Boolean) throw ScriptError(14, "switch requires integer or string");
    // A String selector is folded once; String literal labels were folded when the
    // handler compiled.
    const bool textSelector = selector->kind == ScriptValue::String;
    FoldedText folded;
    if (textSelector) folded.assign(selector->text);
    ScriptValue caseCopy;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SwitchCase& branch = cases[i];
        bool matches;
        if (branch.literalText) {
            // A literal label is compared without calling `evaluate`, so this path calls `spend`
            // itself.
            spend();
            // A mismatch counts only when its case is reached: selector 2 with cases 2 and "a"
            // matches the first and never fails on the second.
            if (!textSelector) throw ScriptError(14, "switch case type mismatch");
            matches = folded.equals(branch.foldedLabel);
        } else {
            const ScriptValue* value = &caseCopy;
            if (simpleCases)
                value = &simpleValue(*branch.value, frame);
            else
                evaluate(*branch.value, frame, caseCopy);
            if (value->kind != selector->kind) throw ScriptError(14, "switch case type mismatch");
            matches = sameValue(*value, *selector);
        }
        if (!matches) continue;
        // An empty case shares the body of the next one.
        std::size_t chosen = i;
        while (cases[chosen].body.empty() && chosen + 1 < cases.size()) ++chosen;
        // If cases 0 and 1 are empty and case 2 has a body, a match on case 0 moves `chosen` to 2.
        // Only that one body runs, and if all the rest are empty, the last empty body does.
        return execute(cases[chosen].body, frame);
    }
    return Completion::Normal;
}

Completion ScriptVM::Impl::executeWhile(const Statement& statement, HandlerFrame& frame) {
    // Filled on the first turn, so a loop whose condition fails at once is not counted, and
    // further turns add no level.
    std::optional<LoopDepthGuard> counted;
    ScriptValue scratch;
    for (;;) {
        if (!conditionHolds(*statement.expression, frame, scratch)) break;
        spend();
        if (!counted) {
            counted.emplace(whileDepth);
            // The depth already includes this loop: inside nineteen others it is now 20 and fails.
            // The guard lowers it again as the error leaves.
            if (whileDepth >= loopNestingLimit) throw ScriptError(3, "while nesting limit");
        }
        const Completion completion = execute(statement.block, frame);
        if (completion != Completion::Normal) return completion;
    }
    return Completion::Normal;
}

Completion ScriptVM::Impl::executeFor(const Statement& statement, HandlerFrame& frame) {
    ScriptValue bound;
    // Start, end and step are each evaluated once, in this order, before the variable is written,
    // so an end value that reads the loop variable sees its old value.
    const std::int32_t start = integerOf(*statement.expression, frame, bound);
    const std::int32_t end = integerOf(*statement.endValue, frame, bound);
    std::int32_t step = 1;
    if (statement.stepValue) step = integerOf(*statement.stepValue, frame, bound);
    // Written before the range test, so the variable holds the start value even when the body
    // never runs.
    writeLocalInteger(statement.localSlot, start, frame);
    if ((step > 0 && start > end) || (step < 0 && start < end)) return Completion::Normal;
    // Tested before counting, hence the `+ 1`: with `forDepth` at 19 this loop would be the
    // twentieth. A loop skipped by its range never gets here.
    if (forDepth + 1 >= loopNestingLimit) throw ScriptError(3, "for nesting limit");
    const LoopDepthGuard counted(forDepth);
    for (;;) {
        spend();
        const Completion completion = execute(statement.block, frame);
        if (completion != Completion::Normal) return completion;
        // The body may have dropped the local; the ordinary read then finds a global.
        const ScriptValue& variable = readVariable(statement.localSlot, statement.name, statement.global, frame);
        // The step is added to whatever the body left in the variable, which may no longer be an
        // Integer.
        if (variable.kind != ScriptValue::Integer) throw ScriptError(14, "integer required");
        const std::int32_t current = variable.number;
        // Added as unsigned so that overflow wraps instead of being undefined: 2147483647 plus 1
        // becomes -2147483648.
        const std::int32_t next = static_cast<std::int32_t>(static_cast<std::uint32_t>(current) +
                                                            static_cast<std::uint32_t>(step));
        // Stored before the end test, so a loop from 1 to 3 leaves 4 in the variable.
        writeLocalInteger(statement.localSlot, next, frame);
        // A step of 0 is tested like a rising one: from 5 to 3 the body runs once, while from 3 to
        // 5 it repeats until the body changes the variable or leaves the loop.
        if ((step < 0 && next < end) || (step >= 0 && next > end)) return Completion::Normal;
    }
}

} // namespace vorn
