#pragma once

// Reads one HTTP/1.x reply to a GET from the bytes of a connection, as they come.
//
//   net::HttpReplyParser reply({64 * 1024, maxBodyBytes});
//   std::size_t used = reply.feed(bytes);          // again for every piece that arrives
//   if (connectionClosed) reply.close();
//   if (reply.state() == net::HttpReplyParser::State::Done) { use(reply.status(), reply.takeBody()); }
//
// The bytes come from outside: every byte is looked at once (linear time), the status line, the
// headers and the trailers together stay under the header cap, and the body under the body limit
// (a declared length or chunk over it fails at once). Interim 1xx replies are skipped. The body
// ends by Content-Length, by `Transfer-Encoding: chunked` (extensions and trailers read and
// dropped) or, when neither is given, at the close of the connection. No Qt.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pv::net {

class HttpReplyParser {
public:
    struct Limits {
        std::size_t maxHeaderBytes = 64 * 1024; ///< status lines, headers and trailers together
        std::int64_t maxBodyBytes = 16 * 1024 * 1024;
    };
    enum class State { Reading, Done, Failed };
    enum class Failure {
        None,
        Malformed,   ///< not an HTTP/1.x reply, or framing this client cannot read
        HeaderLimit, ///< the header block passed its cap
        BodyLimit,   ///< the body passed (or declared more than) the body limit
        Truncated,   ///< the connection closed before the reply was whole
    };

    explicit HttpReplyParser(Limits limits);

    /// Takes the next bytes; returns how many belong to this reply. After Done or Failed it takes
    /// none: bytes left over came after the reply.
    std::size_t feed(std::string_view bytes);
    /// The connection closed: ends a body read to the close, fails any other unfinished reply.
    void close();

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    /// True once any byte of a reply has been fed.
    bool started() const { return m_started; }
    /// The final status (after any 1xx); 0 until its status line is read.
    int status() const { return m_status; }
    /// Whether the connection may carry another request after this reply.
    bool keepAlive() const { return m_keepAlive; }
    /// The Location header of the final reply, trimmed; empty when none.
    const std::string& location() const { return m_location; }
    const std::string& body() const { return m_body; }
    std::string takeBody() { return std::move(m_body); }

private:
    enum class Phase { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailers, ToClose };
    enum class Framing { None, Length, Chunked, Close };

    void fail(Failure why);
    // One whole line (without its line end) of the status line, headers, chunk sizes or trailers.
    void line(std::string_view text);
    void statusLine(std::string_view text);
    void headerLine(std::string_view text);
    void headersEnded();
    void chunkSizeLine(std::string_view text);
    bool appendBody(std::string_view bytes);

    Limits m_limits;
    State m_state = State::Reading;
    Failure m_failure = Failure::None;
    Phase m_phase = Phase::StatusLine;
    Framing m_framing = Framing::None;
    bool m_started = false;
    std::string m_line; // a line begun in an earlier piece
    std::size_t m_headerBytes = 0;
    std::size_t m_lineBytes = 0; // of the chunk-size line now read
    int m_status = 0;
    bool m_http10 = false;
    bool m_keepAlive = false;
    bool m_connectionClose = false;
    bool m_connectionKeepAlive = false;
    bool m_hasLength = false;
    bool m_chunked = false;
    bool m_otherCoding = false;
    std::int64_t m_length = 0;
    std::int64_t m_remaining = 0; // of the body or the current chunk
    std::string m_location;
    std::string m_body;
    std::string m_lengthText, m_codingText, m_connectionText;
    // The kept header text a folded line continues; none after a header that is not kept.
    std::string HttpReplyParser::*m_folded = nullptr;
};

} // namespace pv::net
