/*
 * Reads one HTTP/1.x reply from bytes that arrive in pieces of any size and works out where its
 * body ends. feed loops over the current phase: the body phases copy bytes, while the others
 * collect a line and pass it through line() to that phase's handler, which moves the phase on.
 * headersEnded chooses the framing: none, chunked, a declared length, or everything up to the
 * close of the connection. Once the state leaves Reading, no more input is consumed. The end of
 * the connection is reported through close, which completes only a reply framed that way.
 */
#include "platform/net/HttpReplyParser.h"

#include "platform/net/HttpWords.h"

#include <algorithm>
#include <limits>

namespace pv::net {

namespace {

// Chunk-size lines are not headers, but their extensions are outside input too.
constexpr std::size_t kMaxChunkLine = 4096;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Calls `each` with every trimmed, non-empty item of a comma-separated list.
template <typename F> void forEachItem(std::string_view list, F each) {
    while (true) {
        const std::size_t comma = list.find(',');
        // substr with npos takes the whole rest, so the last item needs no case of its own. Empty
        // items are skipped: "a,,b" yields a and b.
        const std::string_view item = trim(list.substr(0, comma));
        if (!item.empty()) {
            each(item);
        }
        if (comma == std::string_view::npos) {
            return;
        }
        list.remove_prefix(comma + 1);
    }
}

// Repeated headers are joined into one list, so two lengths of 5 become "5,5" and headersEnded can
// compare them.
void appendItem(std::string& list, std::string_view value) {
    if (!list.empty()) {
        list += ',';
    }
    list += value;
}

constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

// Decimal digits only; past int64 it is kHuge, which no limit takes. -1 when not a number.
std::int64_t decimal(std::string_view s) {
    if (s.empty()) {
        return -1;
    }
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return -1;
        }
        // Tested before multiplying, so that v * 10 + 9 still fits. Once v is kHuge the test holds
        // for each further digit, so it stays there, though a later non-digit still gives -1.
        if (v > (kHuge - 9) / 10) {
            v = kHuge;
        } else {
            v = v * 10 + (c - '0');
        }
    }
    return v;
}

} // namespace

HttpReplyParser::HttpReplyParser(Limits limits)
    : m_limits(limits) {}

// The first outcome stands: a reply that is done or has already failed is left as it is. The
// partial body is dropped, so a failed reply holds none.
void HttpReplyParser::fail(Failure why) {
    if (m_state != State::Reading) {
        return;
    }
    m_state = State::Failed;
    m_failure = why;
    m_keepAlive = false;
    m_body.clear();
    m_body.shrink_to_fit();
    m_line.clear();
}

// Returns how many bytes were consumed. That is less than was given when the reply ends inside the
// input, as the loop stops at its last byte and leaves the rest to the caller. The piece that
// breaks a size limit is not counted either.
std::size_t HttpReplyParser::feed(std::string_view bytes) {
    std::size_t used = 0;
    if (!bytes.empty() && m_state == State::Reading) {
        m_started = true;
    }
    while (used < bytes.size() && m_state == State::Reading) {
        std::string_view rest = bytes.substr(used);
        switch (m_phase) {
        case Phase::Body:
        case Phase::ChunkData: {
            // Takes no more than the body or chunk still lacks, since the bytes after it belong to
            // the next line or lie outside this reply.
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::int64_t>(m_remaining, static_cast<std::int64_t>(rest.size())));
            if (!appendBody(rest.substr(0, n))) {
                return used;
            }
            used += n;
            m_remaining -= static_cast<std::int64_t>(n);
            if (m_remaining == 0) {
                if (m_phase == Phase::Body) {
                    m_state = State::Done;
                } else {
                    m_phase = Phase::ChunkDataEnd;
                }
            }
            break;
        }
        case Phase::ToClose:
            if (!appendBody(rest)) {
                return used;
            }
            used += rest.size();
            break;
        default: {
            // A line: the status line, a header, a chunk size, the end of a chunk or a trailer.
            const std::size_t end = rest.find('\n');
            const std::size_t taken = end == std::string_view::npos ? rest.size() : end + 1;
            const bool counted =
                m_phase == Phase::StatusLine || m_phase == Phase::Headers || m_phase == Phase::Trailers;
            if (counted) {
                // Counted before the line is complete, so a line that never ends is stopped too.
                // The sum runs on through interim replies and trailers, as nothing here resets it.
                m_headerBytes += taken;
                if (m_headerBytes > m_limits.maxHeaderBytes) {
                    fail(Failure::HeaderLimit);
                    return used;
                }
            } else {
                m_lineBytes += taken;
                if (m_lineBytes > kMaxChunkLine) {
                    fail(Failure::Malformed);
                    return used;
                }
            }
            used += taken;
            if (end == std::string_view::npos) {
                // The line is cut off by the end of the input; its start waits in m_line for the
                // next feed.
                m_line.append(rest);
                break;
            }
            std::string_view text = rest.substr(0, end);
            // A line that arrived in one piece is parsed straight from the input; only a split one
            // is joined in m_line.
            if (!m_line.empty()) {
                m_line.append(text);
                text = m_line;
            }
            // Removed only after joining, because the "\r" and the "\n" can come in different
            // pieces. A bare "\n" ends a line as well.
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
            }
            m_lineBytes = 0;
            line(text);
            // Must follow line(), since text may be a view into m_line. For the same reason a
            // handler must not read its text after calling fail, which clears m_line.
            m_line.clear();
            break;
        }
        }
    }
    return used;
}

