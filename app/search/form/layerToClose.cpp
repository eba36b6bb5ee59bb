/*
 * Tests the layer's dynamic type case by case to find its closing control, and passes through an
 * open search form to whatever is topmost on that. The no-results dialog has no class of its own
 * here, so its name tells it apart.
 */
#include "app/search/form/layerToClose.h"

#include "app/results/resultsScreen.h"
#include "app/save/saveFavorite.h"
#include "app/search/form/keywordsWindow.h"
#include "app/search/form/searchForm.h"

namespace app {

layerToClose closingOf(pv::DisplayObject& top) {
    if (auto* form = dynamic_cast<searchForm*>(&top))
        return form->topLayer();
    if (auto* results = dynamic_cast<resultsScreen*>(&top))
        return {&top, results->backBtn, false};
    if (auto* keywords = dynamic_cast<keywordsWindow*>(&top))
        return {&top, keywords->doneBtn, true};
    if (auto* save = dynamic_cast<saveFavorite*>(&top))
        return {&top, save->cancelBtn, true};
    if (auto* dialog = dynamic_cast<pv::Container*>(&top); dialog && top.name() == "searchError")
        return {&top, dialog->find("noBtn"), false};
    return {&top, nullptr, false};
}

} // namespace app
