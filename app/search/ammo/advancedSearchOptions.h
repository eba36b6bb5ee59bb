#pragma once

#include "app/search/ammo/ammoFilterValues.h"
#include "platform/display/Clip.h"
#include "platform/display/TextField.h"

#include <array>
#include <string>

namespace app {

class ammoFilterHost;
class myBtn;
class newFeaturesDemo;

/// The more-options screen of the ammunition forms: four picker tiles (casing, condition,
/// shipping, lot size) and two boxes (hide limited offers, include blanks), showing the form's
/// values when it is added. Save writes them into the form and clicks `backBtn`; the form removes
/// the screen on that click, and a tap on `backBtn` itself closes it with nothing written. The
/// help buttons show one slide of the feature tour as a "Filter Tip".
///
///     auto options = rt.createAs<advancedSearchOptions>("advancedSearchOptions");
///     newAdvSettings = form.addChild(std::move(options));   // form: an ammoFilterHost
///     back = newAdvSettings->backBtn->addEventListener(pv::EventType::Click, ...);
class advancedSearchOptions : public pv::Clip {
public:
    explicit advancedSearchOptions(pv::Runtime& rt);
    ~advancedSearchOptions() override;

    void loadDataFromParent();
    void saveSettings();
    void updateParent();
    void determineShipScore();

    void loadCasingHelp();
    void loadConditionHelp();
    void loadShippingHelp();
    void loadLotHelp();
    void loadDemo();
    void removeDemo();

    void sizeForPortrait();
    void sizeForLandscape();

    // "DATA_RETURNED" of each picker: its label onto the tile.
    void updateLot();
    void updateCasing();
    void updateCond();
    void updateShip();

    /// A tile's picker button and the text its label clip shows.
    myBtn* picker(ammoFilter filter) const;
    pv::TextField* tileText(ammoFilter filter) const;

    /// The filter tip while one is shown.
    pv::Weak<newFeaturesDemo> myDemo;

    // Drawn children. The tiles hold their picker button of the same name and a label clip.
    pv::Clip* casingBtn = nullptr;
    pv::Clip* condBtn = nullptr;
    pv::Clip* shippingBtn = nullptr;
    pv::Clip* lotBtn = nullptr;
    pv::CheckBox* limitBtn = nullptr;
    pv::CheckBox* blanksBtn = nullptr;
    pv::DisplayObject* purchText = nullptr;
    pv::DisplayObject* blanksText = nullptr;
    pv::DisplayObject* casingHelp = nullptr;
    pv::DisplayObject* conditionHelp = nullptr;
    pv::DisplayObject* shippingHelp = nullptr;
    pv::DisplayObject* lotHelp = nullptr;
    pv::DisplayObject* saveBtn = nullptr;
    pv::DisplayObject* saveType = nullptr;
    pv::DisplayObject* backBtn = nullptr;
    pv::TextField* titleText = nullptr;

private:
    struct tile {
        pv::Clip* clip = nullptr;
        myBtn* picker = nullptr;
        pv::Clip* label = nullptr;
        pv::TextField* text = nullptr;
        double textMiddle = 0; // where the label's lines are centred
    };
    struct tipSlide;

    const tile& tileOf(ammoFilter filter) const { return m_tiles[static_cast<size_t>(filter)]; }
    void showOnTile(ammoFilter filter, const std::string& label);
    void showFromPicker(ammoFilter filter);
    ammoFilterHost* host() const;
    void showTip(const tipSlide& tip);
    void hideAllSlide5Resources();
    void layout(bool landscape);

    std::array<tile, 4> m_tiles;
    bool m_landscape = false;
    pv::Handle m_added, m_firstAdded, m_turn, m_save, m_demoOk;
    std::array<pv::Handle, 4> m_help, m_returned;
};

} // namespace app
