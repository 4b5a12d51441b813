// Who may drive a running device: the token in the printed address, the page's
// cookie for it, --no-token, --listen on another loopback address, and what
// another user of the machine can reach. Each case runs `quorvel-sim run` in a
// child process on a device and a port of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include <fstream>
#include <sstream>
#include <thread>

#include "AccessToken.h"
#include "Device.h"
#include "LiveDeviceProcess.h"
#include "StreamClient.h"
#include "support/Command.h"
#include "support/Eventually.h"
#include "support/TemporaryDevice.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sends raw request bytes and gives what came back up to the end of the
// answer's header; empty when nothing came.
std::string answerHeader(const std::string& address, int port, const std::string& request) {
    boost::asio::io_context loop;
    boost::asio::ip::tcp::socket socket(loop);
    boost::system::error_code error;
    socket.connect({boost::asio::ip::make_address(address), static_cast<unsigned short>(port)}, error);
    if (error) return {};
    boost::asio::write(socket, boost::asio::buffer(request), error);
    std::string answer;
    boost::asio::read_until(socket, boost::asio::dynamic_buffer(answer), "\r\n\r\n", error);
    return answer.substr(0, answer.find("\r\n\r\n"));
}

std::string upgradeRequest(int port, const std::string& extraHeaders) {
    return "GET /api/stream HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           "Sec-WebSocket-Version: 13\r\n" +
           extraHeaders + "\r\n";
}

class AccessTest : public ::testing::Test {
protected:
    fs::path makeDevice(const std::string& name = "device") {
        const fs::path root = folder.root() / name;
        Device::initialize(root).setBattery(57, 100);
        return root;
    }

    TemporaryDevice folder;
};

TEST(AccessTokenTest, IsFreshEachTimeAndShownOnlyByTheRightHeaderOrCookie) {
    const AccessToken token = AccessToken::random(), other = AccessToken::random();
    EXPECT_EQ(token.text().size(), 2 * AccessToken::randomBytes);
    EXPECT_EQ(token.text().find_first_not_of("0123456789abcdef"), std::string::npos) << token.text();
    EXPECT_NE(token.text(), other.text());

    const std::string t = token.text();
    const std::string cookie = "quorvel-token-8080";
    struct Case {
        const char* name;
        std::string authorization, cookie;
        bool shown;
    };
    const Case cases[] = {
        {"bearer", "Bearer " + t, "", true},
        {"scheme in any case, spaces around", "  bEARER   " + t + " ", "", true},
        {"nothing", "", "", false},
        {"another token", "Bearer " + other.text(), "", false},
        {"the token cut short", "Bearer " + t.substr(0, t.size() - 1), "", false},
        {"the token and more", "Bearer " + t + "0", "", false},
        {"the token alone", t, "", false},
        {"another scheme", "Basic " + t, "", false},
        {"cookie", "", cookie + "=" + t, true},
        {"cookie among others", "", "a=1; " + cookie + "=" + other.text() + "; " + cookie + "=" + t + "; b=2", true},
        {"cookie of another port", "", "quorvel-token-8081=" + t, false},
        {"cookie with another token", "", cookie + "=" + other.text(), false},
        {"cookie without a value", "", cookie, false},
        {"wrong header, right cookie", "Bearer " + other.text(), cookie + "=" + t, true},
    };
    for (const Case& c : cases) EXPECT_EQ(token.shownBy(c.authorization, c.cookie, cookie), c.shown) << c.name;
    EXPECT_TRUE(token.matches(t));
    EXPECT_FALSE(token.matches(""));
}

