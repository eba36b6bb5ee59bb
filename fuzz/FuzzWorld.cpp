#include "FuzzWorld.h"

#include "FuzzCheck.h"

#include <string>

namespace pvfuzz {

fuzzWorld::fuzzWorld() {
    // An installation that has seen both tips: they would lie over what the targets tap.
    w.appData().set("FeaturesDemo", true);
    w.appData().set("optionsDemo", true);
    w.start();
    w.answerCatalogue();
    PV_FUZZ_CHECK(w.advanceUntilLoaded());
    w.advance(2500); // the home screen's own slides come to rest
}

bool fuzzWorld::answer(std::string_view part, std::string_view body) {
    const auto pending = w.http.pending();
    for (auto i = pending.rbegin(); i != pending.rend(); ++i)
        if (w.http.requests()[*i].url.find(part) != std::string::npos) {
            w.http.respond(*i, std::string(body));
            w.deliver();
            return true;
        }
    return false;
}

void fuzzWorld::tap(pv::DisplayObject& obj) {
    pv::Rect b = obj.bounds(&w.rt().stage());
    w.scene().tap(b.x + b.width / 2, b.y + b.height / 2);
    w.deliver();
}

} // namespace pvfuzz
