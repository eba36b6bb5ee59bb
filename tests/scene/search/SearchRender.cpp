// Renders the search screens' shared dialogs to PNG with the Qt backend offscreen, so they can be
// looked at as the app shows them:
//
//     search_render OUT_DIR
//
// Writes keywords-*.png (empty, filled, at the limit, and typing: caret, selection, composition,
// scrolled) and more-options-tip-*.png in portrait and landscape.

#include "QtWorld.h"

#include "app/controls/myBtn.h"
#include "app/search/form/formChooser.h"
#include "app/search/form/keywordsOpener.h"
#include "app/search/form/keywordsWindow.h"
#include "app/search/form/searchForm.h"
#include "platform/display/TextField.h"
#include "platform/qt/display/RuntimeFolder.h"
#include "platform/qt/display/StageScreenshot.h"

#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// The orientation comes from the stage and not from a parameter, so the suffix and the picture
// size follow the world as it stands: a 1920 by 1080 stage gives name-landscape.png at that size.
void shot(scene::QtWorld& w, const std::string& dir, const std::string& name) {
    bool wide = w.rt->stage().stageWidth() > w.rt->stage().stageHeight();
    std::string path = dir + "/" + name + (wide ? "-landscape" : "-portrait") + ".png";
    bool ok = pv::qt::renderStageToPng(*w.rt, wide ? 1920 : 1080, wide ? 1080 : 1920, path);
    // A failed write is only reported here. The program still returns 0 at the end, so a caller
    // has to read the output to notice it.
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
}

// A form-like layer where the home screen puts its screens, with a keywords bar.
struct formStandIn {
    // Plain pointers into the display tree, which takes ownership in addChild. They are usable
    // only while the world lives, so the world must be declared before this struct.
    pv::Clip* form = nullptr;
    pv::Clip* bar = nullptr;
    app::keywordsOpener opener;

    explicit formStandIn(scene::QtWorld& w) {
        auto layer = pv::Owned<pv::Clip>(new pv::Clip(*w.rt));
        auto chooser = pv::Owned<pv::Clip>(new pv::Clip(*w.rt));
        chooser->setPosition(3, 216);
        // The form hangs under the chooser clip, so form->parent() is the clip at (3, 216). The
        // steps below pass that clip to the opener as the place for the window.
        form = w.home().addChild(std::move(chooser))->addChild(std::move(layer));
        auto drawn = w.rt->createAs<pv::Clip>("keywordsBar");
        drawn->setName("keywords");
        drawn->setPosition(37, 150);
        bar = form->addChild(std::move(drawn));
    }
};

using Step = std::function<void(scene::QtWorld&, formStandIn&)>;

// `setUp` runs before the window's fade, `typing` after it, just before the shot (so a caret that
// it places is in the shown half of its blink).
void both(const std::string& dir, const std::string& name, const Step& setUp, const Step& typing = {}) {
    // Each orientation gets its own world and form, so nothing typed or opened in the portrait
    // pass carries over into the landscape one.
    for (bool landscape : {false, true}) {
        scene::QtWorld w(landscape ? 1920 : 1080, landscape ? 1080 : 1920);
        formStandIn f(w);
        setUp(w, f);
        w.advance(1200);
        // A default Step is empty, and calling an empty std::function throws, hence the test.
        if (typing)
            typing(w, f);
        shot(w, dir, name);
    }
}

// Bounds are taken in stage coordinates, as the pointer calls expect, and read once, so press and
// release hit the same point even if the press moves the object. With x 100 and width 50 both land
// at 125.
void tapCentre(scene::QtWorld& w, pv::DisplayObject& obj) {
    pv::Rect b = obj.bounds(&w.rt->stage());
    w.rt->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
    w.rt->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
    w.advance(50);
}

// A home tile, then a kind on its chooser, as a person opens a form. The guns and magazines tiles
// open their forms at once.
app::searchForm* openForm(scene::QtWorld& w, const char* tile, const char* kind) {
    // The tile must exist on the home screen, since the result of find is dereferenced unchecked.
    tapCentre(w, *w.home().find(tile));
    w.advance(2500);
    // Forms that open at once are looked for first. For them the kind is ignored, and the chooser
    // code below is not reached.
    for (const char* screen : {"gunsSearchForm", "magsSearchForm"})
        if (auto* form = dynamic_cast<app::searchForm*>(w.home().getChildByName(screen)))
            return form;
    // The chooser is expected as the last child of the home screen. Any other type there makes the
    // cast null, and the function returns null.
    auto* chooser = dynamic_cast<app::formChooser*>(w.home().getChildAt(w.home().numChildren() - 1));
    // A null kind stops here with the chooser still up, which is how main gets its chooser
    // pictures.
    if (!chooser || !kind)
        return nullptr;
    tapCentre(w, *chooser->getChildByName(kind));
    w.advance(300);
    return chooser->openForm();
}

