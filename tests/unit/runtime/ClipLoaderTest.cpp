/*
 * Checks how clips described in JSON become live display objects. A test adds art to the library
 * inside World, may link a class or register a variant under a name, then has the runtime build by
 * that name and inspects the tree or sends it pointer input. checkClips looks at the same library
 * and registrations and is expected to list the references that lead nowhere. The closing tests
 * cover builds after the art or theme has changed, and the loading of a whole folder of clip
 * files.
 */
#include "FakeBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using pv::Button;
using pv::Clip;
using pv::DisplayObject;
using pv::Handle;
using pv::Owned;
using pv::TextField;
using pv::testing::World;

// The outer clip and the button inside it share the name caliberBtn, so lookups have to tell them
// apart by path. The label ignores the mouse so that a tap on it reaches the button beneath.
// searchBtn takes its looks from the wideButton art, which therefore has to be in the library too.
const char* caliberScreenArt = R"({
  "name": "caliberScreen", "frames": 1,
  "children": [
    { "kind": "shape", "name": "bg",
      "items": [ { "type": "rect", "rect": [0, 0, 640, 960], "fill": "#F4F5F7" } ] },
    { "kind": "clip", "name": "caliberBtn", "x": 40, "y": 200, "children": [
        { "kind": "button", "name": "caliberBtn", "looks": {
            "up": [ { "kind": "shape", "items": [ { "type": "roundRect", "rect": [0, 0, 560, 88], "radius": 12,
                                                     "fill": "#FFFFFF" } ] } ] } },
        { "kind": "text", "name": "label", "x": 20, "y": 24, "width": 400, "height": 40, "text": "Caliber",
          "mouseEnabled": false } ] },
    { "kind": "button", "name": "searchBtn", "x": 40, "y": 400, "art": "wideButton" }
  ] })";

// Art with "looks" at its top level in place of "children" builds a button, not a clip.
const char* wideButtonArt = R"({
  "name": "wideButton",
  "looks": {
    "up":   [ { "kind": "shape", "items": [ { "type": "rect", "rect": [0, 0, 560, 88], "fill": "#2266AA" } ] } ],
    "down": [ { "kind": "shape", "items": [ { "type": "rect", "rect": [0, 0, 560, 88], "fill": "#113355" } ] } ]
  } })";

/// The app's pattern: a class linked to a drawn clip wires its children in its constructor.
class CaliberScreen : public Clip {
public:
    // The base constructor gets the clip's name and makes the drawn children, so they can already
    // be looked up in this body.
    explicit CaliberScreen(pv::Runtime& rt)
        : Clip(rt, "caliberScreen") {
        button = findAs<Button>("caliberBtn.caliberBtn");
        auto* label = findAs<TextField>("caliberBtn.label");
        // The marker text tells a label that was not found from one that is empty.
        labelText = label ? label->text() : "<missing>";
        childrenInBody = numChildren();
        // The callback captures this; its handle is a member, so it lives no longer than the
        // screen.
        if (button)
            m_tap = button->addEventListener(pv::EventType::Click, [this](pv::Event&) { ++taps; });
    }
    // Points to a child of this screen, or is null when the art has no button at that path.
    Button* button = nullptr;
    std::string labelText;
    // Taken during construction, so a test can tell that the children were there then and not
    // added afterwards.
    int childrenInBody = 0;
    int taps = 0;

private:
    Handle m_tap;
};

class ClipLoader : public ::testing::Test {
protected:
    // ASSERT macros cannot be used in a constructor, so a test whose art fails to load reports
    // that and still runs.
    ClipLoader() {
        EXPECT_TRUE(w.lib.addClip(caliberScreenArt));
        EXPECT_TRUE(w.lib.addClip(wideButtonArt));
    }
    // The fixture is built anew for each test, so each starts with its own World holding just the
    // two clips above.
    World w;
};