// Every API path, the event stream and the WebSocket upgrade turn away a
// request without the token, with a wrong one, or with the right one in the
// query, before doing anything: 401, a JSON error that says how to get in,
// and the device as it was. The page's own files load without it.
TEST_F(AccessTest, WithoutTheTokenEveryApiPathAndBothStreamsGet401AndNothingChanges) {
    LiveDeviceProcess live(makeDevice());
    const json before = live.get("/api/state");
    ASSERT_EQ(before["foreground"], "SpringBoard");
    const std::string token = live.token();
    ASSERT_EQ(token.size(), 2 * AccessToken::randomBytes);
    EXPECT_EQ(live.url(), "http://127.0.0.1:" + std::to_string(live.port()) + "/?token=" + token);
    const std::string cookieName = "quorvel-token-" + std::to_string(live.port());
    std::string wrong = token;
    wrong.back() = wrong.back() == '0' ? '1' : '0';

    struct Request {
        std::string method, target, body;
    };
    const Request requests[] = {
        {"GET", "/api/state", ""},
        {"GET", "/api/screen.png", ""},
        {"HEAD", "/api/screen.png", ""},
        {"GET", "/api/events", ""},
        {"GET", "/api/views?process=SpringBoard", ""},
        {"GET", "/api/settings", ""},
        {"GET", "/api/recordings", ""},
        {"GET", "/api/day.svg", ""},
        {"GET", "/api/log?after=0", ""},
        {"GET", "/api/nothing-here", ""},
        {"POST", "/api/touch", R"({"phase": "began", "x": 40, "y": 100})"},
        {"POST", "/api/home", ""},
        {"POST", "/api/clock", R"({"advance": 300})"},
        {"POST", "/api/battery", R"({"none": true})"},
        {"POST", "/api/rotate", ""},
    };
    struct Credentials {
        const char* name;
        HttpClient::Headers headers;
        bool inQuery = false;
    };
    const Credentials credentials[] = {
        {"none", {}},
        {"a wrong token", {{"Authorization", "Bearer " + wrong}}},
        {"the token in the query", {}, true},
        {"a wrong cookie", {{"Cookie", cookieName + "=" + wrong}}},
        {"another port's cookie", {{"Cookie", "quorvel-token-1=" + token}}},
    };
    const HttpClient anonymous(live.port());
    for (const Request& request : requests) {
        for (const Credentials& shown : credentials) {
            std::string target = request.target;
            if (shown.inQuery) target += (target.find('?') == std::string::npos ? "?token=" : "&token=") + token;
            const auto answer = request.method == "POST" ? anonymous.post(target, request.body, shown.headers)
                                                         : anonymous.get(target, shown.headers);
            ASSERT_TRUE(answer) << request.method << " " << target;
            EXPECT_EQ(answer->status, 401) << request.method << " " << target << " with " << shown.name;
            EXPECT_EQ(answer->header("WWW-Authenticate"), "Bearer realm=\"quorvel-sim\"") << target;
            if (request.method == "HEAD") continue;
            const json body = json::parse(answer->body, nullptr, false);
            EXPECT_NE(body.value("error", "").find("open the address that quorvel-sim run printed"), std::string::npos)
                << target << ": " << answer->body;
        }
    }
    EXPECT_TRUE(answerHeader("127.0.0.1", live.port(), upgradeRequest(live.port(), "")).starts_with("HTTP/1.1 401"));
    EXPECT_TRUE(answerHeader("127.0.0.1", live.port(), upgradeRequest(live.port(), "Authorization: Bearer " + wrong + "\r\n"))
                    .starts_with("HTTP/1.1 401"));
    EXPECT_THROW(StreamClient(live.port(), ""), std::runtime_error);

    const json after = live.get("/api/state");
    for (const char* key : {"clock", "foreground", "orientation", "battery", "processes"})
        EXPECT_EQ(after[key], before[key]) << key;

    // The page's files hold nothing private, and load without it; nothing
    // beside them does, the address file least of all.
    for (const char* file : {"/", "/app.js", "/Api.js", "/style.css"})
        EXPECT_EQ(anonymous.get(file)->status, 200) << file;
    for (const std::string& elsewhere : {"/" + (folder.root() / "device/.live-address").string(), std::string("//etc/hostname"),
                                         std::string("/.//etc/hostname"), std::string("/..//etc/hostname")}) {
        const auto answer = anonymous.get(elsewhere);
        EXPECT_EQ(answer->status, 404) << elsewhere;
        EXPECT_EQ(answer->body.find(token), std::string::npos) << elsewhere;
    }
    // With it, both streams open.
    EXPECT_TRUE(answerHeader("127.0.0.1", live.port(), upgradeRequest(live.port(), "Authorization: Bearer " + token + "\r\n"))
                    .starts_with("HTTP/1.1 101"));
    StreamClient stream(live.port(), token);
    EXPECT_TRUE(stream.readUntil("snapshot"));
}

// The address printed signs a browser in: the page's first load trades the
// token for an HttpOnly, SameSite=Strict cookie of this device's port, and is
// sent on without the token; the cookie then opens the API and the stream. A
// wrong token in the page's address gets the page, and no cookie.
TEST_F(AccessTest, ThePageTradesTheTokenForACookieThatOpensTheApiAndTheStream) {
    LiveDeviceProcess live(makeDevice());
    const HttpClient anonymous(live.port());
    const std::string token = live.token();

    const auto signIn = anonymous.get("/?token=" + token);
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->status, 303);
    EXPECT_EQ(signIn->header("Location"), "/");
    EXPECT_EQ(signIn->header("Cache-Control"), "no-store");
    const std::string cookie = "quorvel-token-" + std::to_string(live.port()) + "=" + token;
    EXPECT_EQ(signIn->header("Set-Cookie"), cookie + "; Path=/; HttpOnly; SameSite=Strict");

    EXPECT_EQ(anonymous.get("/api/state", {{"Cookie", "theme=dark; " + cookie}})->status, 200);
    EXPECT_TRUE(answerHeader("127.0.0.1", live.port(), upgradeRequest(live.port(), "Cookie: " + cookie + "\r\n"))
                    .starts_with("HTTP/1.1 101"));

    const auto wrong = anonymous.get("/?token=" + AccessToken::random().text());
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 200);
    EXPECT_EQ(wrong->header("Set-Cookie"), "");
    EXPECT_NE(wrong->body.find("<html"), std::string::npos);
}