// Takes eight states of one form in two orientations, sixteen pictures in all. The kind is both
// the button to tap and part of the file name, so unlike in openForm it must not be null.
void formStates(const std::string& dir, const char* tile, const char* kind) {
    const std::string name = std::string("form-") + kind;
    auto each = [&](const std::string& state,
                    const std::function<void(scene::QtWorld&, app::searchForm&)>& act) {
        // The action runs on a newly opened form each time, so the states do not build on one
        // another. If the form does not open, the state ends without a picture or a printed line.
        for (bool landscape : {false, true}) {
            scene::QtWorld w(landscape ? 1920 : 1080, landscape ? 1080 : 1920);
            app::searchForm* form = openForm(w, tile, kind);
            if (!form)
                return;
            act(w, *form);
            w.advance(1200);
            shot(w, dir, name + state);
        }
    };
    each("", [](scene::QtWorld&, app::searchForm&) {});
    each("-chosen", [](scene::QtWorld& w, app::searchForm& f) {
        for (auto& t : f.row().tiles)
            if (auto* p = f.picker(t.name); p && p->myArray.size() > 0) {
                // This is the last entry of the list, not the first. The size test above keeps the
                // subtraction from wrapping on an empty list.
                const auto& first = p->myArray[p->myArray.size() - 1];
                // Only entries with more than two items change the label, which then shows the
                // last item: three items give the one at index 2, while two leave the label as it
                // was.
                if (first.size() > 2)
                    p->myLabel = pv::json::toText(first[first.size() - 1]);
            }
        w.http.script(pv::net::ScriptedHttpClient::urlContains("grains=1"),
                      pv::net::ScriptedHttpClient::reply("[115, 124, 147]"));
        w.advance(400);
    });
    each("-loading", [](scene::QtWorld& w, app::searchForm& f) {
        (void)w; // nobody answers: the spinner stays
        f.searchIt();
    });
    each("-noresults", [](scene::QtWorld& w, app::searchForm& f) {
        // The reply is scripted before the search starts, so that the request finds it waiting.
        // The loading state above leaves this step out and so stays unanswered.
        w.http.script(pv::net::ScriptedHttpClient::urlContains("find_"),
                      pv::net::ScriptedHttpClient::reply("[]"));
        f.searchIt();
    });
    each("-results", [](scene::QtWorld& w, app::searchForm& f) {
        w.stores.open("appData").set("FeaturesDemo", "done");
        // Builds a JSON array of six offers that differ only in their id, 100 to 105. The comma
        // goes in front of each offer except the first.
        std::string offers = "[";
        for (int i = 0; i < 6; ++i)
            offers +=
                std::string(i ? "," : "") + R"({"id":")" + std::to_string(100 + i) +
                R"(","descr":"Bexley 9mm Luger 115gr FMJ, 50 Rounds","mfg_name":"Bexley","retailer_name":"Ridgeline Ammo","price":"18.99","cpr":"0.38","num_rounds":"50","grains":"115","shipping":"free","casing":"brass","ammo_condition":"new"})";
        offers += "]";
        w.http.script(pv::net::ScriptedHttpClient::urlContains("find_"),
                      pv::net::ScriptedHttpClient::reply(offers));
        f.searchIt();
    });
    each("-save", [](scene::QtWorld& w, app::searchForm& f) {
        w.http.script(pv::net::ScriptedHttpClient::urlContains("find_"),
                      pv::net::ScriptedHttpClient::reply("[]"));
        f.searchIt();
        // The dialog clicked below appears only once the empty reply has been handled, so the
        // clock has to run first.
        w.advance(200);
        if (f.newErr)
            if (auto* yes = f.newErr->find("yesBtn"))
                yes->click();
    });
    each("-keywords", [](scene::QtWorld&, app::searchForm& f) {
        // The words are set before the click, so that they are already there when the window
        // opens.
        f.keywordWords().includeWords = "hollow point";
        if (f.keywords)
            f.keywords->click();
    });
    each("-message", [](scene::QtWorld& w, app::searchForm& f) {
        w.http.script(pv::net::ScriptedHttpClient::urlContains("find_"),
                      pv::net::ScriptedHttpClient::failure());
        f.searchIt();
    });
}

