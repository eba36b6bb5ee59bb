#pragma once

// A stand-in for an ammunition form while no form exists: it keeps the six filter fields and
// opens and closes the filter screen as the forms do.

#include "app/search/ammo/advancedSearchOptions.h"
#include "app/search/form/ammoFilters.h"
#include "platform/display/Runtime.h"

namespace filtersTest {

class filterHost : public pv::Clip, public app::ammoFilterHost {
public:
    explicit filterHost(pv::Runtime& rt)
        : Clip(rt) {}

    app::ammoFilterFields& filterFields() override { return fields; }

    /// A new screen as the form's topmost child at its origin, closed by its back control.
    app::advancedSearchOptions* loadAdvancedSettings() {
        auto made = runtime().createAs<app::advancedSearchOptions>("advancedSearchOptions");
        if (!made)
            return nullptr;
        made->setPosition(0, 0);
        app::advancedSearchOptions* screen = addChild(std::move(made));
        newAdvSettings = screen;
        if (screen->backBtn)
            m_back = screen->backBtn->addEventListener(pv::EventType::Click,
                                                       [this](pv::Event&) { removeAdvancedSettings(); });
        return screen;
    }

    void removeAdvancedSettings() {
        ++closes;
        m_back.reset();
        if (app::advancedSearchOptions* screen = newAdvSettings.get())
            removeChild(screen);
        newAdvSettings.reset();
    }

    app::ammoFilterFields fields;
    pv::Weak<app::advancedSearchOptions> newAdvSettings;
    int closes = 0;

private:
    pv::Handle m_back;
};

/// A host where the home screen puts a product-line screen.
inline filterHost* addHost(pv::Container& home) {
    auto host = pv::Owned<filterHost>(new filterHost(home.runtime()));
    host->setPosition(3, 216);
    return home.addChild(std::move(host));
}

} // namespace filtersTest
