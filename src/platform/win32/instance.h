#pragma once
// The module instance of the executable, which window classes and resources are registered with.
#include <windows.h>

namespace pv::win32 {

inline HINSTANCE Instance() noexcept { return ::GetModuleHandleW(nullptr); }

}  // namespace pv::win32
