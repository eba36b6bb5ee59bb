/*
 * Lays out the picker's rows from top to bottom with a running cursor that populate owns and
 * addRow and addHeading move on. Each piece is placed, given its text and then turned into a
 * picture, in that order, because the picture shows the text set by then. finishUp comes after
 * populate, when the listing has its full height to report.
 */
#include "app/controls/listItems.h"

#include "app/controls/listGlow.h"
#include "app/controls/listRow.h"
#include "app/controls/pickerList.h"
#include "app/core/startScreenStatics.h"
#include "platform/display/Runtime.h"
#include "platform/text/JsText.h"

namespace app {

namespace {
// Below the "ANY" row of a sectioned list, and below each heading, the cursor moves by these
// fixed steps rather than by the drawn heights.
constexpr double anyRowStep = 75;
constexpr double headingStep = 50;
} // namespace

listItems::listItems(pv::Runtime& rt)
    : Clip(rt, "listItems") {}

std::string listItems::entryText(const pv::json::Value& entry) {
    if (entry.is_number())
        return pv::text::numberToString(entry.get<double>());
    return pv::json::toText(entry);
}

// Counts the row before creating it, so art that can't be created still uses up one of maxRows,
// while the cursor stays put and leaves no gap.
void listItems::addRow(const std::string& art, const pv::json::Value& entry, double& cursor) {
    ++m_built;
    auto row = runtime().createAs<listRow>(art);
    if (!row)
        return;
    listRow* placed = addChild(std::move(row));
    placed->setY(cursor);
    placed->setEntry(entryText(entry));
    placed->createBitmap();
    cursor += placed->height();
}

void listItems::addHeading(const pv::json::Value& entry, double& cursor) {
    ++m_built;
    auto heading = runtime().createAs<listHeading>("listHeading");
    if (!heading)
        return;
    listHeading* placed = addChild(std::move(heading));
    placed->setY(cursor);
    placed->setHeading(entryText(entry));
    placed->createBitmap();
    cursor += headingStep;
}

void listItems::populate(const pv::json::Value& sections) {
    if (!sections.is_array() || sections.empty())
        return;
    double cursor = 0;
    if (sections.size() == 1) {
        const pv::json::Value& only = sections[0];
        if (!only.is_array())
            return;
        // Element 0 is the owner's marker and is never shown.
        for (size_t i = 1; i < only.size() && m_built < maxRows; ++i)
            addRow(i % 2 == 1 ? "darkListBtn" : "lightListBtn", only[i], cursor);
        return;
    }
    addRow("lightListBtn", pv::json::Value("ANY"), cursor);
    // Two sections {A, x, y} and {B, z} put ANY at 0, A at 75, x at 125 and y at 125 plus x's
    // height; what addRow added to the cursor for ANY is overwritten.
    cursor = anyRowStep;
    for (const pv::json::Value& section : sections) {
        if (m_built >= maxRows)
            break;
        if (!section.is_array() || section.empty())
            continue;
        addHeading(section[0], cursor);
        for (size_t i = 1; i < section.size() && m_built < maxRows; ++i)
            addRow(i % 2 == 1 ? "lightListBtn" : "darkListBtn", section[i], cursor);
    }
}

// startHeight is NaN until this runs, and NaN fails the window's startHeight > 0 test, so sizing
// before this point leaves the listing's height alone.
void listItems::finishUp(listGlow& window) {
    window.startHeight = height();
    if (auto* background = window.list() ? window.list()->getChildByName("myBackground") : nullptr)
        window.backgroundHeight = background->height();
    if (startScreenStatics::isLandscape())
        window.sizeForLandscape();
}

} // namespace app