TEST_F(ClipLoader, DerivedClassFindsItsDrawnChildrenInItsConstructor) {
    w.rt.registerClass<CaliberScreen>("caliberScreen");
    auto screen = w.rt.createAs<CaliberScreen>("caliberScreen");
    ASSERT_TRUE(screen);
    // Counts direct children only: bg, the outer caliberBtn and searchBtn. The inner button and
    // the label belong to the outer clip.
    EXPECT_EQ(screen->childrenInBody, 3);
    ASSERT_NE(screen->button, nullptr);
    EXPECT_EQ(screen->button->name(), "caliberBtn");
    EXPECT_EQ(screen->labelText, "Caliber");

    // The wiring done in the constructor works: a tap on the label goes to the button under it.
    CaliberScreen* shown = w.rt.stage().addChild(std::move(screen));
    // The outer clip sits at (40, 200), so this point is (60, 40) inside it. That lies within the
    // label, x 20 to 420 and y 24 to 64, and within the button, 560 by 88.
    w.rt.pointerDown(100, 240);
    w.rt.pointerUp(100, 240);
    EXPECT_EQ(shown->taps, 1);
}

TEST_F(ClipLoader, InstancesInArtAreMadeThroughTheLinkedClass) {
    w.rt.registerClass<CaliberScreen>("caliberScreen");
    w.lib.addClip(
        R"({ "name": "home", "children": [ { "kind": "clip", "name": "panel", "art": "caliberScreen",
                                                       "x": 5 } ] })");
    auto home = w.rt.createAs<Clip>("home");
    ASSERT_TRUE(home);
    // The cast succeeds only if the linked class made the panel; a plain Clip with the same
    // children would give null.
    auto* panel = dynamic_cast<CaliberScreen*>(home->getChildByName("panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->labelText, "Caliber");
    // The position comes from the placement in home, not from the panel's own art.
    EXPECT_DOUBLE_EQ(panel->x(), 5);
}

TEST_F(ClipLoader, NamedLookup) {
    auto screen = w.rt.createAs<Clip>("caliberScreen");
    ASSERT_TRUE(screen);
    DisplayObject* outer = screen->getChildByName("caliberBtn");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->kind(), DisplayObject::Kind::Clip);

    struct Case {
        const char* path;
        DisplayObject* expected;
    };
    auto* outerClip = dynamic_cast<pv::Container*>(outer);
    ASSERT_NE(outerClip, nullptr);
    // The expected pointers are found one level at a time with getChildByName, so find is checked
    // against a separate route. A path that breaks at any step, or is empty, gives null.
    const std::vector<Case> cases = {
        {"caliberBtn", outer},
        {"caliberBtn.caliberBtn", outerClip->getChildByName("caliberBtn")},
        {"caliberBtn.label", outerClip->getChildByName("label")},
        {"searchBtn", screen->getChildByName("searchBtn")},
        {"caliberBtn.nothing", nullptr},
        {"nothing.caliberBtn", nullptr},
        {"caliberBtn.label.deeper", nullptr}, // a text holds no children
        {"bg.caliberBtn", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(screen->find(c.path), c.expected);
    }
    // With the same name on two levels, the path must go on to the inner button and not stop at
    // the clip around it.
    EXPECT_NE(screen->find("caliberBtn.caliberBtn"), outer);
    EXPECT_NE(screen->findAs<Button>("caliberBtn.caliberBtn"), nullptr);
    // The label exists, but findAs gives null for an object of another type.
    EXPECT_EQ(screen->findAs<Button>("caliberBtn.label"), nullptr);
    EXPECT_EQ(screen->getChildByName("label"), nullptr); // only direct children
}

TEST_F(ClipLoader, ButtonArtMakesAButtonThatTakesTaps) {
    auto button = w.rt.createAs<Button>("wideButton");
    ASSERT_TRUE(button);
    button->setPosition(40, 400);
    Button* shown = w.rt.stage().addChild(std::move(button));
    int clicks = 0;
    Handle h = shown->addEventListener(pv::EventType::Click, [&](pv::Event&) { ++clicks; });
    // With the button at (40, 400) this is (260, 40) inside its 560 by 88 face. Pressing changes
    // the look; the click is counted once the pointer is released.
    w.rt.pointerDown(300, 440);
    EXPECT_EQ(shown->currentLook(), Button::Look::Down);
    w.rt.pointerUp(300, 440);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ClipLoader, UnknownNameGivesAnEmptyClipWithoutCrashing) {
    // An unknown name still yields a usable object: a clip with the requested name, one frame and
    // no children.
    auto missing = w.rt.create("noSuchClip");
    ASSERT_TRUE(missing);
    auto* clip = dynamic_cast<Clip*>(missing.get());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "noSuchClip");
    EXPECT_EQ(clip->numChildren(), 0);
    EXPECT_EQ(clip->totalFrames(), 1);
    EXPECT_EQ(clip->find("anything.at.all"), nullptr);

    // create returns the base type, so ownership is released and wrapped again as a Clip. The
    // static_cast holds because the dynamic_cast above already found a Clip in the same object.
    Clip* shown = w.rt.stage().addChild(Owned<Clip>(static_cast<Clip*>(missing.release())));
    // Input and passing time must leave an empty clip on the stage undisturbed.
    w.rt.pointerDown(10, 10);
    w.rt.pointerUp(10, 10);
    w.rt.advance(1000);
    EXPECT_TRUE(shown->onStage());

    EXPECT_TRUE(w.rt.createAs<Clip>("alsoMissing"));
    // An art that names a missing clip still builds, with an empty clip in its place.
    w.lib.addClip(
        R"({ "name": "hollow", "children": [ { "kind": "clip", "name": "logo", "art": "ghost" } ] })");
    auto hollow = w.rt.createAs<Clip>("hollow");
    ASSERT_TRUE(hollow);
    ASSERT_NE(hollow->getChildByName("logo"), nullptr);
}

