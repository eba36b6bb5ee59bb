#pragma once

#include "platform/display/Clip.h"
#include "platform/display/TextField.h"
#include "platform/time/Juggler.h"

#include <string>

namespace app {

/// The five-slide tour of the result filters, with sample offer rows whose badges change every
/// three seconds: slide 1 the casing, slide 2 the condition, slide 3 the shipping rating, slides 4
/// and 5 a limited, free-shipping sample. Its host adds it, listens to `slider.slide5.okBtn` and
/// removes it; the filter screen also shows single slides of it as tips.
///
///     auto tour = rt.createAs<newFeaturesDemo>("newFeaturesDemo");
///     tour->setHeadings("New Features");
class newFeaturesDemo : public pv::Clip {
public:
    explicit newFeaturesDemo(pv::Runtime& rt);
    ~newFeaturesDemo() override;

    /// All five headings at once ("New Features", "Filter Tip").
    void setHeadings(const std::string& text);

    void sizeForPortrait();
    void sizeForLandscape();

    void moveTo2();
    void moveTo3();
    void moveTo4();
    void moveTo5();

    void showOffCasing();
    void showOffCondition();
    void showOffShipping();
    /// Fills slide 1's sample for "brass", "steel", "aluminum" or "plastic".
    void showCasing(const std::string& casing);
    void populateDummyData();

    /// Slide `n` (1 to 5) of `slider`.
    pv::Clip* slide(int n) const;
    /// A part of slide `n`'s sample row, e.g. sampleText(3, "shipIcon.amount").
    pv::TextField* sampleText(int n, const std::string& part) const;

    pv::DisplayObject* bkgrnd = nullptr;
    pv::Clip* slider = nullptr;
    std::string currentCasing = "brass";
    pv::Timer casingTimer;
    pv::Timer conditionTimer;
    pv::Timer shippingTimer;

private:
    pv::DisplayObject* samplePart(int n, const std::string& part) const;
    void setSample(int n, const std::string& part, const std::string& text);
    void layout(bool landscape);

    bool m_landscape = false;
    pv::Handle m_added, m_orientation, m_settle;
    pv::Handle m_next[4];
};

} // namespace app
