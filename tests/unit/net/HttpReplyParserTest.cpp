/*
 * Tests the incremental parser for HTTP/1 replies, which is fed bytes as they arrive and told when
 * the connection closes. It stays in the Reading state until the reply is complete or has failed,
 * and it leaves bytes beyond the reply untaken. A large table of replies is run in several piece
 * sizes, because the result must depend only on the bytes and not on how they were split. The
 * remaining tests cover the redirect location, the time needed for many chunks, and the cap on
 * headers.
 */
#include "platform/net/HttpReplyParser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using pv::net::HttpReplyParser;
using State = HttpReplyParser::State;
using Failure = HttpReplyParser::Failure;

// Copies what the parser reports, so that it can still be compared after the parser is gone.
struct Outcome {
    State state;
    Failure failure;
    int status;
    bool keepAlive;
    std::string body;
    std::size_t used; // bytes taken of the input
};

// Feeds the input in pieces of `piece` bytes (0: all at once), then closes if asked.
Outcome parse(const std::string& input, std::size_t piece, bool closeAfter, HttpReplyParser::Limits limits) {
    HttpReplyParser p(limits);
    std::size_t used = 0;
    // The step is at least 1 even for an empty input, so it can never be zero.
    const std::size_t step = piece == 0 ? std::max<std::size_t>(input.size(), 1) : piece;
    // Feeding stops once the parser has finished or failed, so later pieces are not offered to it.
    for (std::size_t at = 0; at < input.size() && p.state() == State::Reading; at += step) {
        // feed returns how many bytes it took, which can be fewer than it was given when the reply
        // ends inside the piece. substr shortens the last piece by itself.
        used += p.feed(std::string_view(input).substr(at, step));
    }
    if (closeAfter) {
        // For a reply without a length or chunks, closing is what completes the body; for one that
        // is still expecting bytes, it is a truncation.
        p.close();
    }
    return {p.state(), p.failure(), p.status(), p.keepAlive(), p.body(), used};
}

// Failed cases expect an empty body and no reuse of the connection, even if part of the body had
// arrived. The status keeps the last one read: 0 when no status line was accepted, 200 when the
// failure came later.
struct Case {
    const char* name;
    std::string input;
    bool closeAfter; // the connection closes after the input
    State state;
    Failure failure;
    int status;
    bool keepAlive;
    std::string body;
    // Defaults to 0, so only the cases with bytes after the reply need to give it.
    std::size_t leftOver = 0; // bytes after the reply
};

// The first number caps the header bytes and the second the body bytes. Both are small so that
// short inputs can reach them.
const HttpReplyParser::Limits small{256, 100};

