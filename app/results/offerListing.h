#pragma once

#include "app/lines/productLines.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Clip.h"
#include "platform/json/Json.h"

#include <cstdint>
#include <memory>

namespace app {

class appContext;
class newFeaturesDemo;
class resultsBar;

/// The scrolling pane `resultsPane` of a results screen: the offers of one reply as rows, the
/// first 20 at once and 21 more at each tap of the show-more button, at most 104. Each row is
/// filled once and then shown as a still image. What differs between the product lines is their
/// row of the product-line table.
///
///     screen->resultsPane->resultObj = reply.value;
///     screen->resultsPane->addResults();
class offerListing : public pv::Clip {
public:
    static constexpr int firstPage = 20;
    static constexpr int pageSize = 21;
    static constexpr double lastPageStart = 100; // no button after the page that reaches it
    static constexpr double iPadRowWidth = 300;
    static constexpr double iPadRowHeight = 147.6;
    static constexpr double iPadButtonWidth = 300;
    static constexpr double iPadButtonHeight = 42.75;
    static constexpr double iPadShift = 120;
    /// The still image of a row reaches this far below its drawn content.
    static constexpr double imageExtra = 25;

    offerListing(pv::Runtime& rt, appContext& ctx, const productLine& line);
    ~offerListing() override;

    productKind kind() const { return m_line.kind; }
    const productLine& line() const { return m_line; }

    /// Builds the first page; with more than 20 offers the show-more button goes below it.
    void addResults();
    /// Builds the page that starts at position `startNumber` (counted from 1).
    void addMoreResults(double startNumber);
    /// Takes the tour away (its last button).
    void removeDemo();
    /// The results screen calls this once the listing is its child: a tour made with the listing
    /// goes on top of the screen.
    void placeDemo();

    pv::Container* myBox = nullptr;
    pv::json::Value resultObj; // null until the opener sets the reply
    double myX = 5;
    double myY = 200;
    std::int32_t totalCountOfObjects = 0;
    std::int32_t counter = 0;
    pv::Weak<pv::DisplayObject> showBtn;
    pv::Weak<newFeaturesDemo> newDemo;

private:
    void showMoreClicked();
    void buildRow(const pv::json::Value& offer, double position);
    void freezeRow(resultsBar& row);
    void afterPage();
    void tourTrigger();
    static bool onIPad();

    appContext& m_ctx;
    const productLine& m_line;
    std::string m_redirectBase;
    pv::Owned<pv::DisplayObject> m_showBtnOwned; // until the first page needs it
    pv::Owned<newFeaturesDemo> m_demoOwned;      // until the listing has a screen
    std::shared_ptr<pv::Picture> m_lastImage;
    pv::Handle m_showClick, m_demoOk;
};

} // namespace app
