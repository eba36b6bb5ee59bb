#pragma once

#include "platform/display/Clip.h"
#include "platform/display/TextField.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Juggler.h"

#include <string>
#include <vector>

namespace app {

class appContext;

/// The save-search dialog: proposes a name for the last search, checks it against the stored
/// favourites and appends the new one. Its host adds it, listens to a click on `cancelBtn` and
/// then closes it (setting `onStage` false); the dialog clicks `cancelBtn` itself after a save and
/// on the back key.
///
///     auto dialog = rt.createAs<saveFavorite>("saveFavorite");
///     host->addChild(std::move(dialog))->cancelBtn->addEventListener(...);
class saveFavorite : public pv::Clip {
public:
    static constexpr uint32_t errorMs = 4000;
    static constexpr uint32_t lineCheckMs = 100;
    static constexpr double oneLineY = 94.45;
    static constexpr double twoLinesY = 70.45;

    saveFavorite(pv::Runtime& rt, appContext& ctx);
    ~saveFavorite() override;

    /// True from a dialog's creation until its host closes it; the back key leaves the layers
    /// below alone meanwhile.
    static inline bool onStage = false;
    // The last search that a form sent, written just before its request: the whole address, the
    // favourite type and a readable description.
    static inline std::string favURL;
    static inline std::string favType;
    static inline std::string favText;
    /// A fresh run: no last search, no dialog.
    static void resetStatics();

    void sizeForPortrait();
    void sizeForLandscape();
    /// The save, on a release on `saveBtn`.
    void saveURL();

    pv::DisplayObject* bakgrnd = nullptr;
    pv::TextField* titleText = nullptr;
    pv::Container* inputCont = nullptr;
    pv::TextField* bookmarkName = nullptr;
    pv::DisplayObject* saveBtn = nullptr;
    pv::TextField* cancelBtn = nullptr;
    /// The error clip now shown, if any.
    pv::Weak<pv::Clip> matchError;

private:
    void checkLines();
    void showError(const std::string& clipName, const std::string& storedName = {});
    void layoutError();
    void place(bool landscape);
    void closing();

    pv::store::KeyValueStore* m_store = nullptr;
    pv::Timer m_lineCheck;
    bool m_landscape = false;
    struct spot {
        pv::DisplayObject* obj;
        double x, y;
    };
    std::vector<spot> m_portrait;
    pv::Handle m_added, m_orientation, m_unfocus, m_focus, m_save, m_backKey, m_cancelSeen, m_errorWait;
};

} // namespace app
