/*
 * Keeps one object's listeners in priority order and runs those that match an event's type and
 * phase. Removal through a handle only marks the record and empties its function; the record
 * leaves the list when the outermost dispatch on this object ends.
 */
#include "platform/events/EventDispatcher.h"

#include <algorithm>

namespace pv {

// A handle shares ownership of its record, so a record may outlive the list; emptying the function
// frees its captures now.
EventDispatcher::~EventDispatcher() {
    for (auto& r : m_records) {
        r->removed = true;
        r->fn = nullptr;
    }
}

Handle EventDispatcher::addEventListener(std::string_view type, Listener fn, bool useCapture, int priority) {
    auto record = std::make_shared<Record>(Record{std::string(type), std::move(fn), useCapture, priority});
    // Inserts before the first lower priority: adding 5 to 5, 5, 0 puts it third, after its
    // equals.
    auto pos =
        std::find_if(m_records.begin(), m_records.end(), [&](auto& r) { return r->priority < priority; });
    m_records.insert(pos, record);
    listenerAdded(type);
    std::weak_ptr<Record> weak = record;
    return Handle(
        [weak] {
            if (auto r = weak.lock()) {
                r->removed = true;
                r->fn = nullptr;
            }
        },
        std::shared_ptr<const void*>(record, &record->holder));
}

std::vector<EventDispatcher::LiveListener> EventDispatcher::liveListeners() const {
    std::vector<LiveListener> out;
    for (auto& r : m_records)
        if (!r->removed)
            out.push_back({r->type, r->holder});
    return out;
}

bool EventDispatcher::hasEventListener(std::string_view type) const {
    return std::any_of(m_records.begin(), m_records.end(),
                       [&](auto& r) { return !r->removed && r->type == type; });
}

void EventDispatcher::invokeListeners(Event& e, bool capturePhase) {
    // The list is fixed when the object's turn comes.
    std::vector<std::shared_ptr<Record>> snapshot;
    for (auto& r : m_records)
        if (!r->removed && r->capture == capturePhase && r->type == e.type())
            snapshot.push_back(r);
    ++m_dispatchDepth;
    for (auto& r : snapshot) {
        // An earlier listener in this same run may have removed this one.
        if (r->removed || !r->fn)
            continue;
        auto fn = r->fn; // the listener may remove itself while it runs
        fn(e);
        if (e.m_stoppedNow)
            break;
    }
    if (--m_dispatchDepth == 0)
        std::erase_if(m_records, [](auto& r) { return r->removed; });
}

} // namespace pv
