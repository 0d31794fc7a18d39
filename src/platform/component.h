#pragma once
// Removal notification between components that point at each other without owning: a component
// that others may reference (an image list, a popup menu) tells every registered observer when it
// is destroyed, so that they clear their reference instead of keeping a dangling one.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace pv {

class IFreeNotification {
public:
    // The component at this address is being destroyed; forget every reference to it.
    virtual void Notification(const void* component) noexcept = 0;

protected:
    ~IFreeNotification() = default;
};

class TFreeNotifier {
public:
    TFreeNotifier() = default;
    TFreeNotifier(const TFreeNotifier&) = delete;
    TFreeNotifier& operator=(const TFreeNotifier&) = delete;

    void Add(IFreeNotification* observer) {
        if (observer != nullptr && std::find(Observers_.begin(), Observers_.end(), observer) == Observers_.end())
            Observers_.push_back(observer);
    }
    void Remove(IFreeNotification* observer) noexcept {
        Observers_.erase(std::remove(Observers_.begin(), Observers_.end(), observer), Observers_.end());
    }
    // How many observers are registered now.
    std::size_t Count() const noexcept { return Observers_.size(); }
    // Called by the component's destructor, while the component is still whole.
    void NotifyFree(const void* component) noexcept {
        std::vector<IFreeNotification*> observers;
        observers.swap(Observers_);
        for (IFreeNotification* o : observers) o->Notification(component);
    }

private:
    std::vector<IFreeNotification*> Observers_;
};

}  // namespace pv
