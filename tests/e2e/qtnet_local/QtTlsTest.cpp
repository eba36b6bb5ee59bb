/*
 * Checks which servers an HTTPS client made by QtHttpNetwork accepts, depending on the CA file in
 * its options. The suite setup builds keys and certificates once in a temporary directory, and the
 * tests share them read-only through static members. A test starts local servers with a chosen
 * certificate, builds a network around a CA file, and then looks at the reply, at problem(), or at
 * the TLS settings. If the openssl tool fails, the tests are skipped rather than failed.
 */
#include "LocalServer.h"

#include "platform/qt/net/QtHttpClient.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using pv::net::HttpError;
using pv::qt::QtHttpNetwork;
using pv::qt::QtHttpOptions;

namespace {

// A throw-away certificate authority, a server certificate it signs for 127.0.0.1, one for
// another name, and an unrelated authority; made with the openssl tool once for the suite.
class QtTlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the X's inside the buffer it is given, so the template has to be a
        // writable string and not a literal.
        std::string tmpl = (fs::temp_directory_path() / "pv-tls-XXXXXX").string();
        s_dir = ::mkdtemp(tmpl.data());
        // The stream is a temporary that closes at the end of the statement, so the extension file
        // is complete on disk before openssl reads it.
        std::ofstream(s_dir / "ip.ext") << "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                                           "subjectAltName=IP:127.0.0.1\n";
        std::ofstream(s_dir / "name.ext") << "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                                             "subjectAltName=DNS:other.example.test\n";
        const std::string d = s_dir.string();
        const std::string q = " >/dev/null 2>&1";
        // With -nodes the private keys are written unencrypted, so no command stops to ask for a
        // passphrase.
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        // The order matters: ca.pem and ca.key must exist before the two x509 commands sign with
        // them, and each .csr must be written before it is signed. ca2 signs nothing; it serves
        // only as an authority that vouches for neither server.
        const std::string cmds[] = {
            "openssl req -x509" + ec + " -keyout " + d + "/ca.key -out " + d +
                "/ca.pem -days 2 -subj /CN=PvTestCA" +
                " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign" +
                q,
            "openssl req -x509" + ec + " -keyout " + d + "/ca2.key -out " + d +
                "/ca2.pem -days 2 -subj /CN=OtherCA" +
                " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign" +
                q,
            "openssl req" + ec + " -keyout " + d + "/srv.key -out " + d + "/srv.csr -subj /CN=127.0.0.1" + q,
            "openssl x509 -req -in " + d + "/srv.csr -CA " + d + "/ca.pem -CAkey " + d +
                "/ca.key -CAcreateserial -out " + d + "/srv.pem -days 2 -extfile " + d + "/ip.ext" + q,
            "openssl req" + ec + " -keyout " + d + "/name.key -out " + d +
                "/name.csr -subj /CN=other.example.test" + q,
            "openssl x509 -req -in " + d + "/name.csr -CA " + d + "/ca.pem -CAkey " + d +
                "/ca.key -CAcreateserial -out " + d + "/name.pem -days 2 -extfile " + d + "/name.ext" + q,
        };
        for (const auto& cmd : cmds) {
            // Stops at the first failure, since later commands read the files of earlier ones. The
            // text kept here becomes each test's skip message.
            if (std::system(cmd.c_str()) != 0) {
                s_problem = "openssl failed: " + cmd;
                return;
            }
        }
        // Two kinds of bad CA file: one without any PEM block, and one whose BEGIN and END markers
        // are present around text that cannot be decoded. The tests expect them to be noticed at
        // different moments.
        std::ofstream(s_dir / "not.pem") << "no certificate here\n";
        std::ofstream(s_dir / "broken.pem") << "-----BEGIN CERTIFICATE-----\nnot base64 at all\n"
                                               "-----END CERTIFICATE-----\n";
    }
    static void TearDownTestSuite() {
        // The error_code overload does not throw, so a failed clean-up cannot disturb the test
        // results.
        std::error_code ignored;
        fs::remove_all(s_dir, ignored);
    }

    void SetUp() override {
        if (!s_problem.empty()) {
            GTEST_SKIP() << s_problem;
        }
    }

    // Starts an HTTPS server with a certificate and key named relative to the suite's directory.
    // The route is registered before start(), and the caller must keep the returned pointer for as
    // long as it sends requests.
    static std::unique_ptr<LocalServer> serve(const std::string& cert, const std::string& key) {
        auto s = std::make_unique<LocalServer>((s_dir / cert).string(), (s_dir / key).string());
        s->server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[\"secure\"]", "application/json");
        });
        s->start();
        return s;
    }

    static std::string path(const char* name) { return (s_dir / name).string(); }

    static inline fs::path s_dir;
    static inline std::string s_problem;
};

