#include "platform/display/Runtime.h"
#include "app/results/newFeaturesDemo.h"
#include "app/results/offerListing.h"
#include "app/results/resultsBar.h"
#include "app/results/resultsScreen.h"

namespace app {

// Links the classes of this part of the app to their drawn clips.
void registerResultsClasses(pv::Runtime& rt) {
    rt.registerClass<resultsBar>("resultsBar");
    rt.registerClass<newFeaturesDemo>("newFeaturesDemo");

    rt.registerClass<ammoResultsListing>("ammoResultsListing");
    rt.registerClass<shotgunResultsListing>("shotgunResultsListing");
    rt.registerClass<gunsResultsListing>("gunsResultsListing");
    rt.registerClass<magsResultsListing>("magsResultsListing");
    rt.registerClass<bulletsResultsListing>("bulletsResultsListing");
    rt.registerClass<brassResultsListing>("brassResultsListing");
    rt.registerClass<powderResultsListing>("powderResultsListing");
    rt.registerClass<primerResultsListing>("primerResultsListing");
    rt.registerClass<miscResultsListing>("miscResultsListing");

    rt.registerClass<genericSearchResults>("genericSearchResults");
    rt.registerClass<ammoSearchResults>("ammoSearchResults");
    rt.registerClass<shotgunSearchResults>("shotgunSearchResults");
    rt.registerClass<gunSearchResults>("gunSearchResults");
    rt.registerClass<magSearchResults>("magSearchResults");
    rt.registerClass<brassSearchResults>("brassSearchResults");
    rt.registerClass<bulletsSearchResults>("bulletsSearchResults");
    rt.registerClass<powderSearchResults>("powderSearchResults");
    rt.registerClass<primerSearchResults>("primerSearchResults");
    rt.registerClass<miscSearchResults>("miscSearchResults");
}

} // namespace app
