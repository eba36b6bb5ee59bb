#pragma once

// The address rule of the phone's URL parser, which both HTTP clients apply before sending.
//
//   if (!pv::net::isSendableAddress(url)) { /* a transport failure, later; nothing is sent */ }
//
// The parser refuses an address whose query (everything after the first "?") holds a raw blank,
// a '"', a '#' or a '%' that does not start an escape of two hex digits; the request then fails
// before anything is sent. Only the query is judged: scheme, host and path are the client's
// business. One pass over the text.

#include <string>
#include <string_view>

namespace pv::net {

bool isSendableAddress(std::string_view url);

/// The address with every byte that may not stand in an address as typed percent-encoded: a
/// blank, `"`, `#`, `<`, `>`, `\`, `^`, `` ` ``, `{`, `|`, `}`, control and non-ASCII bytes, and a
/// `%` that starts no escape. A well-formed address comes back unchanged, byte for byte, and the
/// result always passes isSendableAddress.
std::string makeSendable(std::string_view url);

} // namespace pv::net
