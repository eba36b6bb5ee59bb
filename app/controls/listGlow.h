#pragma once

#include "platform/display/Clip.h"
#include "platform/json/Json.h"

#include <limits>
#include <string>

namespace app {

class pickerList;

/// The picker window: the list of choices over the dimmed screen, with its cancel control
/// (`cancelBtn` in portrait, `XBtn` in landscape). Only one is open at a time, so its state is
/// app-wide.
class listGlow : public pv::Clip {
public:
    explicit listGlow(pv::Runtime& rt);

    /// A window is open (the back key closes no screen layer meanwhile).
    static inline bool onStage = false;
    /// The label of the row last tapped; emptied when a window opens.
    static inline std::string itemSelected;
    /// The rows are cleared and the window may be taken off the stage.
    static inline bool killMC = false;
    static void resetStatics();

    /// Builds the rows from `myArray`.
    void addList();
    /// Clears the rows.
    void removeAllChildren();
    void sizeForPortrait();
    void sizeForLandscape();

    pickerList* list() const { return m_list; }
    pv::DisplayObject* cancelBtn() const { return m_cancel; }
    pv::DisplayObject* XBtn() const { return m_x; }

    pv::json::Value myArray = pv::json::Value::array();
    double startHeight = std::numeric_limits<double>::quiet_NaN();
    double backgroundHeight = std::numeric_limits<double>::quiet_NaN();

private:
    pickerList* m_list = nullptr;
    pv::DisplayObject* m_cancel = nullptr;
    pv::DisplayObject* m_x = nullptr;
    pv::Handle m_added, m_orientation, m_xClick;
};

} // namespace app