TEST_F(QtTlsTest, PeerIsTrustedOnlyThroughTheCaFileAndOnlyForItsName) {
    auto good = serve("srv.pem", "srv.key");
    auto wrongName = serve("name.pem", "name.key");
    struct Case {
        const char* name;
        const char* caFile;
        LocalServer* server;
        bool ok;
    };
    const Case cases[] = {
        {"system roots only: our authority is unknown", "", good.get(), false},
        {"the authority from the CA file", "ca.pem", good.get(), true},
        {"an unrelated authority", "ca2.pem", good.get(), false},
        {"trusted authority, certificate for another name", "ca.pem", wrongName.get(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row without a file name passes an empty string straight on, because path() would turn
        // it into the directory itself.
        QtHttpNetwork net(QtHttpOptions{c.caFile[0] ? path(c.caFile) : "", 5000, 1 << 20});
        ASSERT_TRUE(net.problem().empty()) << net.problem();
        auto client = net.createClient();
        const auto heard = fetch(*client, c.server->url("/hello"), {{"X-key", "secret"}});
        EXPECT_EQ(heard->reply.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(heard->reply.status, 200);
            EXPECT_EQ(heard->reply.body, "[\"secure\"]");
        } else {
            // The failure must be reported as a TLS one, not as a general connection error, and
            // nothing of the body may come through.
            EXPECT_EQ(heard->reply.error, HttpError::Tls);
            EXPECT_TRUE(heard->reply.body.empty());
        }
    }
}

TEST_F(QtTlsTest, CaFileIsAddedToTheSystemRootsNotInPlaceOfThem) {
    // Built with default options, as the baseline for how system roots are found when no CA file
    // is given.
    QtHttpNetwork plain(QtHttpOptions{});
    QtHttpNetwork net(QtHttpOptions{path("ca.pem"), 5000, 1 << 20});
    ASSERT_TRUE(net.problem().empty()) << net.problem();
    const QList<QSslCertificate> ours = QSslCertificate::fromPath(QString::fromStdString(path("ca.pem")));
    // Exactly one certificate is required here, because ours[0] and the sizes compared below
    // depend on it.
    ASSERT_EQ(ours.size(), 1);
    const QList<QSslCertificate> trusted = net.tls().caCertificates();
    EXPECT_TRUE(trusted.contains(ours[0]));
    // The CA file keeps the system's roots as they were: looked up as a handshake needs one
    // (nothing parsed up front), or else all of them in the list beside ours.
    EXPECT_EQ(net.systemRootsOnDemand(), plain.systemRootsOnDemand());
    if (net.systemRootsOnDemand()) {
        EXPECT_EQ(trusted.size(), 1);
    } else {
        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        // With 140 system roots, for example, the list must hold 141. The loop then makes sure
        // that none of them was dropped.
        EXPECT_EQ(trusted.size(), system.size() + 1);
        for (const auto& root : system) {
            EXPECT_TRUE(trusted.contains(root));
        }
    }
    // Adding an authority must leave peer verification switched on.
    EXPECT_EQ(net.tls().peerVerifyMode(), QSslSocket::VerifyPeer);
}

TEST_F(QtTlsTest, UnusableCaFileIsReported) {
    // missing.pem is never created by the setup. For both files the problem must be known straight
    // after construction, without any client or request.
    for (const std::string& file : {path("missing.pem"), path("not.pem")}) {
        SCOPED_TRACE(file);
        QtHttpNetwork net(QtHttpOptions{file, 5000, 1 << 20});
        EXPECT_FALSE(net.problem().empty());
    }
}

// The file is only looked at when the network is made; a certificate found unreadable when the
// TLS settings are first made is reported then, and its authority is trusted nowhere.
TEST_F(QtTlsTest, UnreadableCertificateInTheCaFileFailsItsPeers) {
    // This is the certificate the first test accepts through ca.pem, so what differs here is the
    // CA file.
    auto good = serve("srv.pem", "srv.key");
    QtHttpNetwork net(QtHttpOptions{path("broken.pem"), 5000, 1 << 20});
    auto client = net.createClient();
    const auto heard = fetch(*client, good->url("/hello"), {{"X-key", "secret"}});
    EXPECT_FALSE(heard->reply.ok);
    EXPECT_EQ(heard->reply.error, HttpError::Tls);
    // Read only after the request, unlike in the other tests.
    EXPECT_FALSE(net.problem().empty());
}

} // namespace
