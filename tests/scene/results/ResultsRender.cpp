// Renders the results screens, the feature tour and the save dialog to PNG files on the Qt backend,
// with fixture offers, so that they can be looked at:
//
//     results-render OUT_FOLDER
//
// Writes one PNG per screen class in portrait (1080x1920), a few in landscape (1920x1080) and on
// a tablet-sized device, the tour's slides and the save dialog with an error clip.

#include "QtWorld.h"
#include "ResultsFixture.h"

#include "app/results/newFeaturesDemo.h"
#include "app/save/addFavBtn.h"
#include "app/save/saveFavorite.h"
#include "platform/display/TextField.h"
#include "platform/qt/display/RuntimeFolder.h"
#include "platform/qt/display/StageScreenshot.h"

#include <QGuiApplication>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using scene::QtWorld;

// Offers that look like the service's: mixed brands, codes and prices.
std::string fixtureReply(const std::string& screen, int n) {
    // The lists have different lengths and are indexed by i modulo their own size, so neighbouring
    // offers differ in several fields at once. For i = 7: brand 7 % 6 = 1 (Arrowfield), site 7 % 5
    // = 2 (Summit Sporting), shipping 7 % 8 = 7 (empty), casing 7 % 6 = 1 (steel) and condition 7
    // % 4 = 3 (new). The empty entries put offers without a shipping or casing value on the
    // screens as well.
    static const std::array<const char*, 6> brands = {"Bexley", "Arrowfield", "Corvane",
                                                      "Tellin", "Northmark",  "Harlow"};
    static const std::array<const char*, 5> sites = {"Northgate Outfitters", "Ridgeline Ammo",
                                                     "Summit Sporting", "Harbor Range Supply",
                                                     "Eastfork Armory"};
    static const std::array<const char*, 8> shipping = {"average", "free",   "low",  "conditionally free",
                                                        "highest", "lowest", "high", ""};
    static const std::array<const char*, 6> casing = {"brass", "steel", "aluminum", "plastic", "brass", ""};
    static const std::array<const char*, 4> condition = {"new", "remanufactured", "factory_seconds", "new"};
    std::string title;
    // The names are compared exactly. The generic and ammunition screens, and the empty string
    // that some callers pass, fall through to the 9mm title at the end.
    if (screen == "shotgunSearchResults")
        title = "12 Gauge 2-3/4\" #8 Shot Target Load, 25 Shells";
    else if (screen == "gunSearchResults")
        title = "Corvane Model 17 Semi-Auto Pistol, 9mm, 4.5\" Barrel";
    else if (screen == "magSearchResults")
        title = "Factory 17-Round 9mm Magazine, Black Oxide";
    else if (screen == "bulletsSearchResults")
        title = ".355 Diameter 124gr Jacketed Hollow Point Bullets";
    else if (screen == "brassSearchResults")
        title = "Once-Fired .223 Remington Brass, Cleaned";
    else if (screen == "powderSearchResults")
        title = "Fine-Grain Ball Rifle Powder, 1 lb";
    else if (screen == "primerSearchResults")
        title = "Small Pistol Primers, Standard, Box of 1000";
    else if (screen == "miscSearchResults")
        title = "Case Trimmer with Pilot Set and Cutter";
    else
        title = "9mm Luger 115gr FMJ Range Ammunition, 50 Rounds";
    return resultsTest::offersText(n, [&](int i, pv::json::Value& o) {
        o["descr"] = std::string(brands[size_t(i) % brands.size()]) + " " + title;
        o["mfg_name"] = brands[size_t(i) % brands.size()];
        o["retailer_name"] = sites[size_t(i) % sites.size()];
        o["shipping"] = shipping[size_t(i) % shipping.size()];
        o["casing"] = casing[size_t(i) % casing.size()];
        o["ammo_condition"] = condition[size_t(i) % condition.size()];
        // Every third offer has a purchase limit of 4 and every fifth has zero grains, so rows
        // with and without these values appear in the same picture.
        o["purchaselimit"] = i % 3 == 0 ? "4" : "0";
        o["grains"] = i % 5 == 0 ? "0" : "115";
        o["price"] = std::to_string(18 + i) + ".99";
        // Plain string joining, which needs 30 + i to stay at two digits: i = 5 gives "0.35". The
        // next field uses i % 9 for the same reason: i = 8 gives "0.09" and i = 9 starts again at
        // "0.01".
        o["cpr"] = "0." + std::to_string(30 + i);
        o["cp"] = "0.0" + std::to_string(1 + i % 9);
        // Must come after the general price above, which it overwrites: i = 3 gives "419.00" here
        // instead of "21.99".
        if (screen == "gunSearchResults" || screen == "magSearchResults")
            o["price"] = std::to_string(389 + 10 * i) + ".00";
    });
}

