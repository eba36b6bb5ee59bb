#include "app/save/addFavBtn.h"

#include "platform/display/Runtime.h"
#include "app/save/saveFavorite.h"

namespace app {

addFavBtn::addFavBtn(pv::Runtime& rt)
    : Clip(rt, "addFavBtn") {
    btn = find("btn");
    modifyBtn = find("modifyBtn");
    removeBtn = find("removeBtn");
    if (modifyBtn)
        modifyBtn->setVisible(false);
    if (removeBtn)
        removeBtn->setVisible(false);
}

addFavBtn::~addFavBtn() = default;

void addFavBtn::showAddFav(pv::Event&) {
    // One dialog at a time, and `onStage` says whether it is up: the dialog of earlier results
    // that new ones came over may still be open.
    if (newFav || saveFavorite::onStage)
        return;
    pv::Container* results = parent();
    pv::Container* host = results ? results->parent() : nullptr;
    if (!host)
        return;
    auto owned = runtime().createAs<saveFavorite>("saveFavorite");
    if (!owned)
        return;
    owned->setY(dialogY);
    saveFavorite* dialog = host->addChild(std::move(owned));
    newFav = dialog;
    if (!dialog->cancelBtn)
        return;
    // The listener lives with the dialog, not with this control: a results screen that closes
    // while the dialog is up (its time limit) must not leave the dialog without its close.
    pv::Weak<addFavBtn> self(this);
    pv::Weak<saveFavorite> shown(dialog);
    dialog->keep(dialog->cancelBtn->addEventListener(pv::EventType::Click, [self, shown](pv::Event&) {
        saveFavorite* d = shown.get();
        addFavBtn* control = self.get();
        if (!d || (control && control->newFav.get() != d))
            return;
        saveFavorite::onStage = false;
        pv::Runtime& rt = d->runtime();
        if (d->parent())
            d->parent()->removeChild(d);
        if (control)
            control->newFav.reset();
        rt.collectGarbage();
    }));
}

void addFavBtn::showFilter() {
    if (modifyBtn)
        modifyBtn->setVisible(true);
}

} // namespace app
