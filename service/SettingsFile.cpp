/*
 * Builds the app's settings as JSON from the service's ports, CA path and credentials, and writes
 * them out through the secret file writer. The port numbers go in as given, so the inputs must
 * already hold the ports in use, not the 0 that asks for a free one.
 */
#include "service/SettingsFile.h"

#include "service/SecretFile.h"

namespace pv::service {

nlohmann::ordered_json buildSettings(const SettingsInputs& in) {
    const std::string web = "http://127.0.0.1:" + std::to_string(in.httpPort) + "/";
    nlohmann::ordered_json s;
    // Host and port only, without a scheme, unlike the web addresses below.
    s["serviceHost"] = "127.0.0.1:" + std::to_string(in.port);
    s["accessKey"] = in.credentials.accessKey;
    s["quickSearchPass"] = in.credentials.pass;
    s["analyticsAccount"] = "UA-4821937-2";
    s["redirectBase"] = web;
    s["iosReviewLink"] = "https://apps.example.test/app/pluvenar/id1048261735?action=write-review";
    s["androidReviewLink"] = "https://play.example.test/store/apps/details?id=com.pluvenar.app&reviewId=0";
    s["supportAddress"] = "support@pluvenar.example";
    s["siteName"] = "Pluvenar";
    s["siteAddress"] = "https://www.pluvenar.example/";
    s["facebookSharePage"] = "https://social.example.test/sharer/sharer.php";
    s["twitterTweetPage"] = "https://microblog.example.test/intent/tweet";
    s["iosStoreShortLink"] = "https://apps.example.test/pluvenar";
    s["androidStoreShortLink"] = "https://play.example.test/pluvenar";
    s["isAmazonApp"] = false;
    s["caFile"] = in.caFile;
    s["timeoutMs"] = 30000;
    s["maxReplyBytes"] = 16777216;
    s["analyticsCollector"] = web + "collect";
    return s;
}

bool writeSettings(const std::string& path, const SettingsInputs& inputs, std::string& error) {
    return writeSecretFile(path, buildSettings(inputs).dump(2) + "\n", error);
}

} // namespace pv::service
