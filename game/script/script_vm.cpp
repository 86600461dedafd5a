/*
 * Starts handler calls from the host and keeps the tables they use: builtins, router and globals.
 * Both public ways to call a handler pass through `runTopLevel`, which prepares the budget, and
 * then `invoke`, which checks the arguments, places them in local slots and runs the body.
 * `activeDepth` ties the parts together: at zero a call is outermost and an unbound builtin can be
 * destroyed at once, while above zero the budget is shared and whatever may be executing must stay
 * alive.
 */
#include "game/script/script_vm.hpp"

#include "game/script/script_vm_impl.hpp"

#include <atomic>

namespace vorn {

Completion ScriptVM::Impl::invoke(const ScriptProgram& program, const CompiledHandler& handler,
                                  std::string_view name, ScriptValue* args, std::size_t argumentCount,
                                  std::string_view me, std::string_view target, bool valueRequested,
                                  bool fromHandler, ScriptValue& out, bool keepArguments) {
    // With 64 activations running, the 65th fails here, before its arguments are counted or any
    // slot is reserved. `runBody` tests again because `callKnownHandler` reaches it without
    // passing through here.
    if (activeDepth >= ScriptVM::callDepthLimit) throwCallDepthLimit();
    const std::size_t parameterCount = handler.parameters.size();
    if (argumentCount > parameterCount) throw ScriptError(2, "handler argument count mismatch");
    // For a handler with three parameters, four arguments give code 2, none gives 14 and two give
    // 28.
    if (argumentCount < parameterCount)
        throw ScriptError(argumentCount == 0 ? 14 : 28, "handler argument count mismatch");

    // Must live until the body has ended: its destructor gives the slots back, also when the body
    // throws. The frame keeps `base` as an index because nested calls may grow the vector and move
    // its slots.
    const LocalsReservation reservation(locals, handler.slotNames.size());
    const std::size_t base = reservation.base();
    for (std::size_t i = 0; i < parameterCount; ++i) {
        LocalSlot& slot = locals.slots[base + static_cast<std::size_t>(handler.parameterSlots[i])];
        if (keepArguments)
            copyValue(slot.value, args[i]);
        else
            moveValue(slot.value, args[i]);
        // Reserved slots start as not present, so without this the parameter's name would be
        // looked up among the globals.
        slot.present = true;
    }
    HandlerFrame frame{&program, &handler, base, me, target, name, valueRequested, &out};
    return runBody(frame, fromHandler);
}

void ScriptVM::Impl::throwCallDepthLimit() { throw ScriptError(44, "native script call-depth limit"); }

void ScriptVM::Impl::throwNoRequestedValue() { throw ScriptError(6, "handler did not return a requested value"); }

ScriptValue* ScriptVM::Impl::findVariable(std::string_view folded, HandlerFrame& frame) {
    const std::int32_t slot = frame.handler->slotFor(folded);
    if (slot != noLocalSlot) {
        LocalSlot& local = locals.slots[frame.base + static_cast<std::size_t>(slot)];
        // A local that is not present yet does not hide a global of the same name; the lookup goes
        // on below.
        if (local.present) return &local.value;
    }
    const auto global = globals.find(folded);
    return global == globals.end() ? nullptr : &global->second;
}

std::uint64_t ScriptVM::Impl::newGlobalsEpoch() {
    // One counter serves every machine, and it is atomic so that machines on different threads
    // cannot draw the same epoch. The first one handed out is 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void ScriptVM::Impl::throwUndeclaredRead() { throw ScriptError(9, "undeclared variable read"); }


ScriptVM::ScriptVM() : impl_(std::make_shared<Impl>()) {}

void ScriptVM::bindBuiltin(std::uint16_t opcode, ScriptBuiltin builtin) {
    // Tested first because `emplace` would silently keep the old binding.
    if (impl_->builtins.count(opcode) != 0) throw ScriptError(1, "duplicate builtin binding");
    // With no call running, no retired builtin can still be executing, so they can be destroyed.
    if (impl_->activeDepth == 0) impl_->retiredBuiltins.clear();
    impl_->builtins.emplace(opcode, std::move(builtin));
}

void ScriptVM::reserveBuiltins(std::size_t count) { impl_->builtins.reserve(count); }

void ScriptVM::unbindBuiltin(std::uint16_t opcode) {
    const auto bound = impl_->builtins.find(opcode);
    if (bound == impl_->builtins.end()) return;
    if (impl_->activeDepth == 0) {
        impl_->retiredBuiltins.clear();
        impl_->builtins.erase(bound);
    } else {
        // `extract` unlinks the node without moving the builtin in it, so one that unbinds itself
        // goes on running from the same place, while new lookups no longer find it.
        impl_->retiredBuiltins.push_back(impl_->builtins.extract(bound));
    }
}

void ScriptVM::setRouter(ScriptRouter router) {
    // The router may be what is running now, and replacing it would destroy it in the middle of
    // its own call.
    if (impl_->activeDepth > 0) throw ScriptError(1, "cannot replace router during active dispatch");
    if (router)
        impl_->router = std::move(router);
    else
        impl_->router.reset();
}

namespace {

// A top-level call or one nested in a builtin or the router, which shares the running budget.
void runTopLevel(ScriptVM& owner, ScriptVM::Impl& vm, ScriptResult& result, const ScriptProgram& program,
                 const CompiledHandler& handler, std::string_view foldedName, ScriptValue* args,
                 std::size_t argumentCount, std::string_view me, std::string_view target, bool wantValue,
                 bool keepArguments) {
    // A nested call keeps what is left: if 400000 of 1000000 units are spent, it starts with
    // 600000. A refill here would let a script run on without end by calling itself through a
    // builtin.
    if (vm.activeDepth == 0) {
        vm.remainingBudget = owner.instructionBudget;
        vm.forDepth = 0;
        vm.whileDepth = 0;
    }
    // `invoke` writes the value only when the handler returns one, so a reused result would
    // otherwise show the value of an earlier call.
    result.value = ScriptValue{};
    // The `false` says that no handler is the caller: a body that ends in Pass is then accepted
    // even when a value was wanted, while other endings without a value throw code 6. After a
    // throw the flags below are not written.
    const Completion completion = vm.invoke(program, handler, foldedName, args, argumentCount, me, target, wantValue,
                                            false, result.value, keepArguments);
    result.handled = true;
    result.passed = completion == Completion::Pass;
    result.returnedValue = completion == Completion::Returned;
}

} // namespace

ScriptResult ScriptVM::call(const ScriptProgram& program, std::string_view name, std::vector<ScriptValue> args,
                            std::string_view me, std::string_view target, bool wantValue) {
    const std::string folded = foldName(name);
    const CompiledHandler* handler = program.compiledHandler(folded);
    if (handler == nullptr) return missingHandlerResult();
    ScriptResult result;
    // `args` belongs to this call, so its values may be moved into the parameters.
    runTopLevel(*this, *impl_, result, program, *handler, folded, args.data(), args.size(), me, target, wantValue,
                false);
    return result;
}

void ScriptVM::callHandler(ScriptResult& result, const ScriptProgram& program, const CompiledHandler& handler,
                           std::string_view foldedName, const std::vector<ScriptValue>& args, std::string_view me,
                           std::string_view target, bool wantValue) {
    // Only read: with keepArguments the interpreter copies out of them.
    ScriptValue* values = const_cast<ScriptValue*>(args.data());
    runTopLevel(*this, *impl_, result, program, handler, foldedName, values, args.size(), me, target, wantValue, true);
}

ScriptValue ScriptVM::global(std::string_view name) const {
    const auto found = impl_->globals.find(foldName(name));
    if (found == impl_->globals.end()) throw ScriptError(9, "global not found");
    return found->second;
}

bool ScriptVM::hasGlobal(std::string_view name) const {
    return impl_->globals.find(foldName(name)) != impl_->globals.end();
}

// Hands out a copy; changes to it reach the scripts only through `replaceGlobals`.
ScriptGlobals ScriptVM::globals() const { return impl_->globals; }

void ScriptVM::replaceGlobals(ScriptGlobals table) {
    impl_->globals = std::move(table);
    // Names cache pointers into the table just replaced. A new epoch matches none of those caches,
    // so each name is looked up again before its pointer is used.
    impl_->globalsEpoch = Impl::newGlobalsEpoch();
}

} // namespace vorn
