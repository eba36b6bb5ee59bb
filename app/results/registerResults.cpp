#include "app/core/appContext.h"
#include "app/lines/productLines.h"
#include "app/results/newFeaturesDemo.h"
#include "app/results/offerListing.h"
#include "app/results/resultsBar.h"
#include "app/results/resultsScreen.h"
#include "platform/display/Runtime.h"

namespace app {

namespace {

// A line's screens share their drawn clip; where the clip is made for several lines, each screen
// is a variant of it with the line's own words.
void registerScreen(pv::Runtime& rt, const productLine& line, std::string_view screen) {
    const std::string name(screen);
    if (line.screenArt != screen)
        rt.registerVariant(name, std::string(line.screenArt),
                           {{"title", std::string(line.title)}, {"listing", std::string(line.listingClip)}});
    rt.registerClass(name, [&line, name](pv::Runtime& r) {
        return pv::Owned<pv::DisplayObject>(new resultsScreen(r, line, name));
    });
}

} // namespace

// Links the classes of this part of the app to their drawn clips: the rows and the tour, and for
// each product line its listing and results screens.
void registerResultsClasses(pv::Runtime& rt, appContext& ctx) {
    registerWith<resultsBar>(rt, "resultsBar", ctx);
    rt.registerClass<newFeaturesDemo>("newFeaturesDemo");

    for (const productLine& line : productLines()) {
        const std::string listing(line.listingClip);
        rt.registerVariant(listing, "resultsListing", {{"heading", std::string(line.heading)}});
        rt.registerClass(listing, [&ctx, &line](pv::Runtime& r) {
            return pv::Owned<pv::DisplayObject>(new offerListing(r, ctx, line));
        });
        registerScreen(rt, line, line.formScreen);
        if (line.favoriteScreen != line.formScreen)
            registerScreen(rt, line, line.favoriteScreen);
    }
}

} // namespace app