// True when one single line holds all the words; words spread over two lines do not count. This
// ties a clip's name to the missing art reported for it. With no words, any line at all is a
// match.
bool mentions(const std::vector<std::string>& problems, std::initializer_list<const char*> words) {
    return std::any_of(problems.begin(), problems.end(), [&](const std::string& line) {
        return std::all_of(words.begin(), words.end(),
                           [&](const char* word) { return line.find(word) != std::string::npos; });
    });
}

TEST_F(ClipLoader, CheckClipsIsCleanForAConsistentLibrary) {
    w.rt.registerClass<CaliberScreen>("caliberScreen");
    // wideButton has art but no class linked to it, and that is not a problem: only the reverse, a
    // class without art, is reported.
    EXPECT_EQ(w.rt.checkClips(), std::vector<std::string>{});
}

TEST_F(ClipLoader, CheckClipsReportsClassesWithoutArtAndArtNamingMissingClips) {
    w.rt.registerClass<CaliberScreen>("caliberScreen");
    // No art is ever added under this name, so the class has nothing drawn to go with it.
    w.rt.registerClass("favoritesPanel", [](pv::Runtime& rt) { return Owned<DisplayObject>(new Clip(rt)); });
    // One missing name sits on a direct child, the other inside a button's "up" look, so the check
    // has to go into looks as well as children.
    w.lib.addClip(R"({ "name": "resultsScreen", "children": [
        { "kind": "clip", "name": "spinner", "art": "loadingSpinner" },
        { "kind": "button", "name": "backBtn", "looks": { "up": [ { "kind": "clip", "art": "backArrow" } ] } }
      ] })");

    const std::vector<std::string> problems = w.rt.checkClips();
    // One class without art and two missing art names make three.
    EXPECT_EQ(problems.size(), 3u);
    EXPECT_TRUE(mentions(problems, {"favoritesPanel"}));
    EXPECT_TRUE(mentions(problems, {"resultsScreen", "loadingSpinner"}));
    EXPECT_TRUE(mentions(problems, {"resultsScreen", "backArrow"}));
    EXPECT_FALSE(mentions(problems, {"caliberScreen"}));
}

