#pragma once
// The messages the application's error handler was given, for the tests that let errors reach it.
#include <string>
#include <vector>

#include "platform/errors.h"

namespace pv::test {

inline std::vector<std::u16string>& ReportedErrors() {
    static std::vector<std::u16string> errors;
    return errors;
}

// Empties ReportedErrors() and installs a handler that adds every message to it; the test's
// teardown removes the handler with SetErrorHandler(nullptr).
inline void CollectReportedErrors() {
    ReportedErrors().clear();
    SetErrorHandler([](const std::u16string& message) noexcept { ReportedErrors().push_back(message); });
}

}  // namespace pv::test
