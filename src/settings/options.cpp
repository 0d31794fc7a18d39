#include "settings/options.h"

#include <optional>
#include <utility>

#include "platform/locale.h"
#include "settings/ini_document.h"
#include "settings/language_table.h"
#include "settings/user_language.h"
#include "base/data_folder.h"
#include "base/paths.h"

namespace pv {

std::u16string OptsFilePath() { return IncludeTrailingPathDelimiter(GetDataFolder()) + kOptsFileName; }

void TOptions::Load() {
    TIniDocument doc;
    doc.LoadFromFile(OptsFilePath());
    const TOptParams defaults;
    // No language chosen yet: the user's own where the system names one and the language file
    // holds it (a language once stored, even one the file lacks, stays the user's choice).
    if (std::optional<std::u16string> language = doc.Find(kOptsSection, kKeyCurLang)) {
        Language = std::move(*language);
    } else {
        Language = LanguageForLocales(Locale().UserLanguages(), LangTable());
        if (Language.empty()) Language = defaults.Language;
    }
    StartUp = doc.ReadBool(kOptsSection, kKeyStartUp, defaults.StartUp);
    UseRound = doc.ReadBool(kOptsSection, kKeyUseRound, defaults.UseRound);
    ExcludeSvc = doc.ReadBool(kOptsSection, kKeyExcludeSvc, defaults.ExcludeSvc);
    ShowRates = doc.ReadBool(kOptsSection, kKeyShowRates, defaults.ShowRates);
}

void TOptions::Save() const {
    const std::u16string path = OptsFilePath();
    TIniDocument doc;
    doc.LoadForRewrite(path);
    doc.WriteString(kOptsSection, kKeyCurLang, Language);
    doc.WriteBool(kOptsSection, kKeyStartUp, StartUp);
    doc.WriteBool(kOptsSection, kKeyUseRound, UseRound);
    doc.WriteBool(kOptsSection, kKeyExcludeSvc, ExcludeSvc);
    doc.WriteBool(kOptsSection, kKeyShowRates, ShowRates);
    doc.SaveToFile(path);
}

}  // namespace pv
