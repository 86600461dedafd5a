#include "game/script/script_vm.hpp"

#include "game/script/script_vm_impl.hpp"

#include <atomic>

namespace vorn {


ScriptResult ScriptVM::Impl::invoke(const ScriptProgram& program, const CompiledHandler& handler,
                                    std::string_view name, ScriptValue* args, std::size_t argumentCount,
                                    std::string_view me, std::string_view target, bool valueRequested,
                                    bool fromHandler) {
    if (activeDepth >= callDepthLimit) throw ScriptError(44, "native script call-depth limit");
    const std::size_t parameterCount = handler.parameters.size();
    if (argumentCount > parameterCount) throw ScriptError(2, "handler argument count mismatch");
    if (argumentCount < parameterCount)
        throw ScriptError(argumentCount == 0 ? 14 : 28, "handler argument count mismatch");

    const LocalsReservation reservation(locals, handler.slotNames.size());
    const std::size_t base = reservation.base();
    for (std::size_t i = 0; i < parameterCount; ++i) {
        LocalSlot& slot = locals.slots[base + static_cast<std::size_t>(handler.parameterSlots[i])];
        moveValue(slot.value, args[i]);
        slot.present = true;
    }
    return runFrame(program, handler, name, base, me, target, valueRequested, fromHandler);
}

namespace {

// Machine stack the handler activations of one top-level call may take. The compiler
// bounds what one activation can use, but sixty-four activations of hostile, deeply
// nested handlers would still overflow a one-megabyte thread stack; such a call fails
// like any call that nests too deep. Ordinary scripts use a small fraction of this.
constexpr std::uintptr_t handlerStackAllowance = 384 * 1024;

std::uintptr_t stackPosition() { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

} // namespace

ScriptResult ScriptVM::Impl::runFrame(const ScriptProgram& program, const CompiledHandler& handler,
                                      std::string_view name, std::size_t base, std::string_view me,
                                      std::string_view target, bool valueRequested, bool fromHandler) {
    const std::uintptr_t here = stackPosition();
    const std::uintptr_t used = here < stackBase ? stackBase - here : here - stackBase;
    if (activeDepth >= callDepthLimit || used > handlerStackAllowance)
        throw ScriptError(44, "native script call-depth limit");
    HandlerFrame frame;
    frame.program = &program;
    frame.handler = &handler;
    frame.base = base;
    frame.me = me;
    frame.target = target;
    frame.handlerName = name;
    frame.valueRequested = valueRequested;

    ++activeDepth;
    Completion completion;
    try {
        completion = execute(handler.body, frame);
    } catch (...) {
        --activeDepth;
        throw;
    }
    --activeDepth;
    if (valueRequested && completion != Completion::Returned && (fromHandler || completion != Completion::Pass))
        throw ScriptError(6, "handler did not return a requested value");

    ScriptResult result;
    result.handled = true;
    result.passed = completion == Completion::Pass;
    result.returnedValue = completion == Completion::Returned;
    if (result.returnedValue) moveValue(result.value, frame.returned);
    return result;
}

ScriptValue* ScriptVM::Impl::findVariable(std::string_view folded, HandlerFrame& frame) {
    const std::int32_t slot = frame.handler->slotFor(folded);
    if (slot != noLocalSlot) {
        LocalSlot& local = locals.slots[frame.base + static_cast<std::size_t>(slot)];
        if (local.present) return &local.value;
    }
    const auto global = globals.find(folded);
    return global == globals.end() ? nullptr : &global->second;
}

std::uint64_t ScriptVM::Impl::newGlobalsEpoch() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void ScriptVM::Impl::throwUndeclaredRead() { throw ScriptError(9, "undeclared variable read"); }


ScriptVM::ScriptVM() : impl_(std::make_shared<Impl>()) {}

void ScriptVM::bindBuiltin(std::uint16_t opcode, ScriptBuiltin builtin) {
    if (impl_->builtins.count(opcode) != 0) throw ScriptError(1, "duplicate builtin binding");
    impl_->builtins.emplace(opcode, std::make_shared<const ScriptBuiltin>(std::move(builtin)));
}

void ScriptVM::unbindBuiltin(std::uint16_t opcode) { impl_->builtins.erase(opcode); }

void ScriptVM::setRouter(ScriptRouter router) {
    if (impl_->activeDepth > 0) throw ScriptError(1, "cannot replace router during active dispatch");
    if (router)
        impl_->router = std::move(router);
    else
        impl_->router.reset();
}

ScriptResult ScriptVM::call(const ScriptProgram& program, std::string_view name, std::vector<ScriptValue> args,
                            std::string_view me, std::string_view target, bool wantValue) {
    Impl& vm = *impl_;
    if (vm.activeDepth == 0) {
        vm.remainingBudget = instructionBudget;
        vm.callDepthLimit = callDepthLimit;
        vm.forDepth = 0;
        vm.whileDepth = 0;
        vm.stackBase = stackPosition();
    }
    const std::string folded = foldName(name);
    const CompiledHandler* handler = program.compiledHandler(folded);
    if (handler == nullptr) return missingHandlerResult();
    return vm.invoke(program, *handler, folded, args.data(), args.size(), me, target, wantValue, false);
}

ScriptValue ScriptVM::global(std::string_view name) const {
    const auto found = impl_->globals.find(foldName(name));
    if (found == impl_->globals.end()) throw ScriptError(9, "global not found");
    return found->second;
}

bool ScriptVM::hasGlobal(std::string_view name) const {
    return impl_->globals.find(foldName(name)) != impl_->globals.end();
}

ScriptGlobals ScriptVM::globals() const { return impl_->globals; }

void ScriptVM::replaceGlobals(ScriptGlobals table) {
    impl_->globals = std::move(table);
    impl_->globalsEpoch = Impl::newGlobalsEpoch();
}

} // namespace vorn
