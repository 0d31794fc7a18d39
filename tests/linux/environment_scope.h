#pragma once
// Environment variables a test changes, put back as they were (set or not) when the scope ends.
#include <glib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pv::test {

class TEnvironmentScope {
public:
    TEnvironmentScope() = default;
    TEnvironmentScope(const TEnvironmentScope&) = delete;
    TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;
    ~TEnvironmentScope() {
        for (auto it = Saved_.rbegin(); it != Saved_.rend(); ++it) {
            if (it->second) {
                g_setenv(it->first.c_str(), it->second->c_str(), TRUE);
            } else {
                g_unsetenv(it->first.c_str());
            }
        }
    }
    // Sets the variable; nullptr unsets it.
    void Set(const char* name, const char* value) {
        Remember(name);
        if (value != nullptr) {
            g_setenv(name, value, TRUE);
        } else {
            g_unsetenv(name);
        }
    }

private:
    void Remember(const char* name) {
        for (const auto& saved : Saved_)
            if (saved.first == name) return;
        const char* value = g_getenv(name);
        Saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> Saved_;
};

}  // namespace pv::test