void HttpReplyParser::close() {
    if (m_state != State::Reading) {
        return;
    }
    // Without a length or chunks the close is itself the end marker; in the other phases it means
    // that something is still due.
    if (m_phase == Phase::ToClose) {
        m_state = State::Done;
        return;
    }
    fail(Failure::Truncated);
}

bool HttpReplyParser::appendBody(std::string_view bytes) {
    // Compares with the room left instead of adding sizes, so the sum cannot overflow. The body
    // never outgrows the limit, so the difference is not negative.
    if (static_cast<std::int64_t>(bytes.size()) >
        m_limits.maxBodyBytes - static_cast<std::int64_t>(m_body.size())) {
        fail(Failure::BodyLimit);
        return false;
    }
    m_body.append(bytes);
    return true;
}

void HttpReplyParser::line(std::string_view text) {
    switch (m_phase) {
    case Phase::StatusLine:
        statusLine(text);
        return;
    case Phase::Headers:
        if (text.empty()) {
            headersEnded();
        } else {
            headerLine(text);
        }
        return;
    case Phase::ChunkSize:
        chunkSizeLine(text);
        return;
    // The line break after a chunk's data is read as a line that must be empty; other text there
    // means the chunk size did not match the data.
    case Phase::ChunkDataEnd:
        if (!text.empty()) {
            fail(Failure::Malformed);
            return;
        }
        m_phase = Phase::ChunkSize;
        return;
    case Phase::Trailers:
        // Trailers are read and dropped; a blank line ends the reply.
        if (text.empty()) {
            m_state = State::Done;
        }
        return;
    default:
        return;
    }
}

void HttpReplyParser::statusLine(std::string_view text) {
    // "HTTP/1.1 200 OK", the reason optional.
    if (text.size() < 12 || text.substr(0, 7) != "HTTP/1." || (text[7] != '0' && text[7] != '1') ||
        text[8] != ' ') {
        fail(Failure::Malformed);
        return;
    }
    int status = 0;
    for (std::size_t i = 9; i < 12; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            fail(Failure::Malformed);
            return;
        }
        status = status * 10 + (text[i] - '0');
    }
    // Exactly three digits are taken: "099" fails as below 100, and "HTTP/1.1 2000" because a
    // space must follow the third digit.
    if (status < 100 || (text.size() > 12 && text[12] != ' ')) {
        fail(Failure::Malformed);
        return;
    }
    m_status = status;
    m_http10 = text[7] == '0';
    // Runs again for the reply after an interim one, so none of the interim headers may carry over
    // into its framing.
    m_connectionClose = m_connectionKeepAlive = m_hasLength = m_chunked = m_otherCoding = false;
    m_lengthText.clear();
    m_codingText.clear();
    m_connectionText.clear();
    m_location.clear();
    m_folded = nullptr;
    m_phase = Phase::Headers;
}

void HttpReplyParser::headerLine(std::string_view text) {
    // front() needs a non-empty line, which line() ensures by sending blank ones to headersEnded.
    if (isBlank(text.front())) {
        // A folded line continues the header before it.
        if (m_folded)
            (this->*m_folded).append(" ").append(trim(text));
        return;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        fail(Failure::Malformed);
        return;
    }
    const std::string_view name = text.substr(0, colon);
    for (char c : name) {
        if (!isHttpTokenChar(c)) {
            fail(Failure::Malformed);
            return;
        }
    }
    const std::string_view value = trim(text.substr(colon + 1));
    // Cleared for each new header, so the folded lines of a header that is not kept are dropped
    // instead of being added to an earlier one. A length of "5" folded onto another "5" becomes "5
    // 5", which decimal refuses.
    m_folded = nullptr;
    if (sameHttpWord(name, "content-length")) {
        appendItem(m_lengthText, value);
        m_hasLength = true;
        m_folded = &HttpReplyParser::m_lengthText;
    } else if (sameHttpWord(name, "transfer-encoding")) {
        appendItem(m_codingText, value);
        m_folded = &HttpReplyParser::m_codingText;
    } else if (sameHttpWord(name, "connection")) {
        appendItem(m_connectionText, value);
        m_folded = &HttpReplyParser::m_connectionText;
    } else if (sameHttpWord(name, "location")) {
        // The first non-empty location wins; later ones are ignored along with their folded lines.
        if (m_location.empty()) {
            m_location = value;
            m_folded = &HttpReplyParser::m_location;
        }
    }
}

