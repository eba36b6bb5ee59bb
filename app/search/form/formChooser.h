#pragma once

#include "app/core/homeHooks.h"
#include "app/search/form/searchForm.h"
#include "platform/display/Clip.h"

#include <span>
#include <vector>

namespace app {

class appContext;

/// One kind of a chooser: its button, the form it opens, the page view, and where the button
/// stands in each layout.
struct chooserKind {
    const char* button;
    const char* form;
    const char* page;
    double portraitX, portraitY, landscapeX, landscapeY;
};

/// A chooser's row: its drawn clip, its title child and its kinds.
struct chooserRow {
    const char* clip;
    const char* title; // the drawn child holding the title (and the ground of the screen)
    std::span<const chooserKind> kinds;
    /// A click on its own back button drops its listeners (the ammunition chooser).
    bool dropsListenersOnBack;
};

/// A screen behind a home tile that offers kinds of products, each opening its search form in the
/// chooser's own place (the ammunition chooser `ammoSelect`, the reloading chooser `reloadType`).
/// Its drawn children (the title, `backBtn` and a button per kind) are always its lowest; every
/// further child is a layer stacked on it, the open form first, then what the form puts on its host.
class formChooser : public pv::Clip, public orientationLayouts {
public:
    formChooser(pv::Runtime& rt, appContext& ctx, const chooserRow& row);
    ~formChooser() override;

    /// How many children it is drawn with.
    int drawnChildren() const { return static_cast<int>(m_row.kinds.size()) + 2; }

    void sizeForPortrait() override;
    void sizeForLandscape() override;
    /// Drops the type buttons' listeners and its own; the home screen removes the chooser.
    void removeListeners();

    /// The open form, if any (at most one: the buttons are hidden while one is open).
    searchForm* openForm() const { return m_form.get(); }

    /// What the device back key closes on this screen: the topmost stacked layer through its own
    /// close control, or the chooser itself through its `backBtn` when nothing is stacked.
    using layerToClose = app::layerToClose;
    layerToClose topLayer();

private:
    void openKind(const chooserKind& k);
    void closeForm();
    void layout(bool landscape);

    appContext& m_ctx;
    const chooserRow& m_row;
    pv::Weak<searchForm> m_form;
    pv::Handle m_added, m_orientation, m_back, m_formBack;
    std::vector<pv::Handle> m_types;
};

/// Links the chooser of `row` to its drawn clip.
void registerChooser(pv::Runtime& rt, appContext& ctx, const chooserRow& row);

} // namespace app
