// The language menu, the texts of the window in the chosen language, the log-on start item and the
// web link.
#include "fakes/fake_autostart.h"
#include "settings/autostart.h"
#include "unit/program_fixture.h"

namespace pv {
namespace {

class LangMenuTest : public test::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        fake::ResetAutostartFakes();
        AddSet(u"Default1");
    }
    std::vector<std::u16string> LangCaptions() {
        std::vector<std::u16string> captions;
        for (auto& item : program->Settings()->MenuItemLang().Items) captions.push_back(item->Caption);
        return captions;
    }
    std::vector<bool> LangChecks() {
        std::vector<bool> checks;
        for (auto& item : program->Settings()->MenuItemLang().Items) checks.push_back(item->Checked);
        return checks;
    }
    std::u16string MenuCaption(const char16_t* name) { return program->Settings()->MainMenu().Find(name)->Caption; }
};

TEST_F(LangMenuTest, LanguageMenuCaptionRule) {
    struct Case {
        std::u16string word, caption;
    };
    for (const Case& c : {Case{u"Language", u"Language"}, Case{u"LANGUAGE", u"LANGUAGE"},
                          Case{u"Sprache", u"Language/Sprache"}, Case{u"", u"Language/"},
                          Case{u"Languages", u"Language/Languages"}}) {
        program.reset();
        LangTable().LoadFromText(u"[English]\n0=English\n21=" + c.word + u"\n");
        Start();
        EXPECT_EQ(MenuCaption(u"MenuItemLang"), c.caption);
    }
}

TEST_F(LangMenuTest, LanguagesListedInFileOrderUnderTheirOwnNamesAndTheCurrentChecked) {
    LangTable().LoadFromText(
        u"[english]\n0=English\n19=Exit\n20=Options\n"
        u"[Deutsch]\n0=Deutsch\n19=Beenden\n20=Optionen\n5=OK!\n"
        u"[Nameless]\n19=x\n");
    Start();
    EXPECT_EQ(LangCaptions(), (std::vector<std::u16string>{u"English", u"Deutsch", u""}));
    EXPECT_EQ(LangChecks(), (std::vector<bool>{true, false, false})) << "\"english\" serves \"English\"";
    EXPECT_EQ(MenuCaption(u"MenuItemExit"), u"Exit");
    EXPECT_EQ(program->Settings()->MenuItemLang().Items[1]->Key, u"Deutsch");
}

TEST_F(LangMenuTest, ChoosingALanguageChangesEveryCaptionAtOnceAndSavesIt) {
    LangTable().LoadFromText(
        u"[English]\n0=English\n3=All interfaces\n5=OK\n19=Exit\n20=Options\n"
        u"[Deutsch]\n0=Deutsch\n3=Alle Schnittstellen\n5=Gut\n19=Beenden\n20=Optionen\n");
    Start();
    const int menuChanges = view.menuChanges;
    TMenuItem& deutsch = *program->Settings()->MenuItemLang().Items[1];
    deutsch.OnClick(deutsch);
    EXPECT_EQ(program->Opts()->Language, u"Deutsch");
    EXPECT_EQ(MenuCaption(u"MenuItemExit"), u"Beenden");
    EXPECT_EQ(MenuCaption(u"MenuItemOpts"), u"Optionen");
    EXPECT_EQ(Shown().BtnOk.Caption, u"Gut");
    EXPECT_EQ(Entry(0).Alias, u"Alle Schnittstellen");
    EXPECT_EQ(Shown().ComboBoxIntf.ItemIndex, 0) << "the window shows the all-interfaces entry";
    EXPECT_EQ(LangChecks(), (std::vector<bool>{false, true}));
    EXPECT_GT(view.menuChanges, menuChanges);
    const std::string opts = fake::Disk().files[test::kUiOptsFile];
    EXPECT_NE(opts.find(EncodeUtf16Le(u"CurLang=Deutsch")), std::string::npos) << "written at once";
}

TEST_F(LangMenuTest, FailedSaveOfTheChoiceIsReportedAndTheMarksStay) {
    LangTable().LoadFromText(u"[English]\n0=English\n19=Exit\n[Deutsch]\n0=Deutsch\n19=Beenden\n");
    Start();
    fake::Disk().failWrites = true;
    TMenuItem& deutsch = *program->Settings()->MenuItemLang().Items[1];
    EXPECT_THROW(deutsch.OnClick(deutsch), EFileError);
    EXPECT_EQ(MenuCaption(u"MenuItemExit"), u"Beenden") << "the texts already show the new language";
    EXPECT_EQ(LangChecks(), (std::vector<bool>{true, false})) << "the marks still show the old one";
}

TEST_F(LangMenuTest, WithoutALanguageFileTextsAreEmptyAndTheMenuHasNoItems) {
    FreeLangTable();
    Start();
    EXPECT_TRUE(program->Settings()->MenuItemLang().Items.empty());
    EXPECT_EQ(MenuCaption(u"MenuItemLang"), u"Language/");
    EXPECT_EQ(MenuCaption(u"MenuItemExit"), u"");
    EXPECT_EQ(Shown().BtnOk.Caption, u"");
}

TEST_F(LangMenuTest, TextsApplyWithoutTheAllInterfacesEntry) {
    Start();
    program->Intfs()->Clear();
    program->ApplyLangTexts();
    EXPECT_EQ(MenuCaption(u"MenuItemExit"), u"Exit");
    EXPECT_EQ(Shown().BtnOk.Caption, u"OK");
    EXPECT_TRUE(Shown().ComboBoxIntf.Items.empty());
}

TEST_F(LangMenuTest, StartupItemSwitchesTheLogOnValueWithoutWritingTheOptions) {
    Start();
    auto& run = fake::UserKeys().keys[kRunKeyPath];
    ASSERT_TRUE(program->Settings()->MenuItemStartup().Checked);
    EXPECT_EQ(run.count(kRunValueName), 1u) << "written at first start";
    const std::size_t filesBefore = fake::Disk().files.size();
    TMenuItem& item = program->Settings()->MenuItemStartup();
    item.OnClick(item);
    EXPECT_FALSE(item.Checked);
    EXPECT_FALSE(program->Opts()->StartUp);
    EXPECT_EQ(run.count(kRunValueName), 0u);
    item.OnClick(item);
    EXPECT_TRUE(program->Opts()->StartUp);
    EXPECT_EQ(run[kRunValueName], u"\"/opt/pulsivo/Pulsivo.exe\" /tray");
    EXPECT_EQ(fake::Disk().files.size(), filesBefore);
    EXPECT_EQ(fake::Disk().files.count(test::kUiOptsFile), 0u);
}

TEST_F(LangMenuTest, WebLinkShowsTheHomePageAndOpensIt) {
    Start();
    EXPECT_FALSE(Shown().LabelWeb.Caption.empty());
    EXPECT_FALSE(Shown().LabelWeb.Hint.empty());
    program->Settings()->ControlClicked(TControlId::LabelWeb);
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].File, u"http://" + Shown().LabelWeb.Caption);
    EXPECT_EQ(Requests()[0].Verb, u"open");
    EXPECT_EQ(fake::Workers().started, 1) << "on a thread of its own";
}

}  // namespace
}  // namespace pv