TEST(HttpReplyParser, ReadsRepliesWhateverPiecesTheyComeIn) {
    // Exactly the body limit of 100: this length passes, and with one more byte it fails.
    const std::string big(100, 'b');
    // Chunk sizes are hexadecimal: 1A is 26 letters, 65 is 101 and so one over the limit, and 32
    // plus 33 is 50 + 51 = 101. Lengths too large for 64 bits must fail as BodyLimit, not wrap
    // round to a small number. The two interim replies take 130 bytes each, and their sum of 260
    // passes the cap of 256, which shows that the header count is not reset between replies.
    const std::vector<Case> cases = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, State::Done, Failure::None,
         200, true, "hello"},
        {"no reason, bare line ends", "HTTP/1.1 404\nContent-Length: 2\n\nno", false, State::Done,
         Failure::None, 404, true, "no"},
        {"bytes after the reply are left", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", false,
         State::Done, Failure::None, 200, true, "ok", 5},
        {"zero length", "HTTP/1.1 500 Boom\r\ncontent-length:0\r\n\r\n", false, State::Done, Failure::None,
         500, true, ""},
        {"connection close", "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 1\r\n\r\nx", false,
         State::Done, Failure::None, 200, false, "x"},
        {"close among other tokens",
         "HTTP/1.1 200 OK\r\nConnection: upgrade, close\r\nContent-Length: 1\r\n\r\nx", false, State::Done,
         Failure::None, 200, false, "x"},
        {"http/1.0 closes by default", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", false, State::Done,
         Failure::None, 200, false, "x"},
        {"http/1.0 keep-alive", "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\nx",
         false, State::Done, Failure::None, 200, true, "x"},
        {"read to close", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nuntil the end", true, State::Done,
         Failure::None, 200, false, "until the end"},
        {"read to close, still open", "HTTP/1.1 200 OK\r\n\r\nsome", false, State::Reading, Failure::None,
         200, false, "some"},
        {"chunked with extensions and trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=\"v\"\r\nhello\r\n1A \r\n"
         "abcdefghijklmnopqrstuvwxyz\r\n0;last\r\nX-Trailer: 1\r\nX-Other: 2\r\n\r\nNEXT",
         false, State::Done, Failure::None, 200, true, "helloabcdefghijklmnopqrstuvwxyz", 4},
        {"chunked, bare line ends", "HTTP/1.1 200 OK\nTransfer-Encoding: Chunked\n\n3\nabc\n0\n\n", false,
         State::Done, Failure::None, 200, true, "abc"},
        {"chunked wins over a length, no reuse",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nz\r\n0\r\n\r\n",
         false, State::Done, Failure::None, 200, false, "z"},
        {"interim replies are skipped",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         false, State::Done, Failure::None, 200, true, "ok"},
        {"204 has no body", "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", false, State::Done,
         Failure::None, 204, true, ""},
        {"304 has no body", "HTTP/1.1 304 Not Modified\r\n\r\n", false, State::Done, Failure::None, 304, true,
         ""},
        {"repeated equal lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\nContent-Length: 2\r\n\r\nab",
         false, State::Done, Failure::None, 200, true, "ab"},
        {"folded header",
         "HTTP/1.1 200 OK\r\nConnection: keep-alive,\r\n close\r\nContent-Length: 1\r\n\r\nq", false,
         State::Done, Failure::None, 200, false, "q"},
        {"body at the limit", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + big, false, State::Done,
         Failure::None, 200, true, big},
        // Failures.
        {"declared length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\n", false,
         State::Failed, Failure::BodyLimit, 200, false, ""},
        {"huge declared length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", false,
         State::Failed, Failure::BodyLimit, 200, false, ""},
        {"chunk over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n65\r\n", false,
         State::Failed, Failure::BodyLimit, 200, false, ""},
        {"huge chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffffffffffff\r\n", false,
         State::Failed, Failure::BodyLimit, 200, false, ""},
        {"chunks adding up over the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n32\r\n" + std::string(50, 'c') + "\r\n33\r\n",
         false, State::Failed, Failure::BodyLimit, 200, false, ""},
        {"close-delimited over the limit", "HTTP/1.1 200 OK\r\n\r\n" + big + "!", false, State::Failed,
         Failure::BodyLimit, 200, false, ""},
        {"header block over the cap", "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(300, 'p') + "\r\n\r\n",
         false, State::Failed, Failure::HeaderLimit, 200, false, ""},
        {"interim replies count to the cap",
         "HTTP/1.1 100 Continue\r\nX: " + std::string(100, 'p') + "\r\n\r\nHTTP/1.1 100 Continue\r\nX: " +
             std::string(100, 'p') + "\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
         false, State::Failed, Failure::HeaderLimit, 100, false, ""},
        {"cut in the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345", true, State::Failed,
         Failure::Truncated, 200, false, ""},
        {"cut in the headers", "HTTP/1.1 200 OK\r\nContent-Le", true, State::Failed, Failure::Truncated, 200,
         false, ""},
        {"cut in a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true,
         State::Failed, Failure::Truncated, 200, false, ""},
        {"cut before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n", true,
         State::Failed, Failure::Truncated, 200, false, ""},
        {"closed before any byte", "", true, State::Failed, Failure::Truncated, 0, false, ""},
        {"not http", "SSH-2.0-OpenSSH\r\n\r\n", false, State::Failed, Failure::Malformed, 0, false, ""},
        {"http/2 status line", "HTTP/2 200\r\n\r\n", false, State::Failed, Failure::Malformed, 0, false, ""},
        {"status not three digits", "HTTP/1.1 20 OK\r\n\r\n", false, State::Failed, Failure::Malformed, 0,
         false, ""},
        {"status glued to the reason", "HTTP/1.1 200OK\r\n\r\n", false, State::Failed, Failure::Malformed, 0,
         false, ""},
        {"unasked upgrade", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false, State::Failed,
         Failure::Malformed, 101, false, ""},
        {"header without a colon", "HTTP/1.1 200 OK\r\nBroken\r\n\r\n", false, State::Failed,
         Failure::Malformed, 200, false, ""},
        {"blank before the colon", "HTTP/1.1 200 OK\r\nContent-Length : 1\r\n\r\nx", false, State::Failed,
         Failure::Malformed, 200, false, ""},
        {"lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         false, State::Failed, Failure::Malformed, 200, false, ""},
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, State::Failed,
         Failure::Malformed, 200, false, ""},
        {"a coding that is not decoded", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", false,
         State::Failed, Failure::Malformed, 200, false, ""},
        {"chunked not last", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", false,
         State::Failed, Failure::Malformed, 200, false, ""},
        {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
         State::Failed, Failure::Malformed, 200, false, ""},
        {"chunk data longer than said", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n",
         false, State::Failed, Failure::Malformed, 200, false, ""},
        {"endless chunk extension",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + std::string(5000, 'e'), false,
         State::Failed, Failure::Malformed, 200, false, ""},
    };
    for (const auto& c : cases) {
        // Whole, byte by byte, and in pieces of three: the outcome does not depend on the pieces.
        for (std::size_t piece : {0, 1, 3}) {
            // Names the case and the piece size, since a failure may occur with one way of
            // splitting only.
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const Outcome o = parse(c.input, piece, c.closeAfter, small);
            EXPECT_EQ(o.state, c.state);
            EXPECT_EQ(o.failure, c.failure);
            EXPECT_EQ(o.status, c.status);
            // The value combines version, Connection header and framing: HTTP/1.1 defaults to true
            // and 1.0 to false, and a body that runs to the close rules out reuse. So does a reply
            // with both a length and chunks, although it is read successfully.
            EXPECT_EQ(o.keepAlive, c.keepAlive);
            EXPECT_EQ(o.body, c.body);
            // Only a finished reply has a definite end to compare. For "okEXTRA" with a length of
            // 2, the count has to stop five bytes before the end of the input.
            if (c.state == State::Done) {
                EXPECT_EQ(o.used, c.input.size() - c.leftOver);
            }
        }
    }
}

