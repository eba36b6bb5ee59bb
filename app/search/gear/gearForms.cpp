/*
 * Describes seven search forms (guns, magazines and five reloading kinds) as constant tables and
 * links each one to the shared form class. A row ties together the tiles to draw, the catalogue
 * lists behind them, the query keys to send and the pieces of the saved search's description. The
 * tables refer to each other by string: text pieces name tiles, and chooser kinds name the clips
 * of rows. A renamed tile or clip therefore has to change in each table that mentions it, since
 * the compiler can't catch a mismatch.
 */
#include "app/core/appContext.h"
#include "app/search/form/formChooser.h"
#include "app/search/form/searchForm.h"
#include "platform/display/Runtime.h"

namespace app {

namespace {

using K = keyValue;
using L = listKind;
using P = favPiece::kind;
using RC = referenceCatalog;

using namespace tileGrid;

// Shared by the gun, magazine and brass rows, so moving or renaming a tile here changes all three.
// What the tiles offer can still differ, because the lists come from each row: the gun row names
// its own brand lists, the other two leave those fields out.
constexpr tileRow caliberAndMaker[] = {
    {"caliberBtn", "caliberReturn", "Caliber", L::calibers, col1, row1, wide1, wideRow},
    {"brandBtn", "brandReturn", "Maker", L::brands, col2, row1, wide2, wideRow},
};
// For the powder, primer and misc rows. With no "caliberBtn" here, their query keys leave out
// caliber_id and their texts have no caliber piece; adding a caliber tile means extending those
// too.
constexpr tileRow makerOnly[] = {
    {"brandBtn", "brandReturn", "Maker", L::brands, centred, row1, wide1, wideRow},
};
// Two tiles on each of two rows. The grain tile depends on the caliber tile: the bullet row sets a
// grain request, so a newly chosen caliber brings in its own weights. The caliber tile uses a list
// kind of its own, not the one the gun forms share.
constexpr tileRow bulletTiles[] = {
    {"caliberBtn", "caliberReturn", "Caliber", L::bulletCalibers, col1, row1, wide1, wideRow},
    {"grainBtn", "grainReturn", "Grain", L::grains, col2, row1, wide2, wideRow},
    {"typeBtn", "typeReturn", "Bullet type", L::bulletTypes, col1, row2, wide3, wideRow},
    {"brandBtn", "brandReturn", "Maker", L::brands, col2, row2, wide4, wideRow},
};

// Each entry pairs a parameter name with the source of its value. The first one selects the kind
// of search, and is all that differs from the magazine keys.
constexpr queryKey gunKeys[] = {{"find_guns", K::one},
                                {"caliber_id", K::caliberId},
                                {"mfg_id", K::mfgId},
                                {"include_kw", K::includeKw},
                                {"exclude_kw", K::excludeKw}};
constexpr queryKey magKeys[] = {{"find_magazines", K::one},
                                {"caliber_id", K::caliberId},
                                {"mfg_id", K::mfgId},
                                {"include_kw", K::includeKw},
                                {"exclude_kw", K::excludeKw}};
// The five reloading forms share find_reloading, so reloading_type alone tells the server which
// kind is wanted. K::literal sends the entry's third field as it stands; the other sources need no
// third field.
constexpr queryKey brassKeys[] = {{"find_reloading", K::one},   {"reloading_type", K::literal, "brass"},
                                  {"caliber_id", K::caliberId}, {"mfg_id", K::mfgId},
                                  {"include_kw", K::includeKw}, {"exclude_kw", K::excludeKw}};
// The only keys with grains and type, matching the two tiles that only the bullet form has.
constexpr queryKey bulletKeys[] = {{"find_reloading", K::one},   {"reloading_type", K::literal, "bullets"},
                                   {"grains", K::grains},        {"caliber_id", K::caliberId},
                                   {"mfg_id", K::mfgId},         {"type", K::bulletType},
                                   {"include_kw", K::includeKw}, {"exclude_kw", K::excludeKw}};
constexpr queryKey powderKeys[] = {{"find_reloading", K::one},
                                   {"reloading_type", K::literal, "powder"},
                                   {"mfg_id", K::mfgId},
                                   {"include_kw", K::includeKw},
                                   {"exclude_kw", K::excludeKw}};
constexpr queryKey primerKeys[] = {{"find_reloading", K::one},
                                   {"reloading_type", K::literal, "primers"},
                                   {"mfg_id", K::mfgId},
                                   {"include_kw", K::includeKw},
                                   {"exclude_kw", K::excludeKw}};
// The literal "reloading_misc" is separate from the row's favType "misc" and the chooser's
// "misca"; changing one leaves the others as they are.
constexpr queryKey miscKeys[] = {{"find_reloading", K::one},
                                 {"reloading_type", K::literal, "reloading_misc"},
                                 {"mfg_id", K::mfgId},
                                 {"include_kw", K::includeKw},
                                 {"exclude_kw", K::excludeKw}};

// "<maker> <caliber> <word>, keywords(...), exclude(...)", and the shorter forms without a caliber.
#define PV_KEYWORDS                                                                                          \
    {P::text, ", keywords("}, {P::includeWords, ""}, {P::text, "),"}, {P::text, " exclude("},                \
        {P::excludeWords, ""}, {                                                                             \
        P::text, ")"                                                                                         \
    }
// PV_KEYWORDS is a macro because an array initializer can't splice in another array; it expands to
// the six closing pieces. With the labels Acme and 9mm, steel included and used excluded, the
// pieces join to "Acme 9mm Gun, keywords(steel), exclude(used)".
constexpr favPiece gunText[] = {
    {P::label, "brandBtn"}, {P::text, " "}, {P::label, "caliberBtn"}, {P::text, " Gun"}, PV_KEYWORDS};
constexpr favPiece magText[] = {
    {P::label, "brandBtn"}, {P::text, " "}, {P::label, "caliberBtn"}, {P::text, " Mag"}, PV_KEYWORDS};
constexpr favPiece brassText[] = {
    {P::label, "brandBtn"}, {P::text, " "}, {P::label, "caliberBtn"}, {P::text, " Brass"}, PV_KEYWORDS};
// The grain label sits between the caliber and the closing words: Acme, 9mm and 115 give "Acme
// 9mm, 115 Grain Bullet". The bullet type goes into the query but not into this text.
constexpr favPiece bulletText[] = {{P::label, "brandBtn"},
                                   {P::text, " "},
                                   {P::label, "caliberBtn"},
                                   {P::text, ", "},
                                   {P::label, "grainBtn"},
                                   {P::text, " Grain Bullet"},
                                   PV_KEYWORDS};
constexpr favPiece powderText[] = {{P::label, "brandBtn"}, {P::text, " Powder"}, PV_KEYWORDS};
constexpr favPiece primerText[] = {{P::label, "brandBtn"}, {P::text, " Primers"}, PV_KEYWORDS};
constexpr favPiece miscText[] = {{P::label, "brandBtn"}, {P::text, " Misc Reloading"}, PV_KEYWORDS};
#undef PV_KEYWORDS

// Used by the magazine and brass rows. It names catalogue members, not their contents, so it can
// be built before any catalogue data has loaded. Designated fields must keep the order in which
// gunLists declares them.
constexpr gunLists allCalibers = {
    .popular = &RC::popCalibersArray, .labels = &RC::calibersArray, .records = &RC::calibersObject};

// The gun and magazine forms are product-line screens of their own: their layers stay on them,
// and their dialogs go on the home screen at the form's height.
const formRow rows[] = {
    {.clip = "gunsSearchForm",
     .title = "Guns",
     .tiles = caliberAndMaker,
     .lists = {.popular = &RC::popCalibersArray,
               .labels = &RC::calibersArray,
               .records = &RC::calibersObject,
               .brandNames = &RC::gunBrandsArray,
               .brandRecords = &RC::gunBrandsObject},
     .keys = gunKeys,
     .favType = "gun",
     .favText = gunText,
     .resultsScreen = "gunSearchResults",
     .caliberIdIsNumber = true,
     .lookups = tickLookups::onChange,
     .layersOnForm = true,
     .dialogY = 216},
    {.clip = "magsSearchForm",
     .title = "Magazines",
     .tiles = caliberAndMaker,
     .lists = allCalibers,
     .keys = magKeys,
     .favType = "mags",
     .favText = magText,
     .resultsScreen = "magSearchResults",
     .caliberIdIsNumber = true,
     .layersOnForm = true,
     .dialogY = 216},
    {.clip = "brassSearchForm",
     .title = "Brass",
     .tiles = caliberAndMaker,
     .lists = allCalibers,
     .keys = brassKeys,
     .favType = "brass",
     .favText = brassText,
     .resultsScreen = "brassSearchResults",
     .caliberIdIsNumber = true},
    {.clip = "bulletSearchForm",
     .title = "Bullets",
     .tiles = bulletTiles,
     .lists = {.records = &RC::bulletCalibersObject, .grains = &RC::bulletGrainsArray},
     .keys = bulletKeys,
     .favType = "bullet",
     .favText = bulletText,
     .resultsScreen = "bulletsSearchResults",
     .grains = grainRequest::bullet,
     .match = caliberMatch::labelOrAlias,
     .caliberIdIsNumber = true,
     .grainAsLabel = true},
    {.clip = "powdersSearchForm",
     .title = "Powder",
     .tiles = makerOnly,
     .keys = powderKeys,
     .favType = "powder",
     .favText = powderText,
     .resultsScreen = "powderSearchResults"},
    {.clip = "primersSearchForm",
     .title = "Primers",
     .tiles = makerOnly,
     .keys = primerKeys,
     .favType = "primer",
     .favText = primerText,
     .resultsScreen = "primerSearchResults"},
    {.clip = "miscSearchForm",
     .title = "Reloading Supplies",
     .tiles = makerOnly,
     .keys = miscKeys,
     .favType = "misc",
     .favText = miscText,
     .resultsScreen = "miscSearchResults",
     .lookups = tickLookups::brandEveryTick},
};

// Portrait: one column at the left; landscape: brass, other and powder, then bullets and primers.
constexpr chooserKind reloadKinds[] = {
    {"bullets", "bulletSearchForm", "/AppReloadBulletsSearch", 20, 110, 20, 226},
    {"brass", "brassSearchForm", "/AppReloadBrassSearch", 20, 214, 20, 114},
    {"primers", "primersSearchForm", "/AppReloadPrimersSearch", 20, 318, 331, 226},
    {"powder", "powdersSearchForm", "/AppReloadPowderSearch", 20, 422, 642, 114},
    {"misca", "miscSearchForm", "/AppReloadMiscSearch", 20, 526, 331, 114},
};
// The second string of each kind above equals the .clip of a row. Portrait places step down by 104
// (110, 214, 318 and so on); landscape is a grid of three columns 311 apart and two rows 112
// apart, where 642, 226 is still free.
constexpr chooserRow reloadChooser = {"reloadType", "reloadTitle", reloadKinds, false};

} // namespace

// Links the reloading chooser and the gun, magazine and reloading forms to their drawn clips.
void registerGearClasses(pv::Runtime& rt, appContext& ctx) {
    registerChooser(rt, ctx, reloadChooser);
    // Bound by reference on purpose: a searchForm keeps a reference to its row, and forms are
    // built after this loop has ended. A copy made per pass would be gone by then, while the
    // static array lasts as long as the program.
    for (const formRow& row : rows)
        registerForm(rt, ctx, row);
}

} // namespace app
