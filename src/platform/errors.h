#pragma once
// The errors the program raises, and the one application-wide handler that shows them.
//
// Errors travel as C++ exceptions up to the action that caused them. No exception crosses an
// operating-system frame: every window procedure and callback of the backend catches and calls
// ReportException, which hands the error to the handler the application installed (an error
// message box); the program then goes on.
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/utf.h"

namespace pv {

class EError : public std::runtime_error {
public:
    explicit EError(std::u16string message)
        : std::runtime_error(Utf16ToUtf8(message)), Message(std::move(message)) {}
    std::u16string Message;
};

// Out of a system resource (the timer's "MyTimer: Not enough timers available").
class EOutOfResources : public EError {
public:
    using EError::EError;
};

// A file could not be created or written; the message names the file.
class EFileError : public EError {
public:
    using EError::EError;
};

// The text of any exception, as the error box shows it.
inline std::u16string ExceptionText(const std::exception& e) {
    if (auto* pe = dynamic_cast<const EError*>(&e)) return pe->Message;
    return Utf8ToUtf16(e.what());
}

using ErrorHandler = void (*)(const std::u16string& message) noexcept;

namespace detail {
inline ErrorHandler& CurrentErrorHandler() {
    static ErrorHandler handler = nullptr;
    return handler;
}
}  // namespace detail

inline void SetErrorHandler(ErrorHandler handler) { detail::CurrentErrorHandler() = handler; }

// Call inside a catch block: hands the current exception to the application's handler.
inline void ReportException() noexcept {
    std::u16string text;
    try {
        throw;
    } catch (const std::exception& e) {
        try {
            text = ExceptionText(e);
        } catch (...) {
            text = u"Error";
        }
    } catch (...) {
        text = u"Unknown error";
    }
    if (ErrorHandler h = detail::CurrentErrorHandler()) h(text);
}

}  // namespace pv
