#pragma once

#include "app/core/apiRequest.h"

#include <functional>
#include <memory>
#include <vector>

namespace app {

/// The fourteen reference-list requests of start-up, strictly one after another. Each success
/// fills its catalogue entries on `startScreen` and raises the counter; a failure stops the chain.
class catalogChain {
public:
    catalogChain(AppServices& services, pv::DisplayObject& owner, double& loaderCounter,
                 std::function<void()> onFailure);

    /// Starts (again) from the first request.
    void start();

    /// The query of each step, in order.
    static const std::vector<std::string>& queries();

private:
    void sendStep(size_t step);
    /// Writes the step's entries; false when the reply is one that fails the step.
    bool applyStep(size_t step, const pv::json::Value& reply);

    AppServices& m_services;
    pv::DisplayObject& m_owner;
    double& m_loaderCounter;
    std::function<void()> m_onFailure;
    std::vector<std::unique_ptr<apiRequest>> m_requests;
    int m_run = 0;
};

} // namespace app