// Every picture first moves the world's clock on by 120 ms, so consecutive shots also add up in
// the timers of the screen. The result is both printed and returned; callers fold it into one
// flag.
bool shot(QtWorld& w, const std::filesystem::path& out, const std::string& file, int width, int height) {
    w.advance(120);
    const std::string path = (out / file).string();
    bool ok = pv::qt::renderStageToPng(*w.rt, width, height, path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

} // namespace

// Exit codes: 2 for a wrong argument count, 1 when a picture failed or an expected tour or dialog
// did not appear, 0 otherwise. Each block below makes its own world, so the blocks do not share
// screens.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: results-render OUT_FOLDER\n");
        return 2;
    }
    // Qt chooses its platform plugin while QGuiApplication is constructed, so this has to be set
    // before that. A value already given in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication qapp(argc, argv);
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    // The overload with an error code does not throw, and an existing folder is no error.
    std::filesystem::create_directories(out, ec);
    // Collected with &=, which always evaluates its right side, so one failed picture does not
    // keep the later ones from being written.
    bool ok = true;

    // Each name serves three times: as the class to open, as the key for the offer title and as
    // the name of the PNG.
    const std::array<const char*, 10> screens = {
        "genericSearchResults", "ammoSearchResults",  "shotgunSearchResults", "gunSearchResults",
        "magSearchResults",     "brassSearchResults", "bulletsSearchResults", "powderSearchResults",
        "primerSearchResults",  "miscSearchResults"};

    // Every screen class in portrait, the tour already seen.
    {
        QtWorld w(1080, 1920);
        // Has to be stored before the first open, or the tour would lie over the results.
        w.stores.open("appData").set("FeaturesDemo", "done");
        for (const char* screen : screens) {
            w.opener->open(w.home(), screen, resultsTest::reply(fixtureReply(screen, 24)), {});
            ok &= shot(w, out, std::string(screen) + ".png", 1080, 1920);
            w.opener->close();
        }
        // The end of the first page, with the show-more button.
        auto* s =
            w.opener->open(w.home(), "genericSearchResults", resultsTest::reply(fixtureReply("", 24)), {});
        // Moves the pane directly, without a drag: 200 + 20 * 310 = 6400 is the depth just below
        // twenty rows of 310, and -6400 + 620 = -5780 brings that depth to 620 in the pane's
        // parent.
        s->resultsPane->setY(-(200 + 20 * 310) + 620);
        ok &= shot(w, out, "genericSearchResults-showMore.png", 1080, 1920);
        // The quick-search look: modify in place of save.
        w.opener->close();
        w.opener->open(w.home(), "shotgunSearchResults",
                       resultsTest::reply(fixtureReply("shotgunSearchResults", 5)),
                       {.hideFavBtn = true, .showModify = true});
        ok &= shot(w, out, "shotgunSearchResults-quick.png", 1080, 1920);
        w.opener->close();
    }

    // The first ammunition results of an installation: the tour, slide by slide.
    {
        QtWorld w(1080, 1920);
        // FeaturesDemo stays unset in this world, which is what lets the tour appear.
        w.stores.open("appData").set("launchCount", 9);
        auto* s =
            w.opener->open(w.home(), "genericSearchResults", resultsTest::reply(fixtureReply("", 8)), {});
        app::newFeaturesDemo* tour = s->resultsPane->newDemo.get();
        // A missing tour fails the run but only skips its own pictures.
        ok &= tour != nullptr;
        if (tour) {
            ok &= shot(w, out, "tour-slide1.png", 1080, 1920);
            w.advance(6000); // the aluminum sample
            ok &= shot(w, out, "tour-slide1-aluminum.png", 1080, 1920);
            // The button on slide n leads to slide n + 1, so n = 1 to 4 writes slides 2 to 5. The
            // fifth slide is the last and is not clicked.
            for (int n = 1; n <= 4; ++n) {
                tour->slide(n)->find("nextBtn" + std::to_string(n))->click();
                ok &= shot(w, out, "tour-slide" + std::to_string(n + 1) + ".png", 1080, 1920);
            }
        }
    }

    // The save dialog over results, with the name taken and with the search already saved.
    for (int landscape = 0; landscape < 2; ++landscape) {
        // In portrait 1080x1920 pixels show a stage of 640x960, in landscape 1920x1280 show
        // 960x640.
        const int width = landscape ? 1920 : 1080, height = landscape ? 1280 : 1920;
        QtWorld w(width, height);
        w.stores.open("appData").set("FeaturesDemo", "done");
        // These are static and outlive a world, so each pass writes both instead of relying on
        // what the pass before left.
        app::startScreen::sWidth = landscape ? 960 : 640;
        app::startScreen::sHeight = landscape ? 640 : 960;
        // Over a form's host, as the handgun form puts them: the host at 216, the results at -216.
        auto host = pv::Owned<pv::Clip>(new pv::Clip(*w.rt));
        host->setY(216);
        // The home screen takes ownership of the host; the plain pointer it returns is only
        // borrowed for the opens below. 216 and -216 cancel out, so the results start at the home
        // screen's own top.
        pv::Clip* formHost = w.home().addChild(std::move(host));
        auto* s = w.opener->open(*formHost, "genericSearchResults", resultsTest::reply(fixtureReply("", 6)),
                                 {.y = -216, .scaleForLandscape = true});
        // The search's address, type and text are static and must be in place before the click
        // below, which brings up the dialog.
        app::saveFavorite::favURL =
            "https://api.pluvenar.test/api/vesk.pl?find_ammo=1&gun=handgun&grains=115";
        app::saveFavorite::favType = "ammo";
        app::saveFavorite::favText = "Bexley 9mm Luger, 115 Grain Ammo, keywords(fmj), exclude()";
        s->favBtn->btn->click();
        auto* dialog = s->favBtn->newFav.get();
        ok &= dialog != nullptr;
        const std::string suffix = landscape ? "-landscape.png" : ".png";
        ok &= shot(w, out, "saveFavorite" + suffix, width, height);
        if (dialog && dialog->bookmarkName) {
            // Editing the name: the caret inside it, a selection, a composition of the soft
            // keyboard, and a name longer than the field's two lines, scrolled to its caret.
            pv::TextField& name = *dialog->bookmarkName;
            // Kept because the edits below replace the text, while the save attempts afterwards
            // need the proposed name back.
            const std::string proposed = name.text();
            w.rt->stage().setFocus(&name);
            name.setCaret(proposed.find(','));
            ok &= shot(w, out, "saveFavorite-caret" + suffix, width, height);
            // In the text set above, "9mm" starts at 7 and the first comma is at 16, so a name
            // that begins with it has "9mm Luger" selected.
            name.setSelection(proposed.find("9mm"), proposed.find(','));
            ok &= shot(w, out, "saveFavorite-selection" + suffix, width, height);
            // Puts a bare caret in place of the selection, so that the composition goes in before
            // the comma and does not replace the selected words.
            name.setCaret(proposed.find(','));
            w.rt->composeText(" Rang");
            ok &= shot(w, out, "saveFavorite-composing" + suffix, width, height);
            // Empties the composition before the whole text is replaced, so that no part of it is
            // still pending.
            w.rt->composeText("");
            name.setText("Bexley 9mm Luger, 115 Grain Ammo, keywords(fmj), for the Saturday range "
                         "day with the club and the long bench");
            ok &= shot(w, out, "saveFavorite-long" + suffix, width, height);
            w.rt->stage().setFocus(nullptr);
            ok &= shot(w, out, "saveFavorite-long-unfocused" + suffix, width, height);
            name.setText(proposed);
        }
        if (dialog) {
            // A favourite is an array of name, address and type. This one has the search's address
            // under another name, which gives the "already saved" message; the second one below
            // has the same name with another address, which gives the "name taken" message.
            w.stores.open("favorites")
                .set("favArray", pv::json::Value::array({pv::json::Value::array(
                                     {"My range ammo", app::saveFavorite::favURL, "ammo"})}));
            dialog->saveURL();
            ok &= shot(w, out, "saveFavorite-error4" + suffix, width, height);
            w.stores.open("favorites")
                .set("favArray", pv::json::Value::array({pv::json::Value::array(
                                     {dialog->bookmarkName->text(), "https://other", "ammo"})}));
            dialog->saveURL();
            ok &= shot(w, out, "saveFavorite-error2" + suffix, width, height);
        }
        // The dialog goes before the results under it are closed and replaced.
        if (dialog && dialog->cancelBtn)
            dialog->cancelBtn->click();
        // Reuses the same host, so the magazine results are seen under the same offset and
        // scaling.
        if (landscape) {
            w.opener->close();
            w.opener->open(*formHost, "magSearchResults",
                           resultsTest::reply(fixtureReply("magSearchResults", 8)),
                           {.y = -216, .scaleForLandscape = true});
            ok &= shot(w, out, "magSearchResults-landscape.png", width, height);
        }
    }

    // The tour in landscape over results scaled for a form.
    {
        // A new world without FeaturesDemo, so the tour comes up over the shotgun results.
        QtWorld w(1920, 1280);
        app::startScreen::sWidth = 960;
        app::startScreen::sHeight = 640;
        w.opener->open(w.home(), "shotgunSearchResults",
                       resultsTest::reply(fixtureReply("shotgunSearchResults", 8)),
                       {.scaleForLandscape = true});
        ok &= shot(w, out, "tour-landscape.png", 1920, 1280);
    }

    // A tablet: the narrow rows of the iPad rule.
    {
        QtWorld w(1536, 2048);
        // Set before the open, since the rows are built then. It is static and main does not put
        // it back, so a block added after this one should set its own value.
        app::startScreen::thisDeviceOS = "iPadOS 17.2 (iPad13,4)";
        w.stores.open("appData").set("FeaturesDemo", "done");
        w.opener->open(w.home(), "bulletsSearchResults",
                       resultsTest::reply(fixtureReply("bulletsSearchResults", 24)), {});
        ok &= shot(w, out, "bulletsSearchResults-ipad.png", 1536, 2048);
    }
    return ok ? 0 : 1;
}
