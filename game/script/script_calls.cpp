// Evaluating call nodes: calls by handler name (with the containment fallback through the
// router), engine commands with their context ranges, and the variable command.

#include "game/script/script_vm_impl.hpp"

#include "game/script/script_message_forms.hpp"
#include "game/script/script_token.hpp"

namespace vorn {

namespace {

// Pops the arguments a call pushed, however the call ends.
class ArgumentStackGuard {
public:
    explicit ArgumentStackGuard(std::vector<ScriptValue>& stack) : stack_(stack), base_(stack.size()) {}
    // Runs on a throw as well, so an argument that fails halfway leaves no values behind. Nested
    // calls cut back to their own base first, which keeps the stack strictly last in, first out.
    ~ArgumentStackGuard() { stack_.resize(base_); }
    ArgumentStackGuard(const ArgumentStackGuard&) = delete;
    ArgumentStackGuard& operator=(const ArgumentStackGuard&) = delete;
    // An index rather than a pointer, because growth of the stack may move its storage.
    std::size_t base() const { return base_; }

private:
    std::vector<ScriptValue>& stack_;
    std::size_t base_;
};

// Whether a command may stand where it was found: 12001 to 12088 only as a statement, 20001 to
// 20108 only inside an expression, 16001 to 16053 in both. So 20001 as a statement is refused, and
// 12089 is refused everywhere.
bool commandAllowed(std::uint16_t opcode, bool valueContext) {
    if (opcode >= 12001 && opcode <= 12088) return !valueContext;
    if (opcode >= 16001 && opcode <= 16053) return true;
    if (opcode >= 20001 && opcode <= 20108) return valueContext;
    return false;
}

} // namespace

void ScriptVM::Impl::callEngine(const Expr& node, HandlerFrame& frame, bool valueContext, ScriptValue& out) {
    if (findMessageForm(node.op) != nullptr)
        sendMessage(node, frame, valueContext, out);
    else
        callCommand(node, frame, valueContext, out);
}

// Leaves one value per child on the stack, in source order. The caller must have its
// ArgumentStackGuard in place beforehand, since nothing here pops them.
void ScriptVM::Impl::pushArguments(const Expr& call, HandlerFrame& frame) {
    ScriptValue value;
    for (const ExprPtr& child : call.children) {
        // Evaluated aside: a nested call may grow the stack while this value is made.
        evaluate(*child, frame, value);
        argumentStack.emplace_back();
        moveValue(argumentStack.back(), value);
    }
}

void ScriptVM::Impl::callHandlerByName(const Expr& node, HandlerFrame& frame, bool valueContext, ScriptValue& out) {
    const ArgumentStackGuard arguments(argumentStack);
    pushArguments(node, frame);
    // A found handler is remembered on the node and not checked against frame.program again, so a
    // node must stay with one program. A miss stays null and is looked up anew on every call.
    const CompiledHandler* callee = node.callee;
    if (callee == nullptr) {
        callee = frame.program->compiledHandler(node.name);
        node.callee = callee;
    }
    if (callee != nullptr) {
        // The argument pointer is formed only after the last push, as an earlier one could dangle
        // once the stack grew.
        invoke(*frame.program, *callee, node.name.text, argumentStack.data() + arguments.base(),
               node.children.size(), frame.me, frame.target, valueContext, true, out);
        return;
    }

    // The containment fallback: the engine looks for the handler elsewhere.
    if (!router) throw ScriptError(4, "unknown script handler");
    // The opcodes, recipient and button keep their defaults, which marks the route as a
    // containment fallback.
    ScriptRoute route;
    route.handler = node.name.text;
    route.me = std::string(frame.me);
    route.target = std::string(frame.target);
    // Nested calls have popped their own values by now, so base to end is exactly this call's
    // arguments. The emptied slots stay until the guard drops them.
    route.args.assign(std::make_move_iterator(argumentStack.begin() + static_cast<std::ptrdiff_t>(arguments.base())),
                      std::make_move_iterator(argumentStack.end()));
    route.wantValue = valueContext;
    ScriptResult result = (*router)(route);
    if (!result.handled) throw ScriptError(4, "unknown script handler after containment fallback");
    if (valueContext && !result.returnedValue)
        throw ScriptError(6, "fallback handler did not return a requested value");
    moveValue(out, result.value);
}

void ScriptVM::Impl::callCommand(const Expr& node, HandlerFrame& frame, bool valueContext, ScriptValue& out) {
    // Checked before any argument is evaluated, so a refused command causes no side effects
    // through its arguments.
    if (!commandAllowed(node.op, valueContext))
        throw ScriptError(1, "command unavailable in this dispatch context");
    // Served here because a builtin receives only argument values, not the frame whose variables
    // are needed.
    if (node.op == token::VariableCommand) {
        variableCommand(node, frame, out);
        return;
    }
    const auto bound = builtins.find(node.op);
    if (bound == builtins.end())
        throw ScriptError(1, "unimplemented engine command opcode " + std::to_string(node.op) + " in " +
                                 std::string(frame.handlerName) + " (me=" + std::string(frame.me) +
                                 ", target=" + std::string(frame.target) + ")");
    const ScriptBuiltin& builtin = bound->second;
    // The list of this nesting level is reused, so a warm call allocates nothing.
    struct Level {
        std::size_t& depth;
        explicit Level(std::size_t& d) : depth(d) { ++depth; }
        ~Level() { --depth; }
    } level(commandDepth);
    if (commandArguments.size() < commandDepth) commandArguments.emplace_back();
    // A command nested in an argument runs one level deeper: the outer one fills list 0, the inner
    // one list 1. This reference is held meanwhile, so appending to commandArguments must not move
    // existing lists.
    std::vector<ScriptValue>& args = commandArguments[commandDepth - 1];
    args.resize(node.children.size());
    for (std::size_t i = 0; i < args.size(); ++i) evaluate(*node.children[i], frame, args[i]);
    ScriptValue result = builtin(args, valueContext);
    moveValue(out, result);
}

// With one argument yields the variable's value; with two assigns first and yields the new value.
void ScriptVM::Impl::variableCommand(const Expr& node, HandlerFrame& frame, ScriptValue& out) {
    const ArgumentStackGuard arguments(argumentStack);
    pushArguments(node, frame);
    const std::size_t count = node.children.size();
    if (count != 1 && count != 2) throw ScriptError(2, "variable argument count");
    ScriptValue* args = argumentStack.data() + arguments.base();
    if (args[0].kind != ScriptValue::String) throw ScriptError(14, "variable name requires text");
    ScriptValue* variable = findVariable(foldName(args[0].text), frame);
    // Raised for a plain read too, despite its wording.
    if (variable == nullptr) throw ScriptError(9, "undeclared variable assignment");
    if (count == 2) moveValue(*variable, args[1]);
    // Copied, not moved, so that the variable keeps its value.
    copyValue(out, *variable);
}

} // namespace vorn