TEST_F(ClipLoader, CheckClipsReportsArtThatCannotBeRead) {
    // The first text is not valid JSON; the second is, but has no name to be stored under. addClip
    // refuses both, and checkClips still reports them later.
    EXPECT_FALSE(w.lib.addClip("{ not json"));
    EXPECT_FALSE(w.lib.addClip(R"({ "frames": 2 })"));
    EXPECT_EQ(w.rt.checkClips().size(), 2u);
}

// One drawn clip serving a family: each variant fills the clip's "{{key}}" texts and keeps the
// children marked for a key only when that key has a value.
const char* familyArt = R"({
  "name": "offerScreen", "frames": 1,
  "children": [
    { "kind": "clip", "name": "topBar", "onlyIf": "title", "children": [
        { "kind": "text", "name": "title", "width": 300, "height": 40, "text": "{{title}} offers" } ] },
    { "kind": "clip", "name": "pane", "art": "{{pane}}" },
    { "kind": "text", "name": "hint", "width": 300, "height": 40, "text": "{{unknown}} stays" }
  ] })";

TEST_F(ClipLoader, VariantsFillTheirWordsAndDropChildrenWithoutTheirKey) {
    ASSERT_TRUE(w.lib.addClip(familyArt));
    w.rt.registerVariant("brassScreen", "offerScreen", {{"title", "Brass"}, {"pane", "wideButton"}});
    // title is given but empty, which counts as having no value, so topBar with its "onlyIf" is
    // left out.
    w.rt.registerVariant("gunScreen", "offerScreen", {{"title", ""}, {"pane", "caliberScreen"}});
    // The class is linked after the variant that uses it. That order works because the pane is not
    // made until gunScreen is built.
    w.rt.registerClass<CaliberScreen>("caliberScreen");

    auto brass = w.rt.createAs<Clip>("brassScreen");
    ASSERT_NE(brass, nullptr);
    EXPECT_EQ(brass->name(), "brassScreen");
    ASSERT_NE(brass->findAs<TextField>("topBar.title"), nullptr);
    EXPECT_EQ(brass->findAs<TextField>("topBar.title")->text(), "Brass offers");
    EXPECT_NE(dynamic_cast<Button*>(brass->find("pane")), nullptr) << "the art named by the key is made";
    // The variant gives no value for this key, so the text keeps its braces instead of turning
    // blank.
    EXPECT_EQ(brass->findAs<TextField>("hint")->text(), "{{unknown}} stays");

    auto gun = w.rt.createAs<Clip>("gunScreen");
    EXPECT_EQ(gun->find("topBar"), nullptr) << "an empty key drops the child marked for it";
    EXPECT_NE(dynamic_cast<CaliberScreen*>(gun->find("pane")), nullptr);
    // hasArt on the runtime knows variants as well as clips, while the library's has knows only
    // the clips added to it.
    EXPECT_TRUE(w.rt.hasArt("gunScreen"));
    EXPECT_FALSE(w.lib.has("gunScreen")) << "the library itself is left as loaded";
    EXPECT_EQ(w.rt.checkClips(), std::vector<std::string>{});
}

