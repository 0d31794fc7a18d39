#include "settings/u_opts.h"

#include "settings/u_common.h"
#include "settings/u_ini.h"

namespace pv {

std::u16string OptsFilePath() { return IncludeTrailingPathDelimiter(GetDataFolder()) + kOptsFileName; }

void TMyOpts::Load() {
    const std::u16string path = OptsFilePath();
    const TOptParams defaults;
    Language = IniReadString(path, kOptsSection, kKeyCurLang, defaults.Language);
    StartUp = IniReadBool(path, kOptsSection, kKeyStartUp, defaults.StartUp);
    UseRound = IniReadBool(path, kOptsSection, kKeyUseRound, defaults.UseRound);
    ExcludeSvc = IniReadBool(path, kOptsSection, kKeyExcludeSvc, defaults.ExcludeSvc);
}

void TMyOpts::Save() const {
    const std::u16string path = OptsFilePath();
    TIniDocument doc;
    doc.LoadForRewrite(path);
    doc.WriteString(kOptsSection, kKeyCurLang, Language);
    doc.WriteBool(kOptsSection, kKeyStartUp, StartUp);
    doc.WriteBool(kOptsSection, kKeyUseRound, UseRound);
    doc.WriteBool(kOptsSection, kKeyExcludeSvc, ExcludeSvc);
    doc.SaveToFile(path);
}

}  // namespace pv
