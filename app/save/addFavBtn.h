#pragma once

#include "platform/display/Clip.h"
#include "platform/events/Event.h"

namespace app {

class saveFavorite;

/// The add-favourite control `favBtn` of every results screen: `btn` opens the save dialog over
/// the results, `modifyBtn` serves the quick-search results (shown by showFilter), `removeBtn` is
/// never shown.
class addFavBtn : public pv::Clip {
public:
    static constexpr double dialogY = -150;

    explicit addFavBtn(pv::Runtime& rt);
    ~addFavBtn() override;

    /// Click handler of `btn`, attached by the results screen: opens the save dialog on top of
    /// the screen that holds the results.
    void showAddFav(pv::Event& e);
    void showFilter();
    void showRemove() {}

    pv::DisplayObject* btn = nullptr;
    pv::DisplayObject* modifyBtn = nullptr;
    pv::DisplayObject* removeBtn = nullptr;
    /// The dialog this control has open.
    pv::Weak<saveFavorite> newFav;
};

} // namespace app
