#pragma once

#include "app/core/homeHooks.h"
#include "app/search/form/searchForm.h"
#include "platform/display/Clip.h"

namespace app {

class appContext;

/// The screen behind the home screen's ammunition tile: four kinds of ammunition, each opening
/// its search form in the chooser's own place. Its six drawn children (`ammoType`, `backBtn`,
/// `handgun`, `rifle`, `rimfire`, `shotgun`) are always its lowest; every further child is a layer
/// stacked on it, the open form first, then what the form puts on its host.
class ammoSelect : public pv::Clip, public orientationLayouts {
public:
    static constexpr int drawnChildren = 6;

    ammoSelect(pv::Runtime& rt, appContext& ctx);
    ~ammoSelect() override;

    void sizeForPortrait() override;
    void sizeForLandscape() override;
    /// Drops the type buttons' listeners and its own; the home screen removes the chooser.
    void removeListeners();

    pv::Weak<searchForm> hgSearch, rSearch, rfSearch, sgSearch;
    searchForm* openForm() const;

    /// What the device back key closes on this screen: the topmost stacked layer through its own
    /// close control, or the chooser itself through its `backBtn` when nothing is stacked.
    /// `answersItself`: the layer handles the back key on its own (keyword window, save dialog),
    /// so the key must leave it alone.
    struct layerToClose {
        pv::DisplayObject* layer = nullptr;
        pv::DisplayObject* closeControl = nullptr;
        bool answersItself = false;
    };
    layerToClose topLayer();

private:
    struct kind;
    static const kind kinds[4];
    void openKind(const kind& k);
    void closeForm(const kind& k);
    void layout(bool landscape);

    appContext& m_ctx;
    pv::Handle m_added, m_orientation, m_back, m_formBack;
    pv::Handle m_types[4];
};

} // namespace app
