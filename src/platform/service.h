#pragma once
// How the units reach an operating-system service without naming the operating system.
//
// Every service is a small abstract class declared in its own header in this folder. The backend
// that is linked in (platform/win32 for Windows, tests/fakes for the native build) defines
// DefaultService<T>() for each service it implements. Tests may put another object in place.

namespace pv {

template <class T>
T& DefaultService();  // defined by the linked backend

template <class T>
class Service {
public:
    static T& Get() { return Override_ != nullptr ? *Override_ : DefaultService<T>(); }
    // Puts another implementation in place (nullptr restores the default). Tests only.
    static void Override(T* replacement) { Override_ = replacement; }

private:
    static inline T* Override_ = nullptr;
};

}  // namespace pv
