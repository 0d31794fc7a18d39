#pragma once
// The settings window's real controls: created on the main window, kept in step with the settings
// form's control model (positions scaled to the window's DPI), and their notifications turned into
// the settings form's events. The bottom strip is a glass frame with glowing labels where desktop composition
// is on, and a plain strip otherwise.
#include <windows.h>

#include <array>
#include <optional>

#include "app/settings_controls.h"
#include "platform/win32/handles.h"

namespace pv {
class TProgram;
class TSettingsForm;
}

namespace pv::win32 {

class SettingsControls {
public:
    SettingsControls(HWND parent, UINT dpi);
    ~SettingsControls() noexcept = default;
    SettingsControls(const SettingsControls&) = delete;
    SettingsControls& operator=(const SettingsControls&) = delete;

    // The program whose settings form gets the controls' events (none while it has none).
    void Attach(TProgram* program) { Program_ = program; }
    // Mirrors the model onto the controls.
    void Mirror(const TSettingsControls& model);
    // The parent's messages that concern the controls; true when handled (result set).
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The window moved to a monitor with another DPI: fonts, positions and item heights follow.
    void DpiChanged(UINT dpi);

    HWND Control(TControlId id) const { return Hwnds_[static_cast<std::size_t>(id)]; }
    UINT Dpi() const { return Dpi_; }
    int Scale(int designPixels) const { return ScaleByDpi(designPixels, static_cast<int>(Dpi_)); }
    // The control's rectangle in client pixels, as the model asks for it at this DPI (labels that
    // size themselves measured with their font).
    RECT WantedRect(const TControl& c) const;
    bool Composited() const { return Composited_; }

    static constexpr int kFirstId = 1000;

private:
    void CreateFonts();
    void ApplyFonts();
    void ApplyItemHeights();
    void UpdateGlass();
    HFONT FontOf(const TControl& c) const;
    void Layout(const TControl& c, bool force);
    void Command(WORD id, WORD code, HWND control);
    void SetHint(HWND control, const std::u16string& hint);
    void DrawItem(const DRAWITEMSTRUCT& di);
    void DrawGlassLabel(const DRAWITEMSTRUCT& di, const TControl& c);
    void PaintStrip(HDC dc);
    std::optional<TControlId> IdOf(HWND control) const;
    static LRESULT CALLBACK LabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref);

    HWND Parent_;
    HWND Tooltip_ = nullptr;  // shows the hints of controls that have one (owned: goes with the window)
    UINT Dpi_;
    TSettingsForm* Form() const;

    TProgram* Program_ = nullptr;
    std::array<HWND, kControlCount> Hwnds_{};
    TSettingsControls Model_;  // as last mirrored
    UniqueGdiObject Font_, Bold_, Glass_, GlassUnderline_;
    bool Composited_ = false;
    bool Tracking_ = false;
};

}  // namespace pv::win32
