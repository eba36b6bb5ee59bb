#pragma once

// The app's few requests to its host: quit, keep running in the background, and a hint that a
// good moment for reclaiming memory has come (after a screen is removed).

namespace pv::device {

class AppControl {
public:
    virtual ~AppControl() = default;
    virtual void exit() = 0;
    virtual void keepRunningInBackground(bool keep) = 0;
    virtual void collectGarbage() = 0;
};

/// Records the calls, for tests.
class RecordingAppControl : public AppControl {
public:
    void exit() override { ++m_exitCount; }
    void keepRunningInBackground(bool keep) override {
        m_keepRunning = keep;
        ++m_keepRunningCalls;
    }
    void collectGarbage() override { ++m_garbageCollections; }

    int exitCount() const { return m_exitCount; }
    bool keepsRunningInBackground() const { return m_keepRunning; }
    int keepRunningCalls() const { return m_keepRunningCalls; }
    int garbageCollections() const { return m_garbageCollections; }

private:
    int m_exitCount = 0;
    bool m_keepRunning = false;
    int m_keepRunningCalls = 0;
    int m_garbageCollections = 0;
};

} // namespace pv::device
