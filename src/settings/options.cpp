#include "settings/options.h"

#include "settings/ini_document.h"
#include "base/data_folder.h"
#include "base/paths.h"

namespace pv {

std::u16string OptsFilePath() { return IncludeTrailingPathDelimiter(GetDataFolder()) + kOptsFileName; }

void TOptions::Load() {
    const std::u16string path = OptsFilePath();
    const TOptParams defaults;
    Language = IniReadString(path, kOptsSection, kKeyCurLang, defaults.Language);
    StartUp = IniReadBool(path, kOptsSection, kKeyStartUp, defaults.StartUp);
    UseRound = IniReadBool(path, kOptsSection, kKeyUseRound, defaults.UseRound);
    ExcludeSvc = IniReadBool(path, kOptsSection, kKeyExcludeSvc, defaults.ExcludeSvc);
    ShowRates = IniReadBool(path, kOptsSection, kKeyShowRates, defaults.ShowRates);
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
