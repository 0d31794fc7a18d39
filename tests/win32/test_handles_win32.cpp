// Scoped device contexts, selections and buffered paints against the real API: whether a scope
// ends or is left by an exception, what it took is given back.
#include <windows.h>

#include <uxtheme.h>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "platform/win32/handles.h"
#include "platform/win32/late_bound.h"
#include "win32/surface.h"

namespace pv {
namespace {

using win32::SelectedObject;
using win32::UniqueDc;
using win32::UniqueGdiObject;
using win32::UniquePaintBuffer;
using win32::WindowDc;

// GDI colours are COLORREF values, where RGB(255, 0, 0) is 0x000000FF with red in the low byte.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
// Pixels as the surface reads them back are 0x00RRGGBB, so red is 0x00FF0000 here, the byte order
// reversed from kRed.
constexpr std::uint32_t kWhitePixel = 0x00FFFFFFu;
constexpr std::uint32_t kRedPixel = 0x00FF0000u;

struct ExitCase {
    const char* name;
    bool byException;
};
// Every test that loops over these runs its check twice: once leaving the scope normally and once
// by unwinding.
constexpr ExitCase kExits[] = {{"left at its end", false}, {"left by an exception", true}};

// Takes a resource, runs the probe while it is held, and leaves the scope as the case says.
template <class Take, class WhileHeld>
void HoldAndLeave(const ExitCase& exit, Take take, WhileHeld whileHeld) {
    try {
        // `held` is destroyed before the catch handler runs, so whatever it took is given back on
        // both paths before the caller checks.
        auto held = take();
        whileHeld(held);
        // The throw comes after the probe, so a failed ASSERT inside the probe only returns from
        // the probe's lambda and leaves this choice unchanged.
        if (exit.byException) throw std::runtime_error("left while held");
    } catch (const std::runtime_error&) {
    }
}

UniqueGdiObject MakeFont() {
    LOGFONTW lf{};
    // A negative height asks GDI for a character height of 17 units rather than a cell height.
    // Each call creates a distinct font, so two calls give two handles to tell apart.
    lf.lfHeight = -17;
    ::lstrcpynW(lf.lfFaceName, L"Tahoma", LF_FACESIZE);
    return UniqueGdiObject(::CreateFontIndirectW(&lf));
}

UniqueGdiObject MakeBitmap() {
    // A 4 x 4 top-down 32-bit DIB that is not selected anywhere. The bits pointer is needed by the
    // call but never read.
    BITMAPINFO bi = win32::TopDown32BitInfo(4, 4);
    void* bits = nullptr;
    return UniqueGdiObject(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
}

TEST(SelectedObject, PutsBackTheFontItReplaced) {
    for (const ExitCase& exit : kExits) {
        SCOPED_TRACE(exit.name);
        // A fresh surface each round, so `before` is that context's own default font, not one left
        // by the previous round.
        test::Surface surface(4, 4, kWhite);
        const HGDIOBJ before = ::GetCurrentObject(surface.Dc(), OBJ_FONT);
        const UniqueGdiObject font = MakeFont();
        ASSERT_TRUE(font);
        HoldAndLeave(
            exit, [&] { return SelectedObject(surface.Dc(), font.Get()); },
            [&](const SelectedObject& selected) {
                EXPECT_TRUE(selected);
                EXPECT_EQ(::GetCurrentObject(surface.Dc(), OBJ_FONT), font.Get());
            });
        EXPECT_EQ(::GetCurrentObject(surface.Dc(), OBJ_FONT), before);
    }
}

// A bitmap is selected into one context at a time: only once the first gives it back can a second
// take it.
TEST(SelectedObject, FreesABitmapForAnotherContext) {
    for (const ExitCase& exit : kExits) {
        SCOPED_TRACE(exit.name);
        // Declared before both contexts, so it is destroyed last, after `after` has put the second
        // context's bitmap back.
        const UniqueGdiObject bitmap = MakeBitmap();
        const UniqueDc first(::CreateCompatibleDC(nullptr));
        const UniqueDc second(::CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bitmap && first && second);
        HoldAndLeave(
            exit, [&] { return SelectedObject(first.Get(), bitmap.Get()); },
            [&](const SelectedObject& selected) {
                ASSERT_TRUE(selected);
                // SelectObject refuses a bitmap that is already selected into another context, so
                // this selection reports false and must put nothing back.
                const SelectedObject meanwhile(second.Get(), bitmap.Get());
                EXPECT_FALSE(meanwhile) << "the bitmap is still in the first context";
            });
        // This only succeeds if leaving the scope deselected the bitmap from `first`.
        const SelectedObject after(second.Get(), bitmap.Get());
        EXPECT_TRUE(after);
        EXPECT_EQ(::GetCurrentObject(second.Get(), OBJ_BITMAP), bitmap.Get());
    }
}

TEST(SelectedObject, AMovedSelectionIsPutBackOnceByItsLastOwner) {
    test::Surface surface(4, 4, kWhite);
    const HGDIOBJ before = ::GetCurrentObject(surface.Dc(), OBJ_FONT);
    const UniqueGdiObject font = MakeFont();
    const UniqueGdiObject other = MakeFont();
    // Outlives the inner scope, so the selection's ownership can be moved out of it.
    std::optional<SelectedObject> kept;
    {
        SelectedObject selected(surface.Dc(), font.Get());
        // The moved-from `selected` is destroyed at the closing brace; the check below shows it
        // restored nothing.
        kept.emplace(std::move(selected));
    }
    EXPECT_EQ(::GetCurrentObject(surface.Dc(), OBJ_FONT), font.Get()) << "the moved-from selection put nothing back";
    {
        // A second selection on top, ended first, gives back the first one's font, not the original.
        const SelectedObject onTop(surface.Dc(), other.Get());
        EXPECT_EQ(::GetCurrentObject(surface.Dc(), OBJ_FONT), other.Get());
    }
    EXPECT_EQ(::GetCurrentObject(surface.Dc(), OBJ_FONT), font.Get());
    // Destroying the last owner restores the context's original font, not the one it replaced
    // later.
    kept.reset();
    EXPECT_EQ(::GetCurrentObject(surface.Dc(), OBJ_FONT), before);
}

TEST(SelectedObject, SelectsNothingWithoutAContextOrAnObject) {
    const UniqueGdiObject font = MakeFont();
    // With no context there is nothing to select into, and the object reports false.
    const SelectedObject intoNothing(nullptr, font.Get());
    EXPECT_FALSE(intoNothing);
    test::Surface surface(4, 4, kWhite);
    const HGDIOBJ before = ::GetCurrentObject(surface.Dc(), OBJ_FONT);
    {
        // A null object also yields a false selection, and its destructor must leave the current
        // font alone, as the check after the block confirms.
        const SelectedObject nothing(surface.Dc(), nullptr);
        EXPECT_FALSE(nothing);
        EXPECT_EQ(::GetCurrentObject(surface.Dc(), OBJ_FONT), before);
    }
    EXPECT_EQ(::GetCurrentObject(surface.Dc(), OBJ_FONT), before);
}

// ReleaseDC answers 1 for a context still held and 0 for one given back already.
TEST(WindowDc, GivesTheContextBackToItsWindow) {
    // A popup static window that is never shown, used only to own a device context.
    const win32::UniqueWindow window(::CreateWindowExW(0, L"STATIC", L"dc", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr,
                                                       nullptr, nullptr));
    ASSERT_TRUE(window);
    HDC raw = ::GetDC(window.Get());
    ASSERT_NE(raw, nullptr);
    // These two calls establish that ReleaseDC does answer 1, then 0, on this system, so the 0
    // expected below can only mean the scope released the context.
    ASSERT_EQ(::ReleaseDC(window.Get(), raw), 1);
    ASSERT_EQ(::ReleaseDC(window.Get(), raw), 0) << "a second release is refused";
    for (const ExitCase& exit : kExits) {
        SCOPED_TRACE(exit.name);
        HDC taken = nullptr;
        HoldAndLeave(
            exit, [&] { return WindowDc(window.Get()); },
            [&](const WindowDc& dc) {
                ASSERT_TRUE(dc);
                // The handle is copied out so it can be released again after the scope has ended.
                taken = dc.Get();
            });
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(::ReleaseDC(window.Get(), taken), 0) << "given back already";
    }
}

TEST(WindowDc, OfTheScreenMeasuresIt) {
    // A null window gives the screen's device context.
    const WindowDc screen(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_GT(::GetDeviceCaps(screen.Get(), LOGPIXELSY), 0);
}

// What is drawn into a buffered paint reaches the target when the buffer's scope ends, however it
// ends; a buffer given up without updating the target leaves it as it was.
TEST(UniquePaintBuffer, EndingItsScopeCopiesTheBufferOntoTheTarget) {
    if (!win32::uxtheme::Available()) GTEST_SKIP() << "no buffered paint on this system";
    struct Case {
        ExitCase exit;
        bool givenUp;
        std::uint32_t expected;
    };
    // The third case leaves normally but ends the paint itself first with fUpdateTarget FALSE, so
    // the red fill is discarded and the target stays white.
    const Case cases[] = {{kExits[0], false, kRedPixel}, {kExits[1], false, kRedPixel}, {{"given up", false}, true, kWhitePixel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exit.name);
        test::Surface target(8, 8, kWhite);
        const RECT area{0, 0, 8, 8};
        HoldAndLeave(
            c.exit,
            [&] {
                // Filled by BeginBufferedPaint with the buffer's own memory context; drawing goes
                // there, not into target.Dc().
                HDC paintDc = nullptr;
                UniquePaintBuffer buffer(
                    win32::uxtheme::BeginBufferedPaint(target.Dc(), &area, BPBF_TOPDOWNDIB, nullptr, &paintDc));
                // On failure the empty buffer is still returned, and the probe's ASSERT_TRUE
                // reports it.
                if (buffer) {
                    // The brush is deleted when this block ends, after FillRect has used it.
                    const UniqueGdiObject red(::CreateSolidBrush(kRed));
                    ::FillRect(paintDc, &area, static_cast<HBRUSH>(red.Get()));
                }
                return buffer;
            },
            [&](UniquePaintBuffer& buffer) {
                ASSERT_TRUE(buffer);
                EXPECT_EQ(target.Px(3, 3), kWhitePixel) << "nothing reaches the target before the end";
                // Release takes the handle out of the buffer, so the paint is ended only here and
                // the buffer's scope end has nothing left to copy.
                if (c.givenUp) win32::uxtheme::EndBufferedPaint(buffer.Release(), FALSE);
            });
        // Pixel (3, 3) lies inside the filled 8 x 8 area, so it is red when the buffer reached the
        // target and white when it was discarded.
        EXPECT_EQ(target.Px(3, 3), c.expected);
    }
}

}  // namespace
}  // namespace pv
