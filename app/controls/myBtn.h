#pragma once

#include "platform/display/Clip.h"
#include "platform/json/Json.h"
#include "platform/time/Juggler.h"

#include <string>
#include <string_view>

namespace app {

class listGlow;

/// The picker button of a form's picker tile. A release on it dims the screen and opens the list
/// of `myArray` in a picker window; a pick or a cancel writes `myLabel`, closes the window and
/// announces "DATA_RETURNED" on the button itself (the event does not travel to its parents).
///
///     auto* caliber = tile->findAs<app::myBtn>("caliberBtn");
///     caliber->myArray = pv::json::Value::array({pv::json::Value::array({"No Cats", "ANY", "12 Gauge"})});
///     // later, every 100 ms: label->setText(caliber->myLabel);
class myBtn : public pv::Button {
public:
    static constexpr const char* dataReturned = "DATA_RETURNED";

    /// `art` is the drawn button: "myBtn", or "pickerTile" for the half-width tile of a form.
    explicit myBtn(pv::Runtime& rt, std::string_view art = "myBtn");
    ~myBtn() override;

    /// The picker content the owner sets: one section (a marker, then the rows) or several
    /// (each a heading, then its rows). Entries are texts or numbers.
    pv::json::Value myArray = pv::json::Value::array();
    /// The current choice as text.
    std::string myLabel = "ANY";

    /// The dimming layer and the window this button has up, if any.
    pv::DisplayObject* tint() const { return m_tint.get(); }
    listGlow* window() const { return m_window.get(); }

private:
    void open();
    void showWindow();
    void cancel();
    void closeCheck(pv::Event& e);
    void close();
    void killTick();

    pv::Weak<pv::DisplayObject> m_tint;
    pv::Weak<listGlow> m_window;
    bool m_cancelling = false;
    pv::Timer m_killTimer;
    bool m_closed = false; // its window's rows are cleared: the next tick takes the window away
    pv::Handle m_release, m_delay, m_cancelClick, m_windowClick;
};

} // namespace app
