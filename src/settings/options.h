#pragma once
// TOptions: the program's global options, kept in "PvoOpts.ini" in the data folder.
#include <string>

#include "base/data_folder.h"

namespace pv {

inline constexpr char16_t kOptsSection[] = u"Options";
inline constexpr char16_t kKeyCurLang[] = u"CurLang";
inline constexpr char16_t kKeyStartUp[] = u"StartUp";
inline constexpr char16_t kKeyUseRound[] = u"UseRound";
inline constexpr char16_t kKeyExcludeSvc[] = u"ExcludeSvc";
inline constexpr char16_t kKeyShowRates[] = u"ShowRates";
inline constexpr char16_t kDefaultLanguage[] = u"English";

struct TOptParams {
    std::u16string Language = kDefaultLanguage;  // a section name of the language file
    bool StartUp = true;                          // start at log-on
    bool UseRound = true;                         // traffic amounts in 1024-based units
    bool ExcludeSvc = false;                      // activity from unicast counters only
    bool ShowRates = false;                       // the tips show the transfer rates too
};

// The options are plain fields that the program's parts read and write; a change reaches the file
// only at the next Save. Creating the object loads the file. The owner calls Save before it frees
// the object (saving can fail, and a destructor must not throw).
class TOptions : public TOptParams {
public:
    TOptions() { Load(); }
    ~TOptions() noexcept = default;
    TOptions(const TOptions&) = delete;
    TOptions& operator=(const TOptions&) = delete;

    // Reads every option from the file on disk; what is missing or malformed keeps its default.
    void Load();
    // Writes the options into the file, keeping its other sections and keys; throws
    // EFileError naming the file when it cannot be written (the old file then stays intact).
    void Save() const;
};

// The full path of "PvoOpts.ini" (the data folder is asked for, and created, anew).
std::u16string OptsFilePath();

}  // namespace pv
