/*
 * Runs the keyword dialog: it finds its drawn children, moves them between a portrait and a
 * landscape arrangement and limits the blanks typed into each field. The constructor records the
 * drawn positions in `sizeArray` before any landscape layout, because `sizeForPortrait` has
 * nothing else to restore them from. Key releases inside the window go to `limitStep`, while the
 * back key is heard on the stage. Enter and the back key both end by sending a release to
 * `doneBtn`, so the listener there does the closing.
 */
#include "app/search/form/keywordsWindow.h"

#include "app/core/onTurn.h"
#include "app/core/startScreenStatics.h"
#include "app/core/synthetic.h"
#include "app/core/textRules.h"
#include "platform/display/Runtime.h"

#include <algorithm>

namespace app {

namespace {

constexpr int enterKey = 13;

// The landscape arrangement: both groups side by side at three quarters of their size.
constexpr double landscapeGroupScale = 0.75;
struct spot {
    double x, y;
};
constexpr spot landscapeInclude = {77, -26}, landscapeExclude = {487, -26};
constexpr spot landscapeTitle = {217, -106}, landscapeWarning = {217, 76}, landscapeDone = {357, 134};

} // namespace

keywordsWindow::keywordsWindow(pv::Runtime& rt)
    : Clip(rt, "keywordsWindow") {
    includeGroup = findAs<pv::Clip>("includeGroup");
    includeWords = findAs<pv::TextField>("includeGroup.includeWords");
    excludeGroup = findAs<pv::Clip>("excludeGroup");
    excludeWords = findAs<pv::TextField>("excludeGroup.excludeWords");
    doneBtn = find("doneBtn");
    maxWarning = find("maxWarning");
    bakgrnd = find("bakgrnd");
    titleText = find("titleText");
    m_panel = find("panel");
    m_panelWide = find("panelWide");

    // Writes two numbers for a position and two more for a size, so the groups take slots 0 to 3
    // and 4 to 7, and the title, the warning and the button start at 8, 10 and 12. A missing child
    // leaves its slots at zero.
    auto place = [](pv::DisplayObject* obj, double* at, bool size) {
        if (!obj)
            return;
        at[0] = obj->x();
        at[1] = obj->y();
        if (size) {
            at[2] = obj->width();
            at[3] = obj->height();
        }
    };
    place(includeGroup, &sizeArray[0], true);
    place(excludeGroup, &sizeArray[4], true);
    place(titleText, &sizeArray[8], false);
    place(maxWarning, &sizeArray[10], false);
    place(doneBtn, &sizeArray[12], false);

    if (startScreenStatics::isLandscape())
        sizeForLandscape();
    else if (m_panelWide)
        m_panelWide->setVisible(false);
    if (maxWarning)
        maxWarning->setVisible(false);

    if (bakgrnd)
        m_background = bakgrnd->addEventListener(pv::EventType::Click, [this](pv::Event&) {
            runtime().stage().setFocus(&runtime().stage()); // the soft keyboard closes
        });
    // Key releases of a focused field bubble up through the window.
    m_keys = addEventListener(pv::EventType::KeyUp,
                              [this](pv::Event& e) { limitStep(static_cast<pv::KeyEvent&>(e).keyCode); });
    // Heard on the stage, so the key also works when neither field has the focus and no release
    // bubbles through the window.
    m_backKey = rt.stage().addEventListener(pv::EventType::KeyUp, [this](pv::Event& e) {
        if (static_cast<pv::KeyEvent&>(e).keyCode == pv::KeyCode::Back)
            backKey();
    });
    followTurnsFromArrival(
        *this, m_added, m_orientation, [this] { sizeForPortrait(); }, [this] { sizeForLandscape(); });
}

keywordsWindow::~keywordsWindow() = default;

std::size_t keywordsWindow::blanks(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
}

void keywordsWindow::sizeForPortrait() {
    auto put = [](pv::DisplayObject* obj, const double* at, bool size) {
        if (!obj)
            return;
        obj->setPosition(at[0], at[1]);
        if (size) {
            obj->setWidth(at[2]);
            obj->setHeight(at[3]);
        }
    };
    put(includeGroup, &sizeArray[0], true);
    put(excludeGroup, &sizeArray[4], true);
    put(titleText, &sizeArray[8], false);
    put(maxWarning, &sizeArray[10], false);
    put(doneBtn, &sizeArray[12], false);
    if (m_panel)
        m_panel->setVisible(true);
    if (m_panelWide)
        m_panelWide->setVisible(false);
}

void keywordsWindow::sizeForLandscape() {
    auto put = [](pv::DisplayObject* obj, spot at) {
        if (obj)
            obj->setPosition(at.x, at.y);
    };
    for (auto [group, at] :
         {std::pair{includeGroup, landscapeInclude}, std::pair{excludeGroup, landscapeExclude}}) {
        if (!group)
            continue;
        group->setScale(landscapeGroupScale);
        put(group, at);
    }
    put(titleText, landscapeTitle);
    put(maxWarning, landscapeWarning);
    put(doneBtn, landscapeDone);
    if (m_panel)
        m_panel->setVisible(false);
    if (m_panelWide)
        m_panelWide->setVisible(true);
}

// Nine blanks pass and the tenth triggers the cut. One character goes per call, whatever it is, so
// a text with twelve blanks still has at least eleven afterwards and is cut again at the next key
// release.
bool keywordsWindow::enforceLimit(pv::TextField* field) {
    if (!field || blanks(field->text()) < blankLimit)
        return false;
    runtime().stage().setFocus(&runtime().stage());
    std::string text = field->text();
    dropLastCharacter(text);
    field->setText(std::move(text));
    return true;
}

void keywordsWindow::showWarning() {
    if (!maxWarning || maxWarning->visible())
        return; // a showing warning is neither restarted nor extended
    maxWarning->setVisible(true);
    m_warningEnds = runtime().juggler().delay(warningMs, [this] {
        if (maxWarning)
            maxWarning->setVisible(false);
    });
}

void keywordsWindow::limitStep(int keyCode) {
    // Both calls are made before their results are combined; inside the `||` a cut in the include
    // field would skip the check of the exclude field.
    const bool include = enforceLimit(includeWords);
    const bool exclude = enforceLimit(excludeWords);
    if (include || exclude)
        showWarning();
    if (keyCode == enterKey) {
        runtime().stage().setFocus(nullptr);
        if (doneBtn)
            sendRelease(*doneBtn);
    }
}

void keywordsWindow::backKey() {
    m_backKey.reset();
    if (onStage())
        runtime().stage().setFocus(nullptr);
    // The release below hands over whatever the fields hold, so words kept from an earlier visit
    // are cleared as well.
    if (includeWords)
        includeWords->setText("");
    if (excludeWords)
        excludeWords->setText("");
    if (doneBtn)
        sendRelease(*doneBtn);
}

} // namespace app
