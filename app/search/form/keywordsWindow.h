#pragma once

#include "platform/display/Clip.h"
#include "platform/display/TextField.h"
#include "platform/time/Juggler.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace app {

/// The dialog in which the user types the words a search must include and exclude. It holds at
/// most ten blanks per field: at every key release inside it, a field with ten or more loses its
/// last character, the keyboard closes and `maxWarning` shows for 5000 ms. Enter and the device
/// back key (which empties both fields first) end it as a release on `doneBtn` does. Its opener
/// adds, fills and removes it (keywordsOpener).
class keywordsWindow : public pv::Clip {
public:
    static constexpr std::size_t blankLimit = 10;
    static constexpr uint32_t warningMs = 5000;

    explicit keywordsWindow(pv::Runtime& rt);
    ~keywordsWindow() override;

    void sizeForPortrait();
    void sizeForLandscape();

    pv::Clip* includeGroup = nullptr;
    pv::TextField* includeWords = nullptr;
    pv::Clip* excludeGroup = nullptr;
    pv::TextField* excludeWords = nullptr;
    pv::DisplayObject* doneBtn = nullptr;
    pv::DisplayObject* maxWarning = nullptr;
    pv::DisplayObject* bakgrnd = nullptr;
    pv::DisplayObject* titleText = nullptr;
    /// The portrait layout as drawn: x, y, width and height of each group, then x and y of the
    /// title, the warning and the done button.
    std::array<double, 14> sizeArray{};

    /// Number of blanks (the space character only) in a text.
    static std::size_t blanks(std::string_view text);

private:
    void limitStep(int keyCode);
    /// Cuts the field's last character when it holds too many blanks; true when it did.
    bool enforceLimit(pv::TextField* field);
    void showWarning();
    void backKey();

    // The panel behind the fields, drawn once for each arrangement.
    pv::DisplayObject* m_panel = nullptr;
    pv::DisplayObject* m_panelWide = nullptr;
    pv::Handle m_added, m_orientation, m_background, m_keys, m_backKey, m_warningEnds;
};

} // namespace app
