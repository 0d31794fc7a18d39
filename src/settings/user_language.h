#pragma once
// The language of a first start: the first of the user's languages that the language file holds.
#include <string>
#include <vector>

#include "settings/language_table.h"

namespace pv {

// The language-file name for the first of `locales` (locale names such as "de_DE", "pt_BR",
// "zh_Hant_TW", "fr"; most wanted first) that `table` holds, spelled as the file spells it; empty
// when it holds none of them. Languages are named in the file by their English names.
std::u16string LanguageForLocales(const std::vector<std::u16string>& locales, const TLangTable& table);

}  // namespace pv
