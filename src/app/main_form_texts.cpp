// The language menu, the log-on start item and the web link of the settings window.
#include "app/main_form.h"
#include "build_config.h"
#include "settings/autostart.h"
#include "settings/language_table.h"
#include "settings/paths_and_text.h"
#include "settings/text_ids.h"

namespace pv {

void TMainForm::BuildLangMenu() {
    std::vector<std::u16string> languages;
    GetLangList(languages);
    if (languages.empty()) return;
    const std::u16string current = LowerCaseText(Opts_->Language);
    for (const std::u16string& name : languages) {
        TMenuItem* item = MenuItemLang_->Add(u"LangMenuItem");
        item->Caption = GetLangText(name, kTextLanguageName);  // the language's own name, in itself
        item->Hint = name;
        item->Checked = LowerCaseText(name) == current;
        item->OnClick = [this](TMenuItem& clicked) { SwitchLanguage(clicked); };
    }
    View_.MenuChanged(MainMenu_);
}

void TMainForm::SwitchLanguage(TMenuItem& item) {
    Opts_->Language = item.Hint;
    ApplyLangTexts();
    // A failed save is reported by the caller's error handling; the marks then keep the old language.
    Opts_->Save();
    const std::u16string current = LowerCaseText(Opts_->Language);
    for (auto& lang : MenuItemLang_->Items) lang->Checked = LowerCaseText(lang->Hint) == current;
    View_.MenuChanged(MainMenu_);
}

void TMainForm::ToggleStartAtLogon() {
    MenuItemStartup_->Checked = !MenuItemStartup_->Checked;
    Opts_->StartUp = MenuItemStartup_->Checked;
    SetAutostart(Opts_->StartUp);
    View_.MenuChanged(MainMenu_);
}

void TMainForm::OpenHomePage() { OpenLink(std::u16string(u"http://") + kHomePage); }

void TMainForm::ApplyLinkTexts() {
    Controls_.LabelWeb.Caption = kHomePage;
    Controls_.LabelWeb.Hint = kCreditLine;
}

}  // namespace pv
