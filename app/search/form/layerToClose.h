#pragma once

namespace pv {
class DisplayObject;
}

namespace app {

/// What the device back key closes on a screen: the topmost layer stacked on it and the control
/// that closes it as a tap would, so that the same code runs for both. `answersItself`: the layer
/// handles the back key on its own (keyword window, save dialog), so the key must leave it alone.
/// No control: nothing may close the layer but its own end (the spinner of a running request).
struct layerToClose {
    pv::DisplayObject* layer = nullptr;
    pv::DisplayObject* closeControl = nullptr;
    bool answersItself = false;
};

/// How a layer that a form or a chooser stacks is closed: a results screen by its `backBtn`, the
/// keyword window by its `doneBtn` and the save dialog by its `cancelBtn` (both answer the key
/// themselves), the no-results dialog by its `noBtn`, and a search form by what is topmost on it.
/// Any other layer offers the key no control.
layerToClose closingOf(pv::DisplayObject& top);

} // namespace app
