/*
 * Builds the picker's rows and headings as drawn clips, then swaps the drawing for a still
 * picture. setEntry or setHeading must come before createBitmap, which takes btn out of the clip;
 * a later createBitmap finds no btn and returns. A row's click writes its label to the shared
 * listGlow::itemSelected, which myBtn reads when it closes the window.
 */
#include "app/controls/listRow.h"

#include "app/controls/listGlow.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Runtime.h"
#include "platform/display/TextField.h"

namespace app {

namespace {

// Takes `drawn` (a child of `holder`) out and puts at `index` a transparent picture of it covering
// `area` of the holder; the picture may draw its pixels only once the row comes into view.
void snapshotInto(pv::Container& holder, pv::DisplayObject& drawn, const pv::Rect& area, int index) {
    pv::Runtime& rt = holder.runtime();
    // Shifts the area's corner to the picture's origin: with area at (10, 20), holder point (10,
    // 20) lands on (0, 0), and the bitmap's position below puts it back.
    pv::Matrix toPicture = pv::Matrix{1, 0, 0, 1, -area.x, -area.y} * drawn.localMatrix();
    auto picture = rt.backend().stillPicture(holder.removeChild(&drawn), toPicture, area.width, area.height);
    auto bitmap = pv::Owned<pv::Bitmap>(new pv::Bitmap(rt, std::move(picture)));
    bitmap->setName("bitmap");
    bitmap->setPosition(area.x, area.y);
    holder.addChildAt(std::move(bitmap), index);
}

} // namespace

listRow::listRow(pv::Runtime& rt, std::string_view artName)
    : Clip(rt, artName) {
    m_click =
        addEventListener(pv::EventType::Click, [this](pv::Event&) { listGlow::itemSelected = btnName; });
}

void listRow::setEntry(const std::string& label) {
    btnName = label;
    if (auto* heading = findAs<pv::TextField>("btn.heading"))
        heading->setText(label);
}

void listRow::createBitmap() {
    auto* btn = getChildByName("btn");
    auto* panel = getChildByName("touchPanel");
    if (!btn || !panel)
        return;
    if (auto* heading = findAs<pv::TextField>("btn.heading"))
        btnName = heading->text();
    snapshotInto(*this, *btn, panel->bounds(), getChildIndex(panel) + 1);
}

listHeading::listHeading(pv::Runtime& rt)
    : Clip(rt, "listHeading") {}

void listHeading::setHeading(const std::string& text) {
    if (auto* heading = findAs<pv::TextField>("btn.heading"))
        heading->setText(text);
}

void listHeading::createBitmap() {
    auto* btn = getChildByName("btn");
    if (!btn)
        return;
    // Read before btn is removed, so the picture takes over btn's own place in the stacking order.
    int index = getChildIndex(btn);
    snapshotInto(*this, *btn, btn->bounds(), index);
}

} // namespace app
