#pragma once

// Qt keeps per-user runtime files in the folder XDG_RUNTIME_DIR names and warns at start-up when
// the variable is unset or names a folder that is not this user's with mode 0700, as in a
// container, under CI or in a bare session. Call this first in main, before QGuiApplication:
//
//   int main(int argc, char** argv) {
//       pv::qt::ensureRuntimeFolder();
//       QGuiApplication app(argc, argv);
//
// A usable XDG_RUNTIME_DIR is left as it is. Otherwise the folder "pluvenar-runtime-<uid>" in
// `tempFolder` (empty: the system's temp folder) is made or reused as this user's 0700 folder,
// and the variable is set to it; when that name is taken by a link or by another user, a fresh
// folder of that name with a unique ending is made instead. Returns the folder in use, or an
// empty path when none could be made (the variable is then left alone and Qt warns as before).

#include <filesystem>

namespace pv::qt {

std::filesystem::path ensureRuntimeFolder(const std::filesystem::path& tempFolder = {});

/// Whether `folder` is one Qt takes as a runtime folder: a directory (not a link) owned by this
/// user with mode 0700.
bool isUsableRuntimeFolder(const std::filesystem::path& folder);

} // namespace pv::qt
