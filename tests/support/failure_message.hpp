#pragma once
// The message a failing call raises, so that tests pin the exact text users see.

#include <functional>
#include <stdexcept>
#include <string>

namespace vorn::testing {

// The message of the std::runtime_error that call throws, or "no error".
inline std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

} // namespace vorn::testing
