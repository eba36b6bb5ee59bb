#pragma once

#include "service/Fixture.h"
#include "service/Query.h"

#include <string>
#include <string_view>
#include <vector>

namespace pv::service {

struct ApiReply {
    int status = 200;
    // With a parameter, so that the HTTP library sends the reply as it is: it compresses a bare
    // "application/json" with brotli at its top quality, about 2 ms for each small reply, which a
    // production service's dynamic replies do not cost.
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
};

struct ApiContext {
    // The plain-HTTP web address of the service ("http://127.0.0.1:8080/"), which serves the banner
    // images and the pages the banners link to.
    std::string webBase;
};

// The query families the API script answers.
const std::vector<std::string>& queryFamilies();
bool isQueryFamily(std::string_view family);

ApiReply errorReply(int status, std::string_view message);

// Answers one API query (after the access check).
ApiReply answerQuery(const Fixture& fixture, const Query& query, const ApiContext& context);

// One search's offers as the reply text; exactly "[]" when nothing matched.
std::string offersReply(const std::vector<const Offer*>& offers);

} // namespace pv::service
