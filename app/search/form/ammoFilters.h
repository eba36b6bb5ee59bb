#pragma once

#include <string>

namespace app {

/// The filters of an ammunition search, as the advanced filter screen writes them on its form:
/// texts already in the form the query sends, "" for no filter.
struct ammoFilterFields {
    std::string casingType, ammoCondition, shipScore, lotSize;
    bool blanksIncluded = false, hidePurchaseLimit = false;
};

/// A form whose filters the advanced filter screen edits (its parent).
class ammoFilterHost {
public:
    virtual ~ammoFilterHost() = default;
    virtual ammoFilterFields& filterFields() = 0;
};

} // namespace app
