#pragma once

#include "platform/display/Clip.h"
#include "platform/json/Json.h"

#include <string>

namespace app {

class listGlow;

/// The rows of the picker list. Its first child belongs to its art and stays; the rows and
/// headings go after it.
class listItems : public pv::Clip {
public:
    explicit listItems(pv::Runtime& rt);

    /// The most rows and headings one list builds. Its lists come from the service and may be of
    /// any length, and each row keeps a snapshot of itself; the entries beyond are not offered.
    static constexpr size_t maxRows = 1000;

    /// Builds the rows from a picker content: one section (a hidden marker, then the rows, first
    /// row on dark ground) or several (an "ANY" row on top, then each section's heading and rows,
    /// each section's first row on light ground); at most maxRows of them, in that order.
    void populate(const pv::json::Value& sections);
    /// Hands the list's natural height and its background's height to the window.
    void finishUp(listGlow& window);

    /// The text a row shows for an entry: texts as they are, numbers as the app writes them.
    static std::string entryText(const pv::json::Value& entry);

private:
    void addRow(const std::string& art, const pv::json::Value& entry, double& cursor);
    void addHeading(const pv::json::Value& entry, double& cursor);

    size_t m_built = 0;
};

} // namespace app
