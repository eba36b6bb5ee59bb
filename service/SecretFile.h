#pragma once

#include <string>

namespace pv::service {

// Writes a file that holds secrets: created readable by the owner only, replaced atomically.
bool writeSecretFile(const std::string& path, const std::string& content, std::string& error);
// Writes an ordinary file, replaced atomically.
bool writeTextFile(const std::string& path, const std::string& content, std::string& error);

} // namespace pv::service
