#pragma once

#include "app/search/form/formTable.h"

#include <span>

namespace app {

/// The four ammunition forms' rows of the form table, in chooser order: handgun, rifle, rimfire,
/// shotgun.
std::span<const formRow> ammoFormRows();

} // namespace app
