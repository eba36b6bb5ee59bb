/*
 * Describes the handgun, rifle, rimfire and shotgun search forms as constant data. Each form row
 * ties together a tile table, the catalog lists behind the tiles, a table of query keys and the
 * pieces of the text for a saved favorite. Registration walks the rows through ammoFormRows and
 * hands each to registerForm, so a form's differences are expressed here as table entries. The
 * tables refer to one another by child name, so a renamed button has to change in its tile table
 * and in the favorite text.
 */
#include "app/search/ammo/ammoForms.h"

namespace app {

namespace {

using K = keyValue;
using L = listKind;
using P = favPiece::kind;
using RC = referenceCatalog;

using namespace tileGrid;

// Two columns by two rows. The bullet type tile has its counterpart in the "type" key of
// handgunKeys; neither exists for the other forms.
constexpr tileRow handgunTiles[] = {
    {"caliberBtn", "caliberReturn", "Caliber", L::calibers, col1, row1, wide1, wideRow},
    {"grainBtn", "grainReturn", "Grain", L::grains, col2, row1, wide2, wideRow},
    {"typeBtn", "typeReturn", "Bullet type", L::bulletTypes, col1, row2, wide3, wideRow},
    {"brandBtn", "brandReturn", "Brand", L::brands, col2, row2, wide4, wideRow},
};
// Shared by the rifle and rimfire rows, so a change here alters both forms. With three tiles, the
// brand sits alone in the second row and takes the centred position instead of a column.
constexpr tileRow rifleTiles[] = {
    {"caliberBtn", "caliberReturn", "Caliber", L::calibers, col1, row1, wide1, wideRow},
    {"grainBtn", "grainReturn", "Grain", L::grains, col2, row1, wide2, wideRow},
    {"brandBtn", "brandReturn", "Brand", L::brands, centred, row2, wide3, wideRow},
};
// Gauge, shot size and shell length stand where the other forms have caliber and grain, so this
// form needs its own key table and favorite text.
constexpr tileRow shotgunTiles[] = {
    {"gaugeBtn", "gaugeReturn", "Gauge", L::gauges, col1, row1, wide1, wideRow},
    {"shotBtn", "shotReturn", "Shot size", L::shotSizes, col2, row1, wide2, wideRow},
    {"lengthBtn", "lengthReturn", "Shell length", L::shellLengths, col1, row2, wide3, wideRow},
    {"brandBtn", "brandReturn", "Brand", L::brands, col2, row2, wide4, wideRow},
};

// The keys showblanks, shipping, casing, condition, rounds and hidelimits correspond to the six
// fields of ammoFilterFields; the rest come from the tiles, the keywords and the form itself.
constexpr queryKey handgunKeys[] = {
    {"find_ammo", K::one},        {"gun", K::gun},
    {"grains", K::grains},        {"showblanks", K::showblanks},
    {"mfg_id", K::mfgId},         {"caliber_id", K::caliberId},
    {"type", K::bulletType},      {"include_kw", K::includeKw},
    {"exclude_kw", K::excludeKw}, {"shipping", K::shipping},
    {"casing", K::casing},        {"condition", K::condition},
    {"rounds", K::rounds},        {"hidelimits", K::hidelimits},
};
// The handgun keys without "type", since these forms have no bullet type tile. Rifle and rimfire
// both use it and are told apart by the gun value of their rows.
constexpr queryKey rifleKeys[] = {
    {"find_ammo", K::one},         {"gun", K::gun},
    {"grains", K::grains},         {"showblanks", K::showblanks},
    {"caliber_id", K::caliberId},  {"mfg_id", K::mfgId},
    {"include_kw", K::includeKw},  {"exclude_kw", K::excludeKw},
    {"shipping", K::shipping},     {"casing", K::casing},
    {"condition", K::condition},   {"rounds", K::rounds},
    {"hidelimits", K::hidelimits},
};
// Shot size and shell length replace "grains". There is no key named after the gauge: the table
// keeps "caliber_id", and the shotgun row takes its records from shotgunAmmoCalibersObject.
constexpr queryKey shotgunKeys[] = {
    {"find_ammo", K::one},         {"gun", K::gun},
    {"shot_size", K::shotSize},    {"shell_length", K::shellLength},
    {"showblanks", K::showblanks}, {"mfg_id", K::mfgId},
    {"caliber_id", K::caliberId},  {"include_kw", K::includeKw},
    {"exclude_kw", K::excludeKw},  {"shipping", K::shipping},
    {"casing", K::casing},         {"condition", K::condition},
    {"rounds", K::rounds},         {"hidelimits", K::hidelimits},
};

// Label pieces name a tile's button, so a form using this text needs brandBtn, caliberBtn and
// grainBtn. Read in order with the labels ANY, 9mm and 115 and the words brass and steel, it gives
// "ANY 9mm, 115 Grain Ammo, keywords(brass), exclude(steel)".
constexpr favPiece grainAmmoText[] = {
    {P::label, "brandBtn"}, {P::text, " "},           {P::label, "caliberBtn"}, {P::text, ", "},
    {P::label, "grainBtn"}, {P::text, " Grain Ammo"}, {P::text, ", keywords("}, {P::includeWords, ""},
    {P::text, "),"},        {P::text, " exclude("},   {P::excludeWords, ""},    {P::text, ")"},
};
// The piece after the length supplies the inch mark: a length label of 2.75 and a shot label of 8
// read as 2.75", 8 Shot Ammo.
constexpr favPiece shotAmmoText[] = {
    {P::label, "brandBtn"},   {P::text, " "},        {P::label, "gaugeBtn"}, {P::text, ", "},
    {P::label, "lengthBtn"},  {P::text, "\", "},     {P::label, "shotBtn"},  {P::text, " Shot Ammo"},
    {P::text, ", keywords("}, {P::includeWords, ""}, {P::text, "),"},        {P::text, " exclude("},
    {P::excludeWords, ""},    {P::text, ")"},
};

// The lists are pointers to members of referenceCatalog, so a row names where its data lives
// without holding any. Designated initialisers must follow the order in which formRow declares its
// fields, and a field left out keeps its default. Rimfire differs from rifle in its names and
// lists and in grainOffOnAny; shotgun sets no popular list, no grain list and no grain request,
// and has its own results screen. The clip names must equal the form names in the chooser's table,
// which creates forms by that name.
const formRow rows[] = {
    {.clip = "handgunSearchForm",
     .title = "Handgun Ammo",
     .gun = "handgun",
     .tiles = handgunTiles,
     .lists = {.popular = &RC::popHandgunAmmoCalibersArray,
               .labels = &RC::handgunAmmoCalibersArray,
               .records = &RC::handgunAmmoCalibersObject,
               .grains = &RC::handgunAmmoGrainArray},
     .keys = handgunKeys,
     .favType = "ammo",
     .favText = grainAmmoText,
     .resultsScreen = "genericSearchResults",
     .grains = grainRequest::perGun,
     .filters = true,
     .quickSearch = true},
    {.clip = "rifleSearchForm",
     .title = "Rifle Ammo",
     .gun = "rifle",
     .tiles = rifleTiles,
     .lists = {.popular = &RC::popRifleAmmoCalibersArray,
               .labels = &RC::rifleAmmoCalibersArray,
               .records = &RC::rifleAmmoCalibersObject,
               .grains = &RC::rifleAmmoGrainArray},
     .keys = rifleKeys,
     .favType = "ammo",
     .favText = grainAmmoText,
     .resultsScreen = "genericSearchResults",
     .grains = grainRequest::perGun,
     .filters = true,
     .quickSearch = true},
    {.clip = "rimfireSearchForm",
     .title = "Rimfire Ammo",
     .gun = "rimfire",
     .tiles = rifleTiles,
     .lists = {.popular = &RC::popRimfireAmmoCalibersArray,
               .labels = &RC::rimfireAmmoCalibersArray,
               .records = &RC::rimfireAmmoCalibersObject,
               .grains = &RC::rimfireAmmoGrainArray},
     .keys = rifleKeys,
     .favType = "ammo",
     .favText = grainAmmoText,
     .resultsScreen = "genericSearchResults",
     .grains = grainRequest::perGun,
     .grainOffOnAny = true,
     .filters = true,
     .quickSearch = true},
    {.clip = "shotgunSearchForm",
     .title = "Shotgun Shells",
     .gun = "shotgun",
     .tiles = shotgunTiles,
     .lists = {.labels = &RC::shotgunAmmoCalibersArray, .records = &RC::shotgunAmmoCalibersObject},
     .keys = shotgunKeys,
     .favType = "shotgun",
     .favText = shotAmmoText,
     .resultsScreen = "shotgunSearchResults",
     .filters = true,
     .quickSearch = true},
};

} // namespace

// The span views a static array, so references to its rows stay valid for the life of the program.
std::span<const formRow> ammoFormRows() {
    return rows;
}

} // namespace app
