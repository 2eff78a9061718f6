#pragma once

#include <functional>
#include <optional>

#include "platform/error/Error.h"

namespace failures {

// The error of kind E a call fails with; none when it does not fail (another kind of
// error passes on, so the test shows it).
template <class E = err::Error>
std::optional<E> failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace failures