void HttpReplyParser::headersEnded() {
    forEachItem(m_connectionText, [this](std::string_view item) {
        m_connectionClose = m_connectionClose || sameHttpWord(item, "close");
        m_connectionKeepAlive = m_connectionKeepAlive || sameHttpWord(item, "keep-alive");
    });
    if (m_status < 200) {
        if (m_status == 101) {
            // An upgrade this client never asked for.
            fail(Failure::Malformed);
            return;
        }
        // An interim reply: the real one follows on the same connection.
        m_phase = Phase::StatusLine;
        return;
    }
    // HTTP/1.1 keeps the connection unless told to close, HTTP/1.0 only when keep-alive is named;
    // "close" outweighs both.
    m_keepAlive = !m_connectionClose && (!m_http10 || m_connectionKeepAlive);

    bool anyCoding = false;
    forEachItem(m_codingText, [this, &anyCoding](std::string_view item) {
        anyCoding = true;
        // Only a final "chunked" frames the body; any other coding would hand over undecoded bytes.
        if (m_chunked || !sameHttpWord(item, "chunked")) {
            m_otherCoding = true;
        }
        m_chunked = sameHttpWord(item, "chunked");
    });
    if (anyCoding && (m_otherCoding || !m_chunked)) {
        fail(Failure::Malformed);
        return;
    }

    std::int64_t length = -1;
    if (m_hasLength && !m_chunked) {
        // Repeated lengths must agree; anything else leaves the body's end unknown.
        bool agree = true;
        forEachItem(m_lengthText, [&](std::string_view item) {
            const std::int64_t v = decimal(item);
            if (v < 0 || (length >= 0 && v != length)) {
                agree = false;
            }
            length = v;
        });
        // A length header without a value leaves length at -1 and fails here, rather than being
        // read as a body up to the close.
        if (!agree || length < 0) {
            fail(Failure::Malformed);
            return;
        }
    }

    // These replies have no body whatever their headers declare, so a 304 with a length of 500
    // must not wait for 500 bytes.
    if (m_status == 204 || m_status == 304) {
        m_state = State::Done;
        return;
    }
    if (m_chunked) {
        // A length beside chunked framing may have fooled something on the way: no reuse.
        m_keepAlive = m_keepAlive && !m_hasLength;
        m_phase = Phase::ChunkSize;
        return;
    }
    if (length >= 0) {
        if (length > m_limits.maxBodyBytes) {
            fail(Failure::BodyLimit);
            return;
        }
        // Room for what is declared, up to a megabyte: a length is a claim, not bytes that came.
        m_body.reserve(static_cast<std::size_t>(std::min<std::int64_t>(length, 1 << 20)));
        m_remaining = length;
        m_phase = Phase::Body;
        // Finished here because feed handles the Body phase only when there are more bytes, and
        // none may come.
        if (length == 0) {
            m_state = State::Done;
        }
        return;
    }
    m_keepAlive = false;
    m_phase = Phase::ToClose;
}

void HttpReplyParser::chunkSizeLine(std::string_view text) {
    // "1a2b;name=value": hex digits, then extensions that are dropped.
    const std::size_t semicolon = text.find(';');
    const std::string_view digits = trim(text.substr(0, semicolon));
    if (digits.empty()) {
        fail(Failure::Malformed);
        return;
    }
    std::int64_t size = 0;
    for (char c : digits) {
        int v = -1;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (lower(c) >= 'a' && lower(c) <= 'f') {
            v = lower(c) - 'a' + 10;
        }
        if (v < 0) {
            fail(Failure::Malformed);
            return;
        }
        // With a limit of 1000 the shift gives 62: at 63 another digit means at least 1008. At 62
        // a final "f" still passes with 1007 and is caught by the check after the loop.
        if (size > (m_limits.maxBodyBytes >> 4)) {
            // The next digit would take it past the limit.
            fail(Failure::BodyLimit);
            return;
        }
        // "1a2b" runs through 1, 26, 418 and 6699.
        size = size * 16 + v;
    }
    if (size == 0) {
        m_phase = Phase::Trailers;
        return;
    }
    // Weighs the chunk against the room left by earlier chunks, so an oversized one is refused
    // before its data is read.
    if (size > m_limits.maxBodyBytes - static_cast<std::int64_t>(m_body.size())) {
        fail(Failure::BodyLimit);
        return;
    }
    m_remaining = size;
    m_phase = Phase::ChunkData;
}

} // namespace pv::net
