#pragma once

// A network for tests: records every request of every client in order, and answers only when
// the test says so.
//
//   pv::net::ScriptedHttpClient net;
//   net.script(pv::net::ScriptedHttpClient::urlContains("list_ads=1"), net.reply("[]"));
//   auto client = net.createClient();            // what a screen would get
//   client->get(url, {{"X-key", key}}, done);     // recorded; nothing is delivered yet
//   net.respond(0, "[{\"id\":1}]");               // or net.fail(0)
//   net.deliverPending();                         // now `done` runs
//
// Outcomes run only inside deliverPending() / deliverAll(), never inside get(). An outcome for a
// client that was destroyed meanwhile is dropped, as the real client drops it. An address that
// the phone's URL parser refuses (see SendableAddress.h) is not sent: it is not recorded, no
// script answers it, and a transport failure is queued for it at once.

#include "platform/net/HttpClient.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pv::net {

struct RecordedRequest {
    enum class State {
        Pending,   ///< not answered yet
        Queued,    ///< answered, waiting for the next delivery
        Delivered, ///< its callback ran
        Dropped,   ///< answered after its client was gone: the callback never ran
    };

    std::size_t index = 0; ///< position in ScriptedHttpClient::requests()
    int client = 0;        ///< 0: the scripted client itself; 1, 2 ...: clients in creation order
    std::string url;
    std::vector<Header> headers;
    State state = State::Pending;

    /// The value of the first header of that name (compared without case), or nullptr.
    const std::string* header(std::string_view name) const;
};

class ScriptedHttpClient : public HttpClient, public HttpClientFactory {
public:
    using UrlMatch = std::function<bool(const std::string& url)>;
    using Answer = std::function<HttpReply(const RecordedRequest&)>;

    static UrlMatch urlContains(std::string part);
    static UrlMatch anyUrl();
    static HttpReply reply(std::string body, int status = 200);
    static HttpReply failure(HttpError why = HttpError::Transport);

    ScriptedHttpClient();
    ~ScriptedHttpClient() override;
    ScriptedHttpClient(const ScriptedHttpClient&) = delete;
    ScriptedHttpClient& operator=(const ScriptedHttpClient&) = delete;

    void get(const std::string& url, std::vector<Header> headers, HttpDone done) override;
    /// A client of its own for one caller; its requests land in the same record.
    std::unique_ptr<HttpClient> createClient() override;

    /// Automatic answers for requests made from now on. The first rule (in the order added) whose
    /// match accepts the address answers; `times` is how many requests it answers, 0 for no end.
    /// Answers are queued like respond() and run at the next delivery.
    void script(UrlMatch match, HttpReply answer, int times = 0);
    void script(UrlMatch match, Answer answer, int times = 0);
    void clearScripts();

    /// Answers the request at `index` if it is still pending; false otherwise.
    bool answer(std::size_t index, HttpReply reply);
    bool respond(std::size_t index, std::string body, int status = 200);
    bool fail(std::size_t index, HttpError why = HttpError::Transport);
    /// The same for the oldest pending request whose address contains `urlPart`.
    bool respondMatching(std::string_view urlPart, std::string body, int status = 200);
    bool failMatching(std::string_view urlPart, HttpError why = HttpError::Transport);

    /// Runs the outcomes queued so far, in the order they were answered; outcomes queued while
    /// they run (a callback that sends the next request of a chain) wait for the next call.
    /// Returns the number of callbacks that ran.
    std::size_t deliverPending();
    /// Delivers round after round until nothing is queued, at most `maxRounds` rounds.
    std::size_t deliverAll(std::size_t maxRounds = 10000);

    const std::vector<RecordedRequest>& requests() const;
    /// Indexes of the requests not answered yet, oldest first.
    std::vector<std::size_t> pending() const;
    std::size_t queuedCount() const;
    /// The addresses of every request so far, in order.
    std::vector<std::string> urls() const;
    /// The addresses refused before sending, in order.
    const std::vector<std::string>& refused() const;

private:
    struct State;
    class Child;
    std::shared_ptr<State> m_state;
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

} // namespace pv::net
