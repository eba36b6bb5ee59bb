#pragma once

#include "platform/events/Event.h"
#include "platform/time/Handle.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pv {

using Listener = std::function<void(Event&)>;

/// The listener lists of one object. Adding returns a handle that removes the listener when reset
/// or destroyed; a listener removed during a dispatch is not called again, and one added to an
/// object while that object's listeners run waits for the next event.
class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher();

    /// Higher priority runs first; equal priorities run in the order they were added.
    Handle addEventListener(std::string_view type, Listener fn, bool useCapture = false, int priority = 0);
    bool hasEventListener(std::string_view type) const;

    /// This object's listeners, each with the address of the Handle that keeps it (null for one
    /// let go for good): for tests that check what is left alive.
    struct LiveListener {
        std::string_view type;
        const void* holder;
    };
    std::vector<LiveListener> liveListeners() const;

protected:
    /// Runs this object's listeners for one phase of `e`. Returns false once propagation stopped
    /// immediately.
    void invokeListeners(Event& e, bool capturePhase);
    virtual void listenerAdded(std::string_view) {}

private:
    struct Record {
        std::string type;
        Listener fn;
        bool capture;
        int priority;
        bool removed = false;
        const void* holder = nullptr;
    };
    std::vector<std::shared_ptr<Record>> m_records;
    int m_dispatchDepth = 0;
};

} // namespace pv
