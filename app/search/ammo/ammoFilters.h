#pragma once

#include <string>

namespace app {

/// The six filters an ammunition form sends with every search. The texts hold the values as the
/// service takes them ("steel", "1000%2B"); "" is no filter.
struct ammoFilterFields {
    std::string casingType, ammoCondition, shipScore, lotSize;
    bool blanksIncluded = false, hidePurchaseLimit = false;
};

/// A form that keeps filter fields: the filter screen reads and writes them on its parent.
class ammoFilterHost {
public:
    virtual ~ammoFilterHost() = default;
    virtual ammoFilterFields& filterFields() = 0;
};

} // namespace app