TEST_F(ClipLoader, CheckClipsReportsVariantsOfMissingClipsOrNamingMissingArt) {
    ASSERT_TRUE(w.lib.addClip(familyArt));
    w.rt.registerVariant("ghostScreen", "noSuchClip", {});
    // title has a value here, so the missing pane art is the only thing wrong with this variant.
    w.rt.registerVariant("badPane", "offerScreen", {{"title", "X"}, {"pane", "noSuchPane"}});
    // Linking a class to the variant's name must not hide that the clip it is based on is missing.
    w.rt.registerClass("ghostScreen",
                       [](pv::Runtime& rt) { return Owned<DisplayObject>(new Clip(rt, "ghostScreen")); });
    const std::vector<std::string> problems = w.rt.checkClips();
    EXPECT_TRUE(mentions(problems, {"ghostScreen", "noSuchClip"}));
    EXPECT_TRUE(mentions(problems, {"badPane", "noSuchPane"}));
    EXPECT_FALSE(mentions(problems, {"{{pane}}"})) << "the family's own clip is checked through its variants";
}

// A clip's definition is read once and kept in the form that builds. What a build makes must
// still follow the art and the theme as they are now: a clip added again under its name, a theme
// merged later, a variant registered again.
const char* tagArt(const char* colour, const char* text) {
    // Static so that the returned pointer outlives the call. Each call overwrites the same string,
    // so a result has to be used before the next call.
    static std::string art;
    art = std::string(R"({ "name": "tag", "children": [
        { "kind": "shape", "name": "face", "items": [ { "type": "rect", "rect": [0, 0, 80, 30], "fill": ")") +
          colour + R"(" } ] },
        { "kind": "text", "name": "label", "width": 80, "height": 30, "style": "tagText", "text": ")" + text + R"(" } ] })";
    return art.c_str();
}

// Gives 0 when there is no face, when it is not a shape or when it has no items. Black would look
// the same, so the tests use other colours.
uint32_t faceColour(const Clip& tag) {
    const auto* face = dynamic_cast<const pv::Shape*>(tag.find("face"));
    return face && !face->items().empty() ? face->items()[0].fill.color.rgb : 0;
}

