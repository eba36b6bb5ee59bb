#pragma once

#include "app/core/startScreenStatics.h"

#include <span>
#include <string_view>
#include <vector>

namespace app {

/// What a picker tile offers, built once when its form is made.
enum class listKind {
    calibers,       // "Popular Calibers" and "All Calibers" sections of the form's gun
    grains,         // the gun's grain weights, as numbers in ascending order
    bulletTypes,    // "Target", "Defense"
    brands,         // the brand names in text order
    gauges,         // the gauge labels in text order
    shotSizes,      // in text order
    shellLengths,   // in text order
    bulletCalibers, // "Diameter", "Generic Caliber" and "Cartridge/Shot" sections, as received
};

/// One value of a query, worked out at each search.
enum class keyValue {
    one,        // 1
    gun,        // the form's gun
    grains,     // the grain tile's text as a number, 0 for "ANY"
    mfgId,      // the brand's id, 0 for "ANY", NaN until a brand was found
    caliberId,  // the caliber's id as text, "0" for "ANY"
    bulletType, // "", "target", "defense"
    includeKw,  // the include words, URI-component encoded
    excludeKw,  // the exclude words, URI-component encoded
    shipping,   // the filters, as the filter screen stored them
    casing,
    condition,
    rounds,
    shotSize,    // the shot tile's text, URI-component encoded, "0" for "ANY"
    shellLength, // the length tile's text, URI-component encoded, "0" for "ANY"
    showblanks,  // flags: "key=1" only when set
    hidelimits,
    literal, // the key's own text
};

struct queryKey {
    std::string_view key;
    keyValue value;
    std::string_view text = {}; // the value of a literal
};

/// A piece of the search description `favText`.
struct favPiece {
    enum class kind { text, label, includeWords, excludeWords };
    kind what;
    std::string_view text; // the literal, or the tile whose picker label it is
};

/// Where tiles stand: two columns and two rows in portrait, one row of four in landscape.
namespace tileGrid {
inline constexpr double col1 = 14, col2 = 324, row1 = 108, row2 = 216, centred = 169;
inline constexpr double wide1 = 14, wide2 = 250, wide3 = 486, wide4 = 722, wideRow = 108;
} // namespace tileGrid

/// One picker tile of a form and where it stands in each layout (form coordinates; landscape at
/// three quarters of the size).
struct tileRow {
    std::string_view name;       // the tile and its picker button, e.g. "caliberBtn"
    std::string_view returnClip; // the label clip holding `myText`, e.g. "caliberReturn"
    std::string_view caption;    // drawn above the label
    listKind list;
    double portraitX, portraitY;
    double landscapeX, landscapeY;
};

/// The catalogue lists a form reads for its gun.
struct gunLists {
    std::vector<std::string> referenceCatalog::*popular = nullptr;
    std::vector<std::string> referenceCatalog::*labels = nullptr;
    pv::json::Value referenceCatalog::*records = nullptr;
    std::vector<std::string> referenceCatalog::*grains = nullptr;
    /// The maker names and records; the ammunition brands when not set.
    std::vector<std::string> referenceCatalog::*brandNames = nullptr;
    pv::json::Value referenceCatalog::*brandRecords = nullptr;
};

/// How a chosen caliber label finds its record.
enum class caliberMatch {
    withoutQuotes, // labels compared with every double quote removed from both
    labelOrAlias,  // a record's label or one of its aliases, exactly; the records in their groups
};

/// Which grain weights a caliber change fetches.
enum class grainRequest { none, perGun, bullet };

/// What the tick looks up besides copying the labels.
enum class tickLookups {
    none,
    onChange,       // a tile's lookup runs as soon as its label changed
    brandEveryTick, // the maker at every tick, and not at the search
};

/// One search form: everything in which the forms differ, as data. The one class that does the
/// work is searchForm.
struct formRow {
    std::string_view clip = {};  // the class and its drawn clip, e.g. "handgunSearchForm"
    std::string_view title = {}; // drawn in the form's top bar
    std::string_view gun = {};   // the `gun` value of its queries
    std::span<const tileRow> tiles = {};
    gunLists lists = {};
    std::span<const queryKey> keys = {};
    std::string_view favType = {};
    std::span<const favPiece> favText = {};
    std::string_view resultsScreen = {};
    /// A caliber change fetches that caliber's grain weights.
    grainRequest grains = grainRequest::none;
    /// The grain picker takes no taps once the caliber went back to "ANY", until the next list.
    bool grainOffOnAny = false;
    caliberMatch match = caliberMatch::withoutQuotes;
    /// The caliber id is a number ("NaN" until found), not the record's text.
    bool caliberIdIsNumber = false;
    /// The grain is sent as its label, not read as a number.
    bool grainAsLabel = false;
    tickLookups lookups = tickLookups::none;
    /// The results screen and the keyword window go on the form itself, not on its host (the
    /// forms that are product-line screens of their own).
    bool layersOnForm = false;
    /// The no-results and save dialogs stand at this y on the form's host (0: as created).
    double dialogY = 0;
    /// The more-options tile and the filters.
    bool filters = false;
    /// Under quick search the keyword window stands 217 lower (the ammunition forms).
    bool quickSearch = false;
};

} // namespace app
