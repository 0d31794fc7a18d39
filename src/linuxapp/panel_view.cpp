#include "linuxapp/panel_view.h"

#include "app/program.h"
#include "platform/errors.h"
#include "platform/linux/panel_items.h"
#include "platform/windowing.h"

namespace pv::linuxapp {

TPanelView::~TPanelView() noexcept {
    if (TrayActionSource_ != 0) g_source_remove(TrayActionSource_);
    if (Handle_ != 0) Windowing().DestroyHiddenWindow(Handle_);
}

void TPanelView::SetBounds(int left, int top, int width, int height) {
    Bounds_ = {left, top, left + width, top + height};
}

TSize TPanelView::BoundsSizeAtDpi(std::uint32_t dpi) const {
    const auto scale = [dpi](int value) { return static_cast<int>((static_cast<long long>(value) * dpi + 48) / 96); };
    return {scale(design::kClientWidth), scale(design::kClientHeight)};
}

void TPanelView::ShowWindow(int command) { SetVisible(command != sw::kHide); }

void TPanelView::SetVisible(bool visible) {
    if (visible == Visible_) return;
    Visible_ = visible;
    if (OnVisibleChanged_) OnVisibleChanged_(visible);
}

void TPanelView::PostTrayAction() {
    // One waiting call runs the newest click; more posts before it ran add nothing.
    if (TrayActionSource_ != 0 || Ended_) return;
    TrayActionSource_ = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* view = static_cast<TPanelView*>(data);
            view->TrayActionSource_ = 0;
            if (view->Program_ != nullptr) {
                try {
                    view->Program_->TrayActionDue();
                } catch (...) {
                    ReportException();
                }
            }
            return G_SOURCE_REMOVE;
        },
        this);
}

void TPanelView::MenusMayHaveChanged() { linuxsys::RefreshPanelMenus(); }

void TPanelView::HandleNeeded() {
    // The window's identity (its handle) for the parts that ask for it; the program's hidden
    // utility window, which receives nothing but what is posted to it.
    if (Handle_ == 0)
        Handle_ = Windowing().CreateHiddenWindow(HiddenWindowKind::Utility, [](const WindowEvent&) { return false; });
}

void TPanelView::EndMessageLoop() {
    Ended_ = true;
    if (Loop_ != nullptr) g_main_loop_quit(Loop_);
}

}  // namespace pv::linuxapp
