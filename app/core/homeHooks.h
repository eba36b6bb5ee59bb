#pragma once

namespace app {

// What the home screen needs of classes that other parts of the app provide. The home screen
// creates those parts by name; when the created object offers one of these, the home screen uses
// it, and a part that is still only its drawn art is simply placed.

/// A screen with a layout for each orientation (choosers that the home screen lays out itself).
class orientationLayouts {
public:
    virtual ~orientationLayouts() = default;
    virtual void sizeForPortrait() = 0;
    virtual void sizeForLandscape() = 0;
};

/// The quick-search tab's list request, which the home screen sends as soon as it made the tab.
class quickVornList {
public:
    virtual ~quickVornList() = default;
    virtual void getQV() = 0;
};

} // namespace app
