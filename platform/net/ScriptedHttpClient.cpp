/*
 * Keeps one shared record of requests, callbacks, automatic answers and queued outcomes for the
 * scripted client and the clients it creates. A get() goes through State::record, which logs the
 * request and, when a rule accepts its address, queues that rule's answer; otherwise the request
 * stays pending until a test answers it by index or by part of its address. Both ways meet in
 * State::answer, which moves a request from Pending to Queued. deliverPending then takes outcomes
 * off the queue and runs a callback only if the client that sent the request still exists.
 */
#include "platform/net/ScriptedHttpClient.h"

#include "platform/net/SendableAddress.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <deque>
#include <utility>

namespace pv::net {

namespace {

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, so a char above
               // 0x7F has to pass through unsigned char first.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

const std::string* RecordedRequest::header(std::string_view name) const {
    for (const auto& h : headers) {
        if (sameNameIgnoringCase(h.name, name)) {
            return &h.value;
        }
    }
    return nullptr;
}

// Held by shared_ptr from the scripted client and each Child, so the record outlives whichever of
// them goes first.
struct ScriptedHttpClient::State {
    struct Rule {
        UrlMatch match;
        Answer answer;
        int remaining; // 0: no end
    };
    struct Callback {
        HttpDone done;
        // Watches the sending client's m_alive without keeping it alive; once expired, the outcome
        // is dropped.
        std::weak_ptr<char> owner;
    };

    struct Queued {
        std::size_t index; // in requests; noRequest for an address refused before sending
        HttpReply reply;
        Callback refused; // the callback of a refused address, which has no request
    };
    static constexpr std::size_t noRequest = static_cast<std::size_t>(-1);

    std::vector<RecordedRequest> requests;
    // record() pushes to both vectors together, and nothing is erased from either, so an index
    // stays valid for both.
    std::vector<Callback> callbacks; // parallel to requests
    std::deque<Queued> queue;
    std::vector<Rule> rules;
    std::vector<std::string> refusedUrls;
    int clientCount = 0;

    void record(int client, std::weak_ptr<char> owner, const std::string& url, std::vector<Header> headers,
                HttpDone done) {
        // A refused address gets no index and no callbacks entry. Its callback travels inside the
        // queue item instead, so the failure still arrives at a delivery and not inside get().
        if (!isSendableAddress(url)) {
            refusedUrls.push_back(url);
            queue.push_back({noRequest, failure(HttpError::Transport), {std::move(done), std::move(owner)}});
            return;
        }
        RecordedRequest req;
        req.index = requests.size();
        req.client = client;
        req.url = url;
        req.headers = std::move(headers);
        requests.push_back(std::move(req));
        callbacks.push_back({std::move(done), std::move(owner)});

        const std::size_t index = requests.size() - 1;
        for (std::size_t i = 0; i < rules.size(); ++i) {
            if (!rules[i].match(url)) {
                continue;
            }
            // Settle the rule before running the test's answer, which may add rules of its own.
            Answer fn = rules[i].answer;
            // A rule added with times 2 goes 2, 1, 0 and is erased at its second answer. One added
            // with 0 skips the countdown and stays.
            if (rules[i].remaining > 0 && --rules[i].remaining == 0) {
                rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(i));
            }
            // The answer function may send requests of its own, which can reallocate the vector; a
            // reference into it would then dangle.
            const RecordedRequest copy = requests[index];
            answer(index, fn(copy));
            break;
        }
    }

    bool answer(std::size_t index, HttpReply reply) {
        // Only a pending request can be answered, so a second answer returns false and each
        // request is queued at most once.
        if (index >= requests.size() || requests[index].state != RecordedRequest::State::Pending) {
            return false;
        }
        requests[index].state = RecordedRequest::State::Queued;
        queue.push_back({index, std::move(reply), {}});
        return true;
    }

    bool answerMatching(std::string_view urlPart, HttpReply reply) {
        for (const auto& req : requests) {
            if (req.state == RecordedRequest::State::Pending && req.url.find(urlPart) != std::string::npos) {
                return answer(req.index, std::move(reply));
            }
        }
        return false;
    }
};

class ScriptedHttpClient::Child : public HttpClient {
public:
    Child(std::shared_ptr<State> state, int id)
        : m_state(std::move(state))
        , m_id(id) {}