TEST(HttpReplyParser, KeepsTheLocationAndKnowsWhenBytesStarted) {
    HttpReplyParser p({});
    EXPECT_FALSE(p.started());
    // The location has two blanks before it and one after it, which must not become part of the
    // value.
    p.feed("HTTP/1.1 302 Found\r\nLocation:  /next?a=1 \r\nContent-Length: 0\r\n\r\n");
    EXPECT_TRUE(p.started());
    EXPECT_EQ(p.state(), State::Done);
    EXPECT_EQ(p.location(), "/next?a=1");
    // A later reply's parser starts clean.
    HttpReplyParser q({});
    q.close();
    // A close before the first byte is also reported as Truncated, so started is what tells it
    // apart from a reply that was cut off midway.
    EXPECT_FALSE(q.started());
    EXPECT_EQ(q.failure(), Failure::Truncated);
}

// Two million one-byte chunks, fed in small pieces: every byte is read once, so it takes
// about as long as a plain body of that size, not longer with every chunk.
TEST(HttpReplyParser, ManySmallChunksTakeLinearTime) {
    const std::size_t chunks = 2u << 20;
    std::string input = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Each chunk takes six bytes: the size digit, a line end, the data byte and another line end.
    // Reserving them up front avoids repeated growth of a text of about 12 MiB.
    input.reserve(input.size() + chunks * 6 + 16);
    for (std::size_t i = 0; i < chunks; ++i) {
        input += "1\r\nk\r\n";
    }
    input += "0\r\n\r\n";
    const auto started = std::chrono::steady_clock::now();
    // The body limit of 16 MiB leaves ample room for the 2 MiB of data, so a failure here cannot
    // come from a limit.
    HttpReplyParser p({64 * 1024, 16 << 20});
    // The header takes 47 bytes and 1500 is a multiple of six, so the pieces in the chunk data end
    // right after a size digit and the parser has to resume in the middle of a size line.
    for (std::size_t at = 0; at < input.size(); at += 1500) {
        p.feed(std::string_view(input).substr(at, 1500));
    }
    // Taken before the checks, so the limit below applies to the feeding alone.
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(p.state(), State::Done);
    EXPECT_EQ(p.body().size(), chunks);
    EXPECT_LT(took, std::chrono::seconds(2));
}

// A header line that never ends is cut off at the cap, however it arrives, and memory stays there.
TEST(HttpReplyParser, EndlessHeaderLineStopsAtTheCap) {
    HttpReplyParser p({64 * 1024, 1 << 20});
    // The header line is left open on purpose; the pieces that follow contain no line end, so only
    // the cap can stop them.
    p.feed("HTTP/1.1 200 OK\r\nX-Long: ");
    const std::string piece(4096, 'h');
    std::size_t fed = 0;
    // The second condition ends the loop after 16 MiB if the cap does not work, so the test fails
    // instead of running forever.
    while (p.state() == State::Reading && fed < (1u << 24)) {
        p.feed(piece);
        fed += piece.size();
    }
    EXPECT_EQ(p.failure(), Failure::HeaderLimit);
    // The 25 bytes of the first feed are not in this count. Together with them the sixteenth piece
    // passes the cap, 16 * 4096 + 25 = 65561 against 65536, so fed ends at exactly 64 KiB;
    // accepting one more piece would break the check.
    EXPECT_LE(fed, 64u * 1024);
}

} // namespace
