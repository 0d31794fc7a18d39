#include "settings/user_language.h"

#include <array>
#include <string_view>

#include "base/text.h"

namespace pv {

namespace {

struct TLanguageName {
    std::u16string_view Code;  // ISO 639-1, or the older code some systems still use
    std::u16string_view Name;  // the English name the language file uses
};

constexpr std::array<TLanguageName, 60> kLanguageNames{{
    {u"af", u"Afrikaans"},  {u"ar", u"Arabic"},     {u"be", u"Belarusian"}, {u"bg", u"Bulgarian"},
    {u"bn", u"Bengali"},    {u"bs", u"Bosnian"},    {u"ca", u"Catalan"},    {u"cs", u"Czech"},
    {u"cy", u"Welsh"},      {u"da", u"Danish"},     {u"de", u"German"},     {u"el", u"Greek"},
    {u"en", u"English"},    {u"eo", u"Esperanto"},  {u"es", u"Spanish"},    {u"et", u"Estonian"},
    {u"eu", u"Basque"},     {u"fa", u"Persian"},    {u"fi", u"Finnish"},    {u"fr", u"French"},
    {u"ga", u"Irish"},      {u"gl", u"Galician"},   {u"he", u"Hebrew"},     {u"iw", u"Hebrew"},
    {u"hi", u"Hindi"},      {u"hr", u"Croatian"},   {u"hu", u"Hungarian"},  {u"hy", u"Armenian"},
    {u"id", u"Indonesian"}, {u"in", u"Indonesian"}, {u"is", u"Icelandic"},  {u"it", u"Italian"},
    {u"ja", u"Japanese"},   {u"ka", u"Georgian"},   {u"kk", u"Kazakh"},     {u"ko", u"Korean"},
    {u"lt", u"Lithuanian"}, {u"lv", u"Latvian"},    {u"mk", u"Macedonian"}, {u"ms", u"Malay"},
    {u"nb", u"Norwegian"},  {u"nn", u"Norwegian"},  {u"no", u"Norwegian"},  {u"nl", u"Dutch"},
    {u"pl", u"Polish"},     {u"pt", u"Portuguese"}, {u"ro", u"Romanian"},   {u"ru", u"Russian"},
    {u"sk", u"Slovak"},     {u"sl", u"Slovenian"},  {u"sq", u"Albanian"},   {u"sr", u"Serbian"},
    {u"sv", u"Swedish"},    {u"ta", u"Tamil"},      {u"th", u"Thai"},       {u"tr", u"Turkish"},
    {u"uk", u"Ukrainian"},  {u"ur", u"Urdu"},       {u"vi", u"Vietnamese"}, {u"zh", u"Chinese"},
}};

// The parts of a locale name: "zh_Hant_TW" -> "zh", "hant", "tw" (lower case; '-' as '_').
std::vector<std::u16string> Subtags(const std::u16string& locale) {
    std::vector<std::u16string> parts(1);
    for (const char16_t c : locale) {
        if (c == u'_' || c == u'-') {
            parts.emplace_back();
        } else {
            parts.back() += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        }
    }
    return parts;
}

bool HasSubtag(const std::vector<std::u16string>& parts, std::u16string_view subtag) {
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (parts[i] == subtag) return true;
    return false;
}

// The names a locale's language may have in the file, the most fitting first.
std::vector<std::u16string> CandidateNames(const std::u16string& locale) {
    const std::vector<std::u16string> parts = Subtags(locale);
    std::vector<std::u16string> names;
    for (const TLanguageName& entry : kLanguageNames) {
        if (entry.Code != parts[0]) continue;
        const std::u16string name(entry.Name);
        if (entry.Code == u"zh") {
            // Traditional characters: the script named, or the regions that write them.
            const bool traditional = HasSubtag(parts, u"hant") ||
                                     (!HasSubtag(parts, u"hans") &&
                                      (HasSubtag(parts, u"tw") || HasSubtag(parts, u"hk") || HasSubtag(parts, u"mo")));
            names.push_back(name + (traditional ? u" (Traditional)" : u" (Simplified)"));
        } else if (entry.Code == u"pt" && HasSubtag(parts, u"br")) {
            names.push_back(name + u" (Brazil)");
            names.push_back(u"Brazilian " + name);
        }
        names.push_back(name);
        break;
    }
    return names;
}

}  // namespace

std::u16string LanguageForLocales(const std::vector<std::u16string>& locales, const TLangTable& table) {
    for (const std::u16string& locale : locales) {
        for (const std::u16string& candidate : CandidateNames(locale)) {
            if (!table.Has(candidate)) continue;
            const std::u16string folded = LowerCaseText(candidate);
            for (const std::u16string& name : table.Names())
                if (LowerCaseText(name) == folded) return name;
        }
    }
    return {};
}

}  // namespace pv
