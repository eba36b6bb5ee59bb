/*
 * Turns object paths and text offsets into stage points and feeds the runtime pointer input there,
 * moving its clock on between the steps of a drag.
 */
#include "platform/headless/Scene.h"

namespace pv {

Point Scene::centre(std::string_view path) {
    DisplayObject* obj = find(path);
    if (!obj)
        return {-1, -1};
    Rect b = obj->bounds(&m_rt.stage());
    return {b.x + b.width / 2, b.y + b.height / 2};
}

// The path is checked first because centre answers (-1, -1) for a missing object, and that point
// must not be tapped.
bool Scene::tap(std::string_view path) {
    if (!find(path))
        return false;
    Point c = centre(path);
    tap(c.x, c.y);
    return true;
}

void Scene::drag(Point from, Point to, int steps, uint32_t ms) {
    press(from.x, from.y);
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        advance(ms / static_cast<uint32_t>(steps));
        // The fraction reaches 1 on the last step, so the last move and the release meet at the
        // same point.
        double f = double(i) / steps;
        move(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
    }
    release(to.x, to.y);
}

Point Scene::caretPoint(const TextField& field, std::size_t offset) {
    const TextGeometry& g = field.geometry();
    const std::size_t shown = field.shownOffset(offset);
    const TextLine& line = g.lines[caret::lineOf(g, shown)];
    // Stops are in text coordinates, so the field's scroll is taken off before the point goes to
    // the stage.
    const Point local{caret::stopOf(g, shown).x - field.scrollX(),
                      line.top + line.height / 2 - field.scrollY()};
    return field.localToGlobal(local);
}

void Scene::advance(uint64_t ms) {
    m_rt.advance(ms);
}

} // namespace pv