    void get(const std::string& url, std::vector<Header> headers, HttpDone done) override {
        m_state->record(m_id, m_alive, url, std::move(headers), std::move(done));
    }

private:
    std::shared_ptr<State> m_state;
    int m_id;
    // The only strong reference to this token: destroying the client expires it in every callback
    // recorded for its requests.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

ScriptedHttpClient::UrlMatch ScriptedHttpClient::urlContains(std::string part) {
    return [part = std::move(part)](const std::string& url) { return url.find(part) != std::string::npos; };
}

ScriptedHttpClient::UrlMatch ScriptedHttpClient::anyUrl() {
    return [](const std::string&) { return true; };
}

HttpReply ScriptedHttpClient::reply(std::string body, int status) {
    HttpReply r;
    r.ok = true;
    r.body = std::move(body);
    r.status = status;
    return r;
}

HttpReply ScriptedHttpClient::failure(HttpError why) {
    HttpReply r;
    // A failure must carry a reason, so None is turned into Transport.
    r.error = why == HttpError::None ? HttpError::Transport : why;
    return r;
}

ScriptedHttpClient::ScriptedHttpClient()
    : m_state(std::make_shared<State>()) {}

ScriptedHttpClient::~ScriptedHttpClient() = default;

void ScriptedHttpClient::get(const std::string& url, std::vector<Header> headers, HttpDone done) {
    m_state->record(0, m_alive, url, std::move(headers), std::move(done));
}

std::unique_ptr<HttpClient> ScriptedHttpClient::createClient() {
    // Incremented before use: the first created client gets 1, which leaves 0 for the scripted
    // client itself.
    return std::make_unique<Child>(m_state, ++m_state->clientCount);
}

void ScriptedHttpClient::script(UrlMatch match, HttpReply answer, int times) {
    // Wraps the fixed reply in a function that returns a copy each time, so one rule can answer
    // many requests.
    script(
        std::move(match), [answer = std::move(answer)](const RecordedRequest&) { return answer; }, times);
}

void ScriptedHttpClient::script(UrlMatch match, Answer answer, int times) {
    // A negative count is raised to 0 and so means no end.
    m_state->rules.push_back({std::move(match), std::move(answer), std::max(times, 0)});
}

void ScriptedHttpClient::clearScripts() {
    m_state->rules.clear();
}

bool ScriptedHttpClient::answer(std::size_t index, HttpReply reply) {
    return m_state->answer(index, std::move(reply));
}

bool ScriptedHttpClient::respond(std::size_t index, std::string body, int status) {
    return m_state->answer(index, reply(std::move(body), status));
}

bool ScriptedHttpClient::fail(std::size_t index, HttpError why) {
    return m_state->answer(index, failure(why));
}

bool ScriptedHttpClient::respondMatching(std::string_view urlPart, std::string body, int status) {
    return m_state->answerMatching(urlPart, reply(std::move(body), status));
}

bool ScriptedHttpClient::failMatching(std::string_view urlPart, HttpError why) {
    return m_state->answerMatching(urlPart, failure(why));
}

std::size_t ScriptedHttpClient::deliverPending() {
    // Keep the state alive even if a callback destroys this object.
    std::shared_ptr<State> state = m_state;
    std::size_t ran = 0;
    // The count is taken once, before any callback runs. With two outcomes queued, if the first
    // callback sends a request that a script answers, that third outcome stays queued for the next
    // call.
    for (std::size_t n = state->queue.size(); n > 0; --n) {
        State::Queued item = std::move(state->queue.front());
        state->queue.pop_front();
        const std::size_t index = item.index;
        const bool wasSent = index != State::noRequest;
        // Move the callback out first: it may send requests, which grow the vectors.
        State::Callback cb = wasSent ? std::move(state->callbacks[index]) : std::move(item.refused);
        if (wasSent) {
            // A moved-from std::function is left in an unspecified state, so the slot is emptied
            // explicitly.
            state->callbacks[index] = {};
        }
        // Checked at delivery, not when answered: a callback that destroys another client also
        // drops that client's outcomes later in the same round.
        if (cb.owner.expired() || !cb.done) {
            if (wasSent) {
                state->requests[index].state = RecordedRequest::State::Dropped;
            }
            continue;
        }
        // Set before the callback runs, so a callback that looks at the record finds its own
        // request already delivered.
        if (wasSent) {
            state->requests[index].state = RecordedRequest::State::Delivered;
        }
        ++ran;
        cb.done(std::move(item.reply));
    }
    return ran;
}

std::size_t ScriptedHttpClient::deliverAll(std::size_t maxRounds) {
    std::shared_ptr<State> state = m_state;
    std::size_t ran = 0;
    // The round limit stops a chain in which every callback sends another request that a script
    // answers at once.
    for (std::size_t round = 0; round < maxRounds && !state->queue.empty(); ++round) {
        ran += deliverPending();
    }
    return ran;
}

// Refers to the live vector: a later get() may reallocate it, so references to its elements should
// not be kept across requests.
const std::vector<RecordedRequest>& ScriptedHttpClient::requests() const {
    return m_state->requests;
}

const std::vector<std::string>& ScriptedHttpClient::refused() const {
    return m_state->refusedUrls;
}

std::vector<std::size_t> ScriptedHttpClient::pending() const {
    std::vector<std::size_t> out;
    for (const auto& req : m_state->requests) {
        if (req.state == RecordedRequest::State::Pending) {
            out.push_back(req.index);
        }
    }
    return out;
}

// Also counts failures for refused addresses and outcomes whose client is already gone, since
// those leave the queue only at delivery.
std::size_t ScriptedHttpClient::queuedCount() const {
    return m_state->queue.size();
}

std::vector<std::string> ScriptedHttpClient::urls() const {
    std::vector<std::string> out;
    out.reserve(m_state->requests.size());
    for (const auto& req : m_state->requests) {
        out.push_back(req.url);
    }
    return out;
}

} // namespace pv::net