// --no-token lets every request in, and says so when the device starts; it
// goes only with 127.0.0.1.
TEST_F(AccessTest, NoTokenLetsEveryRequestInAndWarns) {
    const fs::path device = makeDevice();
    LiveDeviceProcess live(device, {"--clock", "manual", "--no-token"});
    EXPECT_EQ(live.url(), "http://127.0.0.1:" + std::to_string(live.port()) + "/");
    EXPECT_EQ(live.token(), "");
    EXPECT_EQ(HttpClient(live.port()).get("/api/state")->status, 200);
    StreamClient stream(live.port(), "");
    EXPECT_TRUE(stream.readUntil("snapshot"));
    EXPECT_NE(live.errors().find("warning: --no-token: every user of this machine can drive this device"), std::string::npos)
        << live.errors();

    const auto refused = runCommand({QUORVEL_SIM, "run", "--device", device.string(), "--no-token", "--listen", "127.0.0.2"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--listen excludes --no-token"), std::string::npos) << refused.err;
}

// --listen serves on that address only, with the token, and prints its
// address there followed by a QR code of it; Host and Origin must name that
// address. One that is no single interface's is refused.
TEST_F(AccessTest, ListenServesAnotherAddressWithTheTokenAndChecksItsHost) {
    const fs::path device = makeDevice();
    LiveDeviceProcess live(device, {"--clock", "manual", "--listen", "127.0.0.2"});
    const std::string port = std::to_string(live.port());
    EXPECT_EQ(live.host(), "127.0.0.2");
    EXPECT_EQ(live.url(), "http://127.0.0.2:" + port + "/?token=" + live.token());
    ASSERT_EQ(live.token().size(), 2 * AccessToken::randomBytes);
    // The QR code follows the address: lines of half blocks, as wide as they are
    // tall twice over.
    eventually([&] { return live.output().find("\n\u2588") != std::string::npos; }, 5s);

    EXPECT_EQ(live.client().get("/api/state")->status, 200);
    EXPECT_EQ(HttpClient(live.port(), "", "127.0.0.2").get("/api/state")->status, 401);
    for (const char* host : {"127.0.0.1", "localhost"})
        EXPECT_EQ(live.client().get("/api/state", {{"Host", std::string(host) + ":" + port}})->status, 403) << host;
    EXPECT_EQ(live.client().post("/api/home", "", {{"Origin", "http://127.0.0.2:" + port}})->status, 200);
    EXPECT_EQ(live.client().post("/api/home", "", {{"Origin", "http://127.0.0.1:" + port}})->status, 403);
    EXPECT_FALSE(HttpClient(live.port(), live.token(), "127.0.0.1", 2s).get("/api/state")) << "nothing on 127.0.0.1";

    for (const auto& [address, message] : {std::pair{"0.0.0.0", "name the address of one interface"},
                                           std::pair{"my-laptop", "it is no IP address"}}) {
        const auto refused = runCommand({QUORVEL_SIM, "run", "--device", device.string(), "--listen", address});
        EXPECT_EQ(refused.exitCode, 1) << address;
        EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    }
}

// A session that signs in, uses the API, both streams and the log leaves the
// token nowhere but in the address file: not in the log the device prints,
// not in its log lines or events, not in any other file of the device.
TEST_F(AccessTest, TheTokenIsWrittenNowhereButTheAddressFile) {
    const fs::path device = makeDevice();
    ASSERT_EQ(runCommand({QUORVEL_SIM, "defaults", "--device", device.string(), "write", "enabled", "-bool", "true"}).exitCode, 0);
    LiveDeviceProcess live(device);
    const std::string token = live.token();
    const HttpClient anonymous(live.port());
    ASSERT_EQ(anonymous.get("/?token=" + token)->status, 303);
    ASSERT_EQ(anonymous.get("/api/state?token=" + token)->status, 401);
    ASSERT_EQ(anonymous.get("/api/state", {{"Authorization", "Bearer " + token + "x"}})->status, 401);

    // Every event from the device's start up to the bar's failed reading, or
    // for half a minute at most.
    std::string events;
    std::thread listener([&] {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        live.client().stream("/api/events", [&](std::string_view piece) {
            events += piece;
            return events.find("Error in CFArrayGetCount") == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline;
        }, {{"Last-Event-ID", "0"}});
    });
    StreamClient stream(live.port(), token);
    const auto snapshot = stream.readUntil("snapshot");
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(live.post("/api/battery", R"({"none": true})").first, 200);
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 300})").first, 200);
    listener.join();
    ASSERT_NE(events.find("Error in CFArrayGetCount"), std::string::npos) << "the session logged something";
    const auto log = live.client().get("/api/log?after=0");
    ASSERT_TRUE(log);
    ASSERT_NE(log->body.find("Error in CFArrayGetCount"), std::string::npos);

    EXPECT_EQ(snapshot->dump().find(token), std::string::npos);
    EXPECT_EQ(events.find(token), std::string::npos);
    EXPECT_EQ(log->body.find(token), std::string::npos);
    EXPECT_TRUE(fs::exists(device / ".live-address"));
    live.stop(SIGTERM);
    EXPECT_FALSE(fs::exists(device / ".live-address")) << "there while the device runs only";
    EXPECT_EQ(live.errors().find(token), std::string::npos) << "the log the device printed";
    for (const auto& entry : fs::recursive_directory_iterator(device))
        if (entry.is_regular_file() && entry.path().filename() != ".live-address")
            EXPECT_EQ(readFile(entry.path()).find(token), std::string::npos) << entry.path();
}

