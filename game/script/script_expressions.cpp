// Evaluating expression nodes: literals, variables, me and target, operators.

#include "game/script/script_vm_impl.hpp"

#include "game/script/script_token.hpp"

#include <limits>

namespace vorn {

namespace {

std::int32_t wrap(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }
std::uint32_t bitsOf(std::int32_t number) { return static_cast<std::uint32_t>(number); }

inline std::int32_t divide(std::int32_t left, std::int32_t right) {
    if (right == 0) throw ScriptError(55, "division by zero");
    if (left == std::numeric_limits<std::int32_t>::min() && right == -1)
        throw std::overflow_error(divisionOverflowMessage);
    return left / right;
}

// The operators on two Integers as a pure value (no text); kind -1 for an operator that
// takes no integers. Every evaluation path shares this one table.
struct IntegerResult {
    std::int32_t kind;
    std::int32_t number;
};

inline IntegerResult integerOperation(std::uint16_t op, std::int32_t a, std::int32_t b) {
    constexpr std::int32_t integer = ScriptValue::Integer, boolean = ScriptValue::Boolean;
    switch (op) {
    case token::Plus: return {integer, wrap(bitsOf(a) + bitsOf(b))};
    case token::Minus: return {integer, wrap(bitsOf(a) - bitsOf(b))};
    case token::Times: return {integer, wrap(bitsOf(a) * bitsOf(b))};
    case token::Divide: return {integer, divide(a, b)};
    case token::Greater: return {boolean, a > b};
    case token::Less: return {boolean, a < b};
    case token::GreaterEqual: return {boolean, a >= b};
    case token::LessEqual: return {boolean, a <= b};
    case token::Equal: return {boolean, a == b};
    case token::NotEqual: return {boolean, a != b};
    default: return {-1, 0};
    }
}

void makeStringInto(ScriptValue& out, std::string_view text) {
    if (text.size() > maxScriptStringBytes) throw ScriptError(26, "string exceeds 255 bytes");
    out.kind = ScriptValue::String;
    out.number = 0;
    out.text.assign(text);
}

// `left` holds the left operand and receives the result. Both operands are evaluated
// before this; the tests run in the language's fixed order.
void applyBinary(std::uint16_t op, ScriptValue& left, const ScriptValue& right) {
    switch (op) {
    case token::Equal: setBoolean(left, sameValue(left, right)); return;
    case token::NotEqual: setBoolean(left, !sameValue(left, right)); return;
    case token::And:
    case token::Or: {
        if (left.kind != ScriptValue::Boolean || right.kind != ScriptValue::Boolean)
            throw ScriptError(14, "boolean operands required");
        const bool a = left.number != 0;
        const bool b = right.number != 0;
        left.number = (op == token::And ? (a && b) : (a || b)) ? 1 : 0;
        return;
    }
    case token::Concat:
        if (left.kind != ScriptValue::String || right.kind != ScriptValue::String)
            throw ScriptError(14, "string operands required");
        if (left.text.size() + right.text.size() > maxScriptStringBytes)
            throw ScriptError(26, "string exceeds 255 bytes");
        left.text += right.text;
        return;
    default: break;
    }
    if (left.kind != ScriptValue::Integer || right.kind != ScriptValue::Integer)
        throw ScriptError(14, "integer required");
    // Both are Integers, so `left` holds no text to clear.
    const IntegerResult result = integerOperation(op, left.number, right.number);
    if (result.kind < 0) throw ScriptError(1, "unknown binary operator");
    left.kind = result.kind;
    left.number = result.number;
}

// The operators on two Integers, written straight into `out`; false for the operators
// that do not take integers (they then go through applyBinary for its errors).
inline bool applyIntegers(std::uint16_t op, std::int32_t a, std::int32_t b, ScriptValue& out) {
    const IntegerResult result = integerOperation(op, a, b);
    if (result.kind < 0) return false;
    out.kind = result.kind;
    out.number = result.number;
    if (!out.text.empty()) out.text.clear();
    return true;
}

// applyBinary for the operators a pure node can hold (all but Concat), with the same
// tests in the same order, on values that are read in place.
PureValue applyPure(std::uint16_t op, PureValue left, PureValue right) {
    switch (op) {
    case token::Equal:
    case token::NotEqual: {
        bool same = left.kind == right.kind;
        if (same) {
            same = left.kind == ScriptValue::String ? sameValue(*left.source, *right.source)
                                                    : left.number == right.number;
        }
        return {ScriptValue::Boolean, (same == (op == token::Equal)) ? 1 : 0, nullptr};
    }
    case token::And:
    case token::Or: {
        if (left.kind != ScriptValue::Boolean || right.kind != ScriptValue::Boolean)
            throw ScriptError(14, "boolean operands required");
        const bool a = left.number != 0;
        const bool b = right.number != 0;
        return {ScriptValue::Boolean, (op == token::And ? (a && b) : (a || b)) ? 1 : 0, nullptr};
    }
    default: break;
    }
    if (left.kind != ScriptValue::Integer || right.kind != ScriptValue::Integer)
        throw ScriptError(14, "integer required");
    const IntegerResult result = integerOperation(op, left.number, right.number);
    if (result.kind < 0) throw ScriptError(1, "unknown binary operator");
    return {result.kind, result.number, nullptr};
}

} // namespace

PureValue ScriptVM::Impl::evaluatePure(const Expr& node, HandlerFrame& frame) {
    if (!node.chain.empty()) return evaluatePureChain(node, frame);
    spend();
    switch (node.kind) {
    case Expr::Literal: return {node.literal.kind, node.literal.number, &node.literal};
    case Expr::Variable: {
        const ScriptValue& value = readVariable(node.localSlot, node.name, node.global, frame);
        return {value.kind, value.number, &value};
    }
    case Expr::Unary: {
        const PureValue operand = pureOperand(*node.firstChild, frame);
        if (node.op == token::Not) {
            if (operand.kind != ScriptValue::Boolean) throw ScriptError(14, "not requires boolean");
            return {ScriptValue::Boolean, operand.number != 0 ? 0 : 1, nullptr};
        }
        if (operand.kind != ScriptValue::Integer) throw ScriptError(14, "integer required");
        return {ScriptValue::Integer, wrap(0u - bitsOf(operand.number)), nullptr};
    }
    case Expr::Binary: {
        const PureValue left = pureOperand(*node.firstChild, frame);
        const PureValue right = pureOperand(*node.secondChild, frame);
        if (left.kind == ScriptValue::Integer && right.kind == ScriptValue::Integer) {
            // Two Integers give the same result as applyPure's tests would.
            const IntegerResult result = integerOperation(node.op, left.number, right.number);
            if (result.kind >= 0) return {result.kind, result.number, nullptr};
        }
        return applyPure(node.op, left, right);
    }
    default: throw ScriptError(1, "invalid expression node");
    }
}

// The units of every binary node of the chain come first, outermost first, as the nodes
// would take them on the way down a recursive evaluation; then the operands left to right.
PureValue ScriptVM::Impl::evaluatePureChain(const Expr& top, HandlerFrame& frame) {
    spend(top.chain.size());
    PureValue value = pureOperand(*top.chain.front()->firstChild, frame);
    for (const Expr* link : top.chain) {
        const PureValue right = pureOperand(*link->secondChild, frame);
        if (value.kind == ScriptValue::Integer && right.kind == ScriptValue::Integer) {
            const IntegerResult result = integerOperation(link->op, value.number, right.number);
            if (result.kind >= 0) {
                value = {result.kind, result.number, nullptr};
                continue;
            }
        }
        value = applyPure(link->op, value, right);
    }
    return value;
}

void ScriptVM::Impl::evaluateCompound(const Expr& node, HandlerFrame& frame, ScriptValue& out) {
    switch (node.kind) {
    case Expr::Unary:
    case Expr::Binary: evaluateOperators(node, frame, out); return;
    case Expr::Call:
        spend();
        evaluateCall(node, frame, true, out);
        return;
    default: break;
    }
    spend();
    switch (node.kind) {
    case Expr::Literal: copyValue(out, node.literal); return;
    case Expr::Variable: copyValue(out, readVariable(node.localSlot, node.name, node.global, frame)); return;
    case Expr::Me: makeStringInto(out, frame.me); return;
    case Expr::Target: makeStringInto(out, frame.target); return;
    default: throw ScriptError(1, "invalid expression node");
    }
}

void ScriptVM::Impl::evaluateOperators(const Expr& node, HandlerFrame& frame, ScriptValue& out) {
    if (node.kind == Expr::Unary) {
        spend();
        evaluateOperatorOperand(*node.firstChild, frame, out);
        if (node.op == token::Not) {
            if (out.kind != ScriptValue::Boolean) throw ScriptError(14, "not requires boolean");
            out.number = out.number != 0 ? 0 : 1;
        } else {
            if (out.kind != ScriptValue::Integer) throw ScriptError(14, "integer required");
            // The smallest integer negates to itself, as in two's complement.
            out.number = wrap(0u - bitsOf(out.number));
        }
        return;
    }
    // A single binary node is a chain of one link. The units of every link come first,
    // outermost first, as the nodes would take them on the way down a recursive
    // evaluation; then the operands left to right, each applied as soon as it is known.
    const Expr* single = &node;
    const Expr* const* links = &single;
    std::size_t count = 1;
    if (!node.chain.empty()) {
        links = node.chain.data();
        count = node.chain.size();
    }
    spend(count);
    const Expr& firstOperand = *links[0]->firstChild;
    const Expr& firstRight = *links[0]->secondChild;
    if (count == 1 && firstOperand.simple && firstRight.simple) {
        // Both read in place: nothing can run between reading them and applying.
        const ScriptValue& left = simpleValue(firstOperand, frame);
        const ScriptValue& right = simpleValue(firstRight, frame);
        if (left.kind == ScriptValue::Integer && right.kind == ScriptValue::Integer &&
            applyIntegers(node.op, left.number, right.number, out))
            return;
        copyValue(out, left);
        applyBinary(node.op, out, right);
        return;
    }
    evaluateOperatorOperand(firstOperand, frame, out);
    ScriptValue scratch;
    for (std::size_t i = 0; i < count; ++i) {
        const Expr& rightNode = *links[i]->secondChild;
        const std::uint16_t op = links[i]->op;
        // A literal or variable on the right is used in place: nothing can run between
        // reading it and applying the operator.
        const ScriptValue* right = &scratch;
        if (rightNode.simple)
            right = &simpleValue(rightNode, frame);
        else
            evaluateOperatorOperand(rightNode, frame, scratch);
        if (out.kind == ScriptValue::Integer && right->kind == ScriptValue::Integer &&
            applyIntegers(op, out.number, right->number, out))
            continue;
        applyBinary(op, out, *right);
    }
}

} // namespace vorn
