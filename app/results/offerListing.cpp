/*
 * Turns the offers of one reply into rows stacked down the pane, a page at a time. addResults()
 * builds the first page and a tap on the show-more button leads through addMoreResults() to the
 * next; both send their offers to buildRow(), which places a row, fills it and swaps its drawn
 * content for a still picture. myY and counter carry the state from page to page, so resultObj has
 * to be set first and then stay unchanged. The constructor may also make the feature tour, which
 * waits for placeDemo().
 */
#include "app/results/offerListing.h"

#include "app/core/appContext.h"
#include "app/core/startScreenStatics.h"
#include "app/results/newFeaturesDemo.h"
#include "app/results/resultsBar.h"
#include "platform/display/Runtime.h"
#include "platform/display/TextField.h"

namespace app {

namespace {

constexpr const char* appDataStore = "appData";
// The show-more button is parked at this x while a page is built, and stays there when no page is
// to follow.
constexpr double offScreenX = 2000;

// An absent value leaves the field as it stands; a present but empty string replaces its text.
void setText(pv::Container& box, const char* path, const std::optional<std::string>& text) {
    if (!text)
        return;
    if (auto* field = box.findAs<pv::TextField>(path))
        field->setText(*text);
}

void setWidth(pv::Container& box, const char* path, const std::optional<double>& width) {
    if (!width)
        return;
    if (auto* field = box.find(path))
        field->setWidth(*width);
}

void setVisible(pv::Container& box, const char* path, bool visible) {
    if (auto* part = box.find(path))
        part->setVisible(visible);
}

void fill(pv::Container& box, const offerRowContent& row) {
    setText(box, "desc", row.desc);
    setText(box, "ammoLabel", row.ammoLabel);
    setText(box, "infoLine", row.infoLine);
    setText(box, "infoLine2", row.infoLine2);
    setText(box, "retailer", row.retailer);
    setText(box, "goBtn.price", row.price);
    setText(box, "goBtn.topText", row.topText);
    setText(box, "goBtn.perType", row.perType);
    setWidth(box, "infoLine", row.infoLineWidth);
    setWidth(box, "infoLine2", row.infoLine2Width);

    setVisible(box, "shipIcon", row.shipAmount.has_value());
    setText(box, "shipIcon.amount", row.shipAmount);

    setVisible(box, "bulletType", row.casing.badge);
    setVisible(box, "bulletType.brass", row.casing.brass);
    setVisible(box, "bulletType.steel", row.casing.steel);
    setVisible(box, "bulletType.plastic", row.casing.plastic);
    // The condition is a child of the badge, so it can be seen only when row.casing.badge has made
    // the badge visible.
    setVisible(box, "bulletType.condition", row.condition.has_value());
    setText(box, "bulletType.condition", row.condition);

    setVisible(box, "minPurchase", row.limit.has_value());
    setText(box, "minPurchase", row.limit);
}

} // namespace

offerListing::offerListing(pv::Runtime& rt, appContext& ctx, const productLine& line)
    : Clip(rt, line.listingClip)
    , m_ctx(ctx)
    , m_line(line) {
    myBox = findAs<pv::Container>("myBox");
    m_showBtnOwned = rt.create("showMoreBtn");
    m_showBtnOwned->setName("showBtn");
    showBtn = m_showBtnOwned.get();
    m_redirectBase = ctx.services.settings.redirectBase;
    tourTrigger();
}

offerListing::~offerListing() = default;

bool offerListing::onIPad() {
    return startScreenStatics::thisDeviceOS.find("iPad") != std::string::npos;
}

// Runs from the constructor, when the listing has no parent yet, so the tour is only made and kept
// here. The stored flag is written as soon as the tour exists, not when the user finishes it.
void offerListing::tourTrigger() {
    if (!m_line.tour)
        return;
    auto& appData = m_ctx.services.stores.open(appDataStore);
    if (pv::json::toBoolean(appData.get("FeaturesDemo")))
        return;
    m_demoOwned = runtime().createAs<newFeaturesDemo>("newFeaturesDemo");
    if (!m_demoOwned)
        return;
    newDemo = m_demoOwned.get();
    if (pv::json::toNumber(appData.get("launchCount")) > 5)
        m_demoOwned->setHeadings("New Features");
    appData.set("FeaturesDemo", "done");
    appData.flush();
    if (auto* ok = m_demoOwned->find("slider.slide5.okBtn"))
        m_demoOk = ok->addEventListener(pv::EventType::Click, [this](pv::Event&) { removeDemo(); });
}

void offerListing::placeDemo() {
    if (m_demoOwned && parent())
        parent()->addChild(std::move(m_demoOwned));
}

void offerListing::removeDemo() {
    m_demoOk.reset();
    if (auto* demo = newDemo.get())
        if (auto* host = demo->parent())
            host->removeChild(demo);
    m_demoOwned.reset();
    newDemo.reset();
}

// Expects counter to be 0 on entry, since the loop counts on from it and builds rows only up to
// 20. With 35 offers the loop ends at 35 and counter is then set back to 20, so the next tap
// starts at offer 21.
void offerListing::addResults() {
    totalCountOfObjects = resultObj.is_array() ? static_cast<std::int32_t>(resultObj.size()) : 0;
    if (resultObj.is_array()) {
        for (const pv::json::Value& offer : resultObj) {
            ++counter;
            if (counter <= firstPage)
                buildRow(offer, counter);
        }
    }
    afterPage();
    counter = firstPage;
    if (totalCountOfObjects > firstPage) {
        pv::DisplayObject* button = m_showBtnOwned ? addChild(std::move(m_showBtnOwned)) : showBtn.get();
        if (!button)
            return;
        button->setPosition(myX, myY);
        if (onIPad()) {
            button->setWidth(iPadButtonWidth);
            button->setHeight(iPadButtonHeight);
            button->setX(button->x() + iPadShift);
        }
        m_showClick =
            button->addEventListener(pv::EventType::Click, [this](pv::Event&) { showMoreClicked(); });
    }
}

void offerListing::showMoreClicked() {
    // Out of sight first, so no second page can start while this one is built.
    if (auto* button = showBtn.get())
        button->setX(offScreenX);
    addMoreResults(counter + 1);
}

void offerListing::addMoreResults(double startNumber) {
    const double lastNumber = startNumber + (pageSize - 1);
    if (resultObj.is_array()) {
        double position = 0;
        for (const pv::json::Value& offer : resultObj) {
            ++position;
            if (position < startNumber)
                continue;
            counter = static_cast<std::int32_t>(position);
            if (position <= lastNumber)
                buildRow(offer, position);
        }
    }
    afterPage();
    // Set to the page's nominal end even if the offers ran out sooner. A start of 21 gives 41, so
    // with 35 offers the button stays away. Later pages end at 62, 83 and 104, and 104 fails the
    // test against 100 however many offers remain.
    counter = static_cast<std::int32_t>(lastNumber);
    if (totalCountOfObjects > lastNumber && lastNumber < lastPageStart) {
        if (auto* button = showBtn.get())
            button->setPosition(myX + (onIPad() ? iPadShift : 0), myY);
    }
}

void offerListing::afterPage() {
    m_lastImage.reset();
    runtime().collectGarbage();
}

void offerListing::buildRow(const pv::json::Value& offer, double position) {
    if (!myBox)
        return;
    auto owned = runtime().createAs<resultsBar>("resultsBar");
    if (!owned)
        return;
    resultsBar* row = myBox->addChild(std::move(owned));
    row->setPosition(myX, myY);
    // The spacing is the drawn row's height, taken before any text can change it.
    double height = row->height();
    if (onIPad()) {
        row->setWidth(iPadRowWidth);
        row->setHeight(iPadRowHeight);
        row->setX(row->x() + iPadShift);
        height = iPadRowHeight;
    }
    // The next free y: 20 iPad rows from 200 take it to 200 + 20 x 147.6 = 3152, where the button
    // then goes.
    myY += height;

    const offerRowContent content = offerRow(m_line.kind, offer, position, m_redirectBase);
    if (auto* box = row->findAs<pv::Container>("vectorBox"))
        fill(*box, content);
    row->myURL = content.url;
    // Has to follow fill(), because the drawn content leaves the row here and vectorBox can no
    // longer be found in it.
    freezeRow(*row);
    if (m_line.rowImage)
        row->setCacheAsBitmap(true);
}

void offerListing::freezeRow(resultsBar& row) {
    pv::DisplayObject* box = row.find("vectorBox");
    if (!box)
        return;
    const pv::Rect area = box->bounds(&row);
    // Shifts the box's own matrix so that the top left of its bounds falls on 0,0 of the picture.
    // A box at x 10 whose content begins at x 7 of the row gets tx 10 - 7 = 3, and the image is
    // then placed at x 7.
    pv::Matrix toImage = box->localMatrix();
    toImage.tx -= area.x;
    toImage.ty -= area.y;
    // Read before the box is removed, so the image takes the same depth and whatever lay above the
    // box stays above the image.
    const int index = row.getChildIndex(box);
    // The filled content goes with its picture, which may draw its pixels only once the row
    // comes into view.
    auto picture =
        runtime().backend().stillPicture(row.removeChild(box), toImage, area.width, area.height + imageExtra);
    auto image = pv::Owned<pv::Bitmap>(new pv::Bitmap(runtime(), picture));
    image->setName("vectorImage");
    image->setPosition(area.x, area.y);
    row.addChildAt(std::move(image), index);
    m_lastImage = std::move(picture);
}

} // namespace app