// Shared start of the typing scenes. The words go into the opener before open, because the steps
// that follow work on the text the fields then hold.
void openFilled(scene::QtWorld&, formStandIn& f) {
    f.opener.includeWords = "hollow point";
    f.opener.excludeWords = "steel case";
    f.opener.open(*f.form->parent(), *f.bar);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: search_render OUT_DIR\n");
        return 2;
    }
    // Must happen before QGuiApplication is constructed, which is when Qt picks its platform
    // plugin. A value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication qapp(argc, argv);
    const std::string dir = argv[1];

    both(dir, "keywords-bar", [](scene::QtWorld&, formStandIn& f) {
        f.opener.includeWords = "hollow point";
        f.opener.excludeWords = "steel case";
        f.opener.open(*f.form->parent(), *f.bar);
        if (auto* window = f.opener.window())
            if (window->doneBtn) {
                // The release is sent straight to the button, with no press before it and no hit
                // test, so the position 0, 0 does not matter.
                pv::PointerEvent up(std::string(pv::EventType::PointerUp), 0, 0);
                window->doneBtn->dispatchEvent(up);
            }
    });
    both(dir, "keywords", [](scene::QtWorld&, formStandIn& f) { f.opener.open(*f.form->parent(), *f.bar); });
    both(dir, "keywords-filled", [](scene::QtWorld&, formStandIn& f) {
        f.opener.includeWords = "hollow point";
        f.opener.excludeWords = "steel case";
        f.opener.open(*f.form->parent(), *f.bar);
    });
    both(dir, "keywords-limit", [](scene::QtWorld& w, formStandIn& f) {
        f.opener.open(*f.form->parent(), *f.bar);
        auto* window = f.opener.window();
        window->includeWords->setText("one two three four five six seven eight nine ten eleven");
        // The eleven words are in place and the field has the focus before the key release is
        // sent, so whatever handles the key sees the full text.
        w.rt->stage().setFocus(window->includeWords);
        w.rt->keyUp(65);
    });
    for (bool landscape : {false, true}) {
        scene::QtWorld w(landscape ? 1920 : 1080, landscape ? 1080 : 1920);
        // The returned null is expected here and ignored. The wait inside openForm has already let
        // the chooser appear.
        openForm(w, "ammoBtn", nullptr);
        shot(w, dir, "chooser");
    }
    for (bool landscape : {false, true}) {
        scene::QtWorld w(landscape ? 1920 : 1080, landscape ? 1080 : 1920);
        openForm(w, "reloadBtn", nullptr);
        shot(w, dir, "chooser-reloading");
    }
    for (const char* kind : {"handgun", "rifle", "rimfire", "shotgun"})
        formStates(dir, "ammoBtn", kind);
    // This form opens straight from its tile, so the kind serves only to name the files.
    formStates(dir, "gunsBtn", "guns");
    formStates(dir, "magsBtn", "mags");
    for (const char* kind : {"bullets", "brass", "primers", "powder", "misca"})
        formStates(dir, "reloadBtn", kind);
    // Typing: the caret in the include field, a selection, a composition, and a text longer
    // than the field scrolled to its caret.
    both(dir, "keywords-caret", openFilled, [](scene::QtWorld& w, formStandIn& f) {
        auto* field = f.opener.window()->includeWords;
        w.rt->stage().setFocus(field);
        // In "hollow point" the space is at index 6, so the caret stands right after "hollow".
        field->setCaret(field->text().find(' '));
    });
    both(dir, "keywords-selection", openFilled, [](scene::QtWorld& w, formStandIn& f) {
        auto* field = f.opener.window()->includeWords;
        w.rt->stage().setFocus(field);
        // The ends are 12, the length of the text, and 7, one past the space, which selects
        // "point".
        field->setSelection(field->text().size(), field->text().find(' ') + 1);
    });
    both(dir, "keywords-composing", openFilled, [](scene::QtWorld& w, formStandIn& f) {
        w.rt->stage().setFocus(f.opener.window()->includeWords);
        // The first piece is committed to the text, while the second is left as an open
        // composition, so the picture shows both kinds side by side.
        w.rt->commitText(" f");
        w.rt->composeText("mj");
    });
    both(dir, "keywords-scrolled", openFilled, [](scene::QtWorld& w, formStandIn& f) {
        w.rt->stage().setFocus(f.opener.window()->excludeWords);
        // These 34 characters join the 10 of "steel case", which makes the text too long for the
        // field.
        w.rt->commitText(" reloaded remanufactured bulk pack");
    });
    both(dir, "more-options-tip", [](scene::QtWorld& w, formStandIn& f) {
        w.stores.open("appData").set("launchCount", 9);
        auto tile = w.rt->createAs<pv::Clip>("moreOpsBtn");
        // The clip is created from one symbol but named differently, and lookups by name go by the
        // name set here.
        tile->setName("advancedBtn");
        tile->setPosition(37, 380);
        f.form->addChild(std::move(tile));
    });
    return 0;
}