// A user of this machine made for one test and removed after it, however the
// test ends.
class LocalUser {
public:
    LocalUser() : name_("quorvel-" + std::to_string(getpid()) + "-" + std::to_string(std::rand() % 100000)) {
        const auto made = runCommand({"/usr/sbin/useradd", "--create-home", "--shell", "/usr/sbin/nologin", name_});
        if (made.exitCode != 0) throw std::runtime_error("useradd " + name_ + " failed: " + made.err);
    }
    ~LocalUser() { runCommand({"/usr/sbin/userdel", "--remove", name_}); }
    LocalUser(const LocalUser&) = delete;
    LocalUser& operator=(const LocalUser&) = delete;

    // Runs a program as this user, with no other group.
    CommandResult run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"/usr/sbin/runuser", "-u", name_, "--"});
        return runCommand(arguments);
    }

private:
    std::string name_;
};

// Another user of the machine can reach the port but not the device: every
// request without the token gets 401, and the device folder, its address
// file, settings and battery are closed to them, also after the Settings app
// and the running device's battery wrote them anew.
TEST_F(AccessTest, AnotherLocalUserCanNeitherDriveTheDeviceNorReadItsFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to add a user of the machine for the test and remove it after";
    LocalUser other;
    // The folders above the device let anyone through, so only the device's own modes keep the other user out.
    fs::permissions(folder.root(), fs::perms(0755));
    const fs::path device = makeDevice();
    ASSERT_EQ(runCommand({QUORVEL_SIM, "settings", "--device", device.string(), "open", "Quorvel", "toggle", "enabled"}).exitCode, 0);
    LiveDeviceProcess live(device);
    ASSERT_EQ(live.post("/api/battery", R"({"discharge": 20})").first, 200);
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 3600})").first, 200);

    const std::string state = "http://127.0.0.1:" + std::to_string(live.port()) + "/api/state";
    for (const std::vector<std::string>& curl : {std::vector<std::string>{"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", state},
                                                 {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-X", "POST", "-d",
                                                  R"({"advance": 60})", "http://127.0.0.1:" + std::to_string(live.port()) + "/api/clock"},
                                                 {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", state + "?token="}}) {
        const auto reached = other.run(curl);
        EXPECT_EQ(reached.out, "401") << curl.back() << ": " << reached.err;
    }
    EXPECT_EQ(live.get("/api/state")["clock"], 3600) << "the other user's POST changed nothing";

    const std::string settings = (device / "var/mobile/Library/Preferences/com.veskarin.quorvel.plist").string();
    for (const std::string& file : {(device / ".live-address").string(), settings,
                                   (device / "sys/class/power_supply/BAT0/charge_now").string()}) {
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_NE(other.run({"cat", file}).exitCode, 0) << file;
    }
    EXPECT_NE(other.run({"ls", device.string()}).exitCode, 0);

    // The modes themselves, as the device and its processes left them after rewriting.
    EXPECT_EQ(fs::status(device).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(device / ".live-address").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    for (const auto& entry : fs::recursive_directory_iterator(device))
        if (!entry.is_symlink())
            EXPECT_EQ(entry.status().permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
                << entry.path();
}

}  // namespace
