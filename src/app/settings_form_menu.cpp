// The settings window's menu bar (options and languages) and its web link.
#include "app/settings_form.h"
#include "app/open_link.h"
#include "build_config.h"
#include "settings/autostart.h"
#include "settings/language_table.h"
#include "base/text.h"
#include "settings/text_ids.h"

namespace pv {

// Builds the options submenu, with each item marked from its option in Opts_ and wired to its
// toggle, and an empty language submenu. It must run before BuildLangMenu, which adds to
// MenuItemLang_.
void TSettingsForm::BuildMainMenu() {
    MainMenu_.Name = u"MainMenu";
    MenuItemOpts_ = MainMenu_.Add(u"MenuItemOpts");
    MenuItemStartup_ = MenuItemOpts_->Add(u"MenuItemStartup");
    MenuItemStartup_->Command = kCmdStartup;
    MenuItemStartup_->OnClick = [this](TMenuItem&) { ToggleStartAtLogon(); };
    MenuItemStartup_->Checked = Opts_.StartUp;
    MenuItemExcludeSvc_ = MenuItemOpts_->Add(u"MenuItemExcludeSvc");
    MenuItemExcludeSvc_->Command = kCmdExcludeSvc;
    MenuItemExcludeSvc_->OnClick = [this](TMenuItem&) { ToggleExcludeBroadcast(); };
    MenuItemExcludeSvc_->Checked = Opts_.ExcludeSvc;
    MenuItemBytes_ = MenuItemOpts_->Add(u"MenuItemBytes");
    MenuItemBytes_->Command = kCmdBytes;
    MenuItemBytes_->OnClick = [this](TMenuItem&) { ToggleRoundedAmounts(); };
    MenuItemBytes_->Checked = Opts_.UseRound;
    MenuItemShowRates_ = MenuItemOpts_->Add(u"MenuItemShowRates");
    MenuItemShowRates_->Command = kCmdShowRates;
    MenuItemShowRates_->OnClick = [this](TMenuItem&) { ToggleTransferRates(); };
    MenuItemShowRates_->Checked = Opts_.ShowRates;
    MenuItemOpts_->Add(u"MenuItemExitSeparator", u"-");
    MenuItemExit_ = MenuItemOpts_->Add(u"MenuItemExit");
    MenuItemExit_->Command = kCmdExit;
    MenuItemExit_->OnClick = [this](TMenuItem&) {
        // An unset Exit action makes the item do nothing.
        if (Actions_.Exit) Actions_.Exit();
    };
    MenuItemLang_ = MainMenu_.Add(u"MenuItemLang");
}

void TSettingsForm::BuildLangMenu() {
    std::vector<std::u16string> languages;
    GetLangList(languages);
    // With no languages the submenu stays empty and the view is not told of a change.
    if (languages.empty()) return;
    // Both sides are lowercased, so a stored language that differs only in case still gets its
    // mark.
    const std::u16string current = LowerCaseText(Opts_.Language);
    for (const std::u16string& name : languages) {
        TMenuItem* item = MenuItemLang_->Add(u"LangMenuItem");
        item->Caption = GetLangText(name, kTextLanguageName);  // the language's own name, in itself
        // The key keeps the listed name as it is; SwitchLanguage stores it in the options.
        item->Key = name;
        item->Checked = LowerCaseText(name) == current;
        item->OnClick = [this](TMenuItem& clicked) { SwitchLanguage(clicked); };
    }
    // The view is told after each menu change so it shows the new items and marks.
    View_.MenuChanged(MainMenu_);
}

void TSettingsForm::SwitchLanguage(TMenuItem& item) {
    Opts_.Language = item.Key;
    // The option is set first, so LanguageChanged runs with the new language already in the
    // options.
    if (Actions_.LanguageChanged) Actions_.LanguageChanged();
    // A failed save is reported by the caller's error handling; the marks then keep the old language.
    Opts_.Save();
    const std::u16string current = LowerCaseText(Opts_.Language);
    // Marks follow the stored option, compared lowercased, not just the clicked item.
    for (auto& lang : MenuItemLang_->Items) lang->Checked = LowerCaseText(lang->Key) == current;
    View_.MenuChanged(MainMenu_);
}

// Not built on ToggleOption because it also sets autostart through SetAutostart.
void TSettingsForm::ToggleStartAtLogon() {
    MenuItemStartup_->Checked = !MenuItemStartup_->Checked;
    Opts_.StartUp = MenuItemStartup_->Checked;
    SetAutostart(Opts_.StartUp);
    View_.MenuChanged(MainMenu_);
}

void TSettingsForm::OpenHomePage() { OpenLink(std::u16string(u"http://") + kHomePage); }

void TSettingsForm::ToggleOption(TMenuItem& item, bool& option) {
    // The option takes the flipped mark, so the two stay equal after each click.
    item.Checked = !item.Checked;
    option = item.Checked;
    View_.MenuChanged(MainMenu_);
}

void TSettingsForm::ToggleExcludeBroadcast() { ToggleOption(*MenuItemExcludeSvc_, Opts_.ExcludeSvc); }

void TSettingsForm::ToggleRoundedAmounts() { ToggleOption(*MenuItemBytes_, Opts_.UseRound); }

void TSettingsForm::ToggleTransferRates() { ToggleOption(*MenuItemShowRates_, Opts_.ShowRates); }

}  // namespace pv
