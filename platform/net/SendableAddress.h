#pragma once

// The address rule of the phone's URL parser, which both HTTP clients apply before sending.
//
//   if (!pv::net::isSendableAddress(url)) { /* a transport failure, later; nothing is sent */ }
//
// The parser refuses an address whose query (everything after the first "?") holds a raw blank,
// a '"', a '#' or a '%' that does not start an escape of two hex digits; the request then fails
// before anything is sent. Only the query is judged: scheme, host and path are the client's
// business. One pass over the text.

#include <string_view>

namespace pv::net {

bool isSendableAddress(std::string_view url);

} // namespace pv::net
