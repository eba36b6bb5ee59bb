#include "app/search/form/keywordsWindow.h"
#include "platform/display/Runtime.h"

namespace app {

// Links the keyword window to its drawn clip.
void registerKeywordClasses(pv::Runtime& rt) {
    rt.registerClass<keywordsWindow>("keywordsWindow");
}

} // namespace app
