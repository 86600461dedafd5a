// Message forms: a route to the engine's router carrying a deferred handler call whose
// arguments are evaluated in the sender's frame.

#include "game/script/script_message_forms.hpp"

#include "game/script/script_vm_impl.hpp"

#include <array>

namespace vorn {

namespace {

// The order of rows does not matter, as look-ups go through formSlots, but each opcode must lie
// within one of the two ranges below.
constexpr std::array<MessageForm, 24> messageForms{{
    {12016, false, MessageForm::Text},   {12034, false, MessageForm::Text},
    {12045, false, MessageForm::Text},   {12048, false, MessageForm::Text},
    {12055, false, MessageForm::Text},   {12059, false, MessageForm::Text},
    {12066, false, MessageForm::Number}, {12067, false, MessageForm::None},
    {12068, false, MessageForm::TextAndButton}, {12069, false, MessageForm::Text},
    {12070, false, MessageForm::None},   {12081, false, MessageForm::None},
    {20084, true, MessageForm::Text},    {20085, true, MessageForm::Text},
    {20086, true, MessageForm::Text},    {20087, true, MessageForm::Text},
    {20088, true, MessageForm::Text},    {20089, true, MessageForm::Text},
    {20090, true, MessageForm::Number},  {20091, true, MessageForm::None},
    {20092, true, MessageForm::TextAndButton}, {20093, true, MessageForm::Text},
    {20094, true, MessageForm::None},    {20095, true, MessageForm::None},
}};

// These four bounds must enclose the opcodes in the table; a new form outside them needs its bound
// moved too.
constexpr std::uint16_t firstStatementForm = 12016;
constexpr std::uint16_t lastStatementForm = 12081;
constexpr std::uint16_t firstValueForm = 20084;
constexpr std::uint16_t lastValueForm = 20095;
// Both ends count: 12081 - 12016 + 1 gives 66 places, and the value range gives 12, so the look-up
// table has 78 bytes.
constexpr std::size_t statementSpan = lastStatementForm - firstStatementForm + 1;
constexpr std::size_t valueSpan = lastValueForm - firstValueForm + 1;

// Every engine command call asks whether its opcode is a message form, so the answer is one
// table look-up: the form's place in `messageForms` + 1 for each opcode of the two ranges.
constexpr auto formSlots = [] {
    std::array<std::uint8_t, statementSpan + valueSpan> slots{};
    for (std::size_t i = 0; i < messageForms.size(); ++i) {
        const std::uint16_t opcode = messageForms[i].opcode;
        // Value forms follow the statement range directly: 20086 lands at 66 + 2 = 68.
        const std::size_t at = opcode <= lastStatementForm ? opcode - firstStatementForm
                                                           : statementSpan + (opcode - firstValueForm);
        // Zero is kept for "no form", hence the + 1: opcode 12016, the first row, stores 1 at
        // place 0. A byte limits the table to 255 forms.
        slots[at] = static_cast<std::uint8_t>(i + 1);
    }
    return slots;
}();

} // namespace

const MessageForm* findMessageForm(std::uint16_t opcode) {
    std::size_t at;
    if (opcode >= firstStatementForm && opcode <= lastStatementForm)
        at = opcode - firstStatementForm;
    else if (opcode >= firstValueForm && opcode <= lastValueForm)
        at = statementSpan + (opcode - firstValueForm);
    else
        return nullptr;
    const std::uint8_t slot = formSlots[at];
    // The ranges have gaps: 12017 passes the range test but finds 0 here, so it is reported as no
    // form.
    return slot == 0 ? nullptr : &messageForms[slot - 1];
}

void ScriptVM::Impl::sendMessage(const Expr& node, HandlerFrame& frame, bool valueContext, ScriptValue& out) {
    // The caller must already know that node.op is a message form, since the result is used
    // without a null test.
    const MessageForm& form = *findMessageForm(node.op);
    // This and the following checks come before any argument is evaluated, so a malformed send
    // fails without side effects from its arguments.
    if (form.valueContext != valueContext)
        throw ScriptError(1, "sendto form unavailable in this dispatch context");
    if (!router) throw ScriptError(1, "unimplemented engine message router");
    // The exact count is what makes children[0], children[1] and back() valid below.
    if (node.children.size() != form.argumentCount()) throw ScriptError(2, "sendto argument count mismatch");
    // The last child is never evaluated as a call. Its opcode and name are copied into the route,
    // and only its arguments are evaluated here.
    const Expr& deferred = *node.children.back();
    if (deferred.kind != Expr::Call) throw ScriptError(1, "sendto requires a deferred handler call");

    ScriptRoute route;
    route.opcode = node.op;
    route.handlerOpcode = deferred.op;
    route.handler = deferred.name.text;
    route.me = std::string(frame.me);
    route.target = std::string(frame.target);
    route.wantValue = valueContext;

    if (form.recipient != MessageForm::None) {
        ScriptValue recipient;
        evaluate(*node.children[0], frame, recipient);
        ScriptValue button;
        // The button is evaluated before the recipient's kind is checked, so its side effects
        // happen even when the recipient then proves to be no string.
        if (form.recipient == MessageForm::TextAndButton) evaluate(*node.children[1], frame, button);
        if (form.recipient == MessageForm::Number) {
            // A numeric recipient travels as text: 42 becomes "42".
            route.recipient = decimalText(requireInteger(recipient));
        } else {
            if (recipient.kind != ScriptValue::String) throw ScriptError(14, "sendto recipient must be a string");
            route.recipient = std::move(recipient.text);
        }
        if (form.recipient == MessageForm::TextAndButton) {
            if (button.kind != ScriptValue::String)
                throw ScriptError(14, "sendtobutton button name must be a string");
            route.button = std::move(button.text);
        }
    }
    route.args.resize(deferred.children.size());
    // Arguments run left to right, after the recipient and button, each written straight into its
    // place in the route.
    for (std::size_t i = 0; i < route.args.size(); ++i) evaluate(*deferred.children[i], frame, route.args[i]);

    ScriptResult result = (*router)(route);
    // Only value forms insist on an answer; a statement form accepts a handler that returned
    // nothing.
    if (valueContext && !result.returnedValue)
        throw ScriptError(6, "message handler did not return a requested value");
    moveValue(out, result.value);
}

} // namespace vorn
