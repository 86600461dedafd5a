#pragma once
// The commands that send a message to another entity through the router, with the
// context each may stand in and the arguments before its deferred call.

#include <cstdint>

namespace vorn {

struct MessageForm {
    enum Recipient { None, Text, Number, TextAndButton };

    std::uint16_t opcode;
    bool valueContext; // stands inside an expression (else only as a statement)
    Recipient recipient;

    // Arguments in the call: the recipient parts, then the deferred call.
    std::uint32_t argumentCount() const {
        switch (recipient) {
        case None: return 1;
        case TextAndButton: return 3;
        default: return 2;
        }
    }
};

// The form of an opcode, or nullptr when the opcode is no message form.
const MessageForm* findMessageForm(std::uint16_t opcode);

} // namespace vorn
