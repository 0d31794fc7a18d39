#pragma once
// The main form with its real window, started as the program starts it, with the icon sets and the
// language file shipped beside the test program.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/main_form.h"
#include "netmon/interface_table.h"
#include "platform/win32/application.h"
#include "platform/win32/handles.h"
#include "settings/language_table.h"
#include "tray/tray_icon.h"
#include "win32app/main_window.h"

namespace pv::test {

// Creates the main form with its real window over the application's owner window, as the program
// does at start, and checks that it came up with the shipped icon sets.
inline void CreateFormWindow(std::unique_ptr<win32::MainWindow>& window, std::unique_ptr<TMainForm>& form) {
    window = std::make_unique<win32::MainWindow>(reinterpret_cast<HWND>(win32::TheApplication().OwnerWindow()));
    form = std::make_unique<TMainForm>(*window);
    window->Attach(form.get());
    form->Initialise();
    ASSERT_FALSE(form->Terminated());
    ASSERT_GT(form->Sets()->Count(), 0) << "the shipped icon sets are beside the test program";
}

class FormWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(com.Ok());  // the icon sets' pictures are decoded through COM
        InitTrayUnit();
        BindIpHelper();
        LoadLangTable();
        win32::TheApplication().CreateOwnerWindow();
        CreateFormWindow(window, form);
    }
    void TearDown() override {
        if (form) form->ShutDown();
        form.reset();
        window.reset();
        FreeLangTable();
        UnbindIpHelper();
    }

    win32::ComScope com{COINIT_APARTMENTTHREADED};
    std::unique_ptr<win32::MainWindow> window;
    std::unique_ptr<TMainForm> form;
};

}  // namespace pv::test