TEST_F(ClipLoader, BuildsFollowTheArtAndThemeAsTheyAreNow) {
    // The tag art names "accent" and "tagText" instead of fixed values, so both have to be
    // resolved through this theme.
    ASSERT_TRUE(w.lib.setTheme(R"({ "colors": { "accent": "#112233" }, "text": { "tagText": { "size": 20 } } })"));
    ASSERT_TRUE(w.lib.addClip(tagArt("accent", "Brass")));
    auto first = w.rt.createAs<Clip>("tag");
    EXPECT_EQ(faceColour(*first), 0x112233u);
    EXPECT_EQ(first->findAs<TextField>("label")->text(), "Brass");
    EXPECT_EQ(first->findAs<TextField>("label")->style().size, 20);
    auto again = w.rt.createAs<Clip>("tag");
    EXPECT_EQ(faceColour(*again), 0x112233u) << "a second build from the kept form is the same";
    EXPECT_EQ(again->findAs<TextField>("label")->text(), "Brass");

    ASSERT_TRUE(w.lib.addClip(tagArt("accent", "Steel")));
    EXPECT_EQ(w.rt.createAs<Clip>("tag")->findAs<TextField>("label")->text(), "Steel")
        << "the clip added again under its name";

    // The art is untouched here, so a changed colour and size can come only from the merged theme.
    ASSERT_TRUE(w.lib.mergeTheme(R"({ "colors": { "accent": "#445566" }, "text": { "tagText": { "size": 24 } } })"));
    auto themed = w.rt.createAs<Clip>("tag");
    EXPECT_EQ(faceColour(*themed), 0x445566u) << "a theme merged after the first build";
    EXPECT_EQ(themed->findAs<TextField>("label")->style().size, 24);

    // With no words to fill, this variant is the tag clip under a second name, which leaves the
    // colour to depend on the theme alone.
    w.rt.registerVariant("tagVariant", "tag", {});
    EXPECT_EQ(faceColour(*w.rt.createAs<Clip>("tagVariant")), 0x445566u);
    ASSERT_TRUE(w.lib.mergeTheme(R"({ "colors": { "accent": "#778899" } })"));
    EXPECT_EQ(faceColour(*w.rt.createAs<Clip>("tagVariant")), 0x778899u) << "a variant built before the theme changed";
    // A literal colour does not go through the theme, so seeing it below proves that the variant
    // was built from the new art.
    ASSERT_TRUE(w.lib.addClip(tagArt("#ABCDEF", "Nickel")));
    w.rt.registerVariant("tagVariant", "tag", {});
    auto renewed = w.rt.createAs<Clip>("tagVariant");
    EXPECT_EQ(faceColour(*renewed), 0xABCDEFu) << "a variant registered again";
    EXPECT_EQ(renewed->findAs<TextField>("label")->text(), "Nickel");
}

// A folder of clip files reads as one reader in file order would: later files win, themes merge
// in order, and each unreadable file is reported with its path, in order, however the parsing is
// shared out.
TEST(ClipFolder, ReadsAsOneReaderInFileOrderWould) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder; the
    // remove_all below clears what an earlier run with the same id may have left.
    const fs::path folder = fs::temp_directory_path() / ("pv-clips-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "more");
    // The temporary stream is closed at the end of the statement, so each file is complete before
    // the folder is read.
    auto write = [&](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
    // Forty files share thirty names: i % 30 gives c30.json to c39.json the names clip0 to clip9 a
    // second time.
    for (int i = 0; i < 40; ++i) {
        char name[16];
        // Two digits keep the sorted order of the file names the same as the order of the numbers.
        std::snprintf(name, sizeof name, "c%02d.json", i);
        write(folder / name, R"({ "name": "clip)" + std::to_string(i % 30) + R"(", "children": [ { "kind": "text",
            "name": "t", "text": "from )" + std::to_string(i) + R"(" } ] })");
    }
    // Sorts between c05.json and c06.json, so an unreadable file stands amid good ones. c33x.json
    // is valid JSON without a name, and its error has to come second.
    write(folder / "c05x.json", "{ cut short");
    write(folder / "c33x.json", R"({ "frames": 2 })");
    // ink is set in three files to show which merge comes last; paper and the font are set only
    // here.
    write(folder / "theme.json", R"({ "font": "Base Sans", "colors": { "ink": "#111111", "paper": "#FFFFFF" } })");
    write(folder / "theme-results.json", R"({ "colors": { "ink": "#222222" } })");
    write(folder / "more" / "theme-search.json", R"({ "colors": { "ink": "#333333" } })");

    const pv::AssetLibrary lib = pv::AssetLibrary::loadFolder(folder.string());
    EXPECT_EQ(lib.clipNames().size(), 30u);
    for (int i = 0; i < 30; ++i) {
        const auto* def = lib.clip("clip" + std::to_string(i));
        ASSERT_NE(def, nullptr) << i;
        // The last file that defines the clip: clip3 is in c03.json and c33.json, so its text is
        // "from 33". clip12 would need a c42.json, which is not written, so it stays "from 12".
        const int last = i + 30 < 40 ? i + 30 : i;
        EXPECT_EQ((*def)["children"][0]["text"], "from " + std::to_string(last)) << "the later file wins";
    }
    ASSERT_EQ(lib.errors().size(), 2u);
    EXPECT_NE(lib.errors()[0].find("c05x.json"), std::string::npos) << lib.errors()[0];
    EXPECT_NE(lib.errors()[1].find("c33x.json"), std::string::npos) << lib.errors()[1];
    // "more/theme-search.json" sorts before "theme-results.json", which sorts before "theme.json".
    EXPECT_EQ(lib.color(nlohmann::ordered_json("ink")).rgb, 0x111111u);
    EXPECT_EQ(lib.color(nlohmann::ordered_json("paper")).rgb, 0xFFFFFFu);
    EXPECT_EQ(lib.font(), "Base Sans");
    fs::remove_all(folder);
}

} // namespace
