#pragma once

#include "platform/display/Clip.h"

#include <string>
#include <string_view>

namespace app {

/// An item row of the picker list. It is drawn once with its label, then its drawing is replaced by
/// a snapshot, so that dragging the list moves pictures only. A click on it records its label as
/// the window's pick; the window decides whether the pick counts.
class listRow : public pv::Clip {
public:
    listRow(pv::Runtime& rt, std::string_view artName);

    /// Puts the entry's text into the row (as its label and as the drawn text).
    void setEntry(const std::string& label);
    /// Replaces the drawn row `btn` by a picture of it, the size and place of `touchPanel`.
    void createBitmap();

    /// The row's label: what a pick on it returns.
    std::string btnName;

private:
    pv::Handle m_click;
};

/// An item row on light ground.
class lightListBtn : public listRow {
public:
    explicit lightListBtn(pv::Runtime& rt)
        : listRow(rt, "lightListBtn") {}
};

/// An item row on dark ground.
class darkListBtn : public listRow {
public:
    explicit darkListBtn(pv::Runtime& rt)
        : listRow(rt, "darkListBtn") {}
};

/// A section heading of the picker list; it takes no pick.
class listHeading : public pv::Clip {
public:
    explicit listHeading(pv::Runtime& rt);

    void setHeading(const std::string& text);
    /// Replaces the drawn heading `btn` by a picture of it, at its own size and place.
    void createBitmap();
};

} // namespace app
