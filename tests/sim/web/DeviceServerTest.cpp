// The live device's network side as many clients, slow ones and hostile ones
// meet it: `quorvel-sim run` in a child process on a device and a port of its
// own. Times are printed for the record, never asserted; every wait has a
// watchdog.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include "Device.h"
#include "LiveDeviceProcess.h"
#include "StreamClient.h"
#include "support/BarOnDevice.h"
#include "support/Eventually.h"
#include "support/TemporaryDevice.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// How many entries a /proc folder of the process holds: its descriptors, its threads.
std::size_t entries(pid_t pid, const char* folder) {
    std::error_code error;
    std::size_t count = 0;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/" + folder, error);
         !error && it != fs::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

// A plain TCP connection to the server, for clients that misbehave on purpose.
class RawConnection {
public:
    explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { close(); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    bool send(const std::string& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
    // What the server sent until it closed the connection, or until the timeout.
    std::string readAll(std::chrono::milliseconds timeout, bool* closed = nullptr) {
        std::string text;
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd ready{fd_, POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, int(left)) <= 0) break;
            char buffer[4096];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (closed) *closed = true;
                break;
            }
            text.append(buffer, std::size_t(n));
        }
        return text;
    }
    // What the server sent until `text` came, or until the timeout.
    std::string readUntil(const std::string& text, std::chrono::milliseconds timeout) {
        std::string got;
        const auto deadline = Clock::now() + timeout;
        while (got.find(text) == std::string::npos && Clock::now() < deadline) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, std::size_t(n));
        }
        return got;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    bool connected_ = false;
};

// A request's Host and Authorization lines for the device.
std::string hostAndToken(const LiveDeviceProcess& live) {
    return "Host: 127.0.0.1:" + std::to_string(live.port()) + "\r\nAuthorization: Bearer " + live.token() + "\r\n";
}

std::string stateRequest(const LiveDeviceProcess& live, bool keepAlive = false) {
    return "GET /api/state HTTP/1.1\r\n" + hostAndToken(live) + (keepAlive ? "" : "Connection: close\r\n") + "\r\n";
}

// A screen update as the stream sends it (ScreenUpdateMessage), each tile's
// pixels as straight RGBA.
struct Update {
    int width = 0, height = 0;
    std::uint64_t sequence = 0;
    struct Tile {
        int x, y, width, height;
        std::string rgba;
    };
    std::vector<Tile> tiles;

    // A PNG tile's pixels, read by Cairo, as straight RGBA; only opaque ones,
    // which is all a screen shows.
    static bool decodePng(Tile& tile) {
        std::string_view png = tile.rgba;
        cairo_surface_t* image = cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* data, unsigned int length) {
                auto* rest = static_cast<std::string_view*>(closure);
                if (rest->size() < length) return CAIRO_STATUS_READ_ERROR;
                std::copy_n(rest->data(), length, data);
                rest->remove_prefix(length);
                return CAIRO_STATUS_SUCCESS;
            },
            &png);
        const bool fits = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
                          cairo_image_surface_get_width(image) == tile.width &&
                          cairo_image_surface_get_height(image) == tile.height;
        std::string rgba;
        for (int y = 0; fits && y < tile.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image) +
                                                                      y * cairo_image_surface_get_stride(image));
            for (int x = 0; x < tile.width; ++x)
                rgba += {char(row[x] >> 16), char(row[x] >> 8), char(row[x]), char(row[x] >> 24)};
        }
        cairo_surface_destroy(image);
        if (fits) tile.rgba = std::move(rgba);
        return fits;
    }

    static std::optional<Update> read(const std::string& bytes) {
        auto u16 = [&](std::size_t at) { return int(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8); };
        auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
        if (bytes.size() < 16 || bytes[0] != 1) return std::nullopt;
        Update update{u16(4), u16(6), std::uint64_t(u32(8)) | std::uint64_t(u32(12)) << 32, {}};
        std::size_t at = 16;
        for (int i = 0; i < u16(2); ++i) {
            if (at + 16 > bytes.size()) return std::nullopt;
            Tile tile{u16(at), u16(at + 2), u16(at + 4), u16(at + 6), {}};
            const int encoding = bytes[at + 8];
            const std::size_t length = u32(at + 12);
            at += 16;
            if (at + length > bytes.size()) return std::nullopt;
            tile.rgba = bytes.substr(at, length);
            at += length;
            if (encoding == 1 && !decodePng(tile)) return std::nullopt;
            if (tile.rgba.size() != std::size_t(tile.width) * tile.height * 4) return std::nullopt;
            update.tiles.push_back(std::move(tile));
        }
        return update;
    }

    // The RGBA of a screen pixel, from the tile that holds it.
    std::optional<std::array<int, 4>> at(int x, int y) const {
        for (const Tile& tile : tiles)
            if (x >= tile.x && y >= tile.y && x < tile.x + tile.width && y < tile.y + tile.height) {
                const std::size_t offset = (std::size_t(y - tile.y) * tile.width + (x - tile.x)) * 4;
                return std::array<int, 4>{std::uint8_t(tile.rgba[offset]), std::uint8_t(tile.rgba[offset + 1]),
                                          std::uint8_t(tile.rgba[offset + 2]), std::uint8_t(tile.rgba[offset + 3])};
            }
        return std::nullopt;
    }
};

// The next screen update on a stream; nothing when none came in time. The
// text messages before it go to `texts`.
std::optional<Update> nextUpdate(StreamClient& stream, std::vector<json>& texts) {
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        auto message = stream.read(20s);
        if (message.kind == StreamClient::Message::Kind::binary) return Update::read(message.bytes);
        if (message.kind != StreamClient::Message::Kind::text) return std::nullopt;
        texts.push_back(message.json());
    }
    return std::nullopt;
}

class DeviceServerTest : public ::testing::Test {
protected:
    // A device with the bar on and the battery at 57 %.
    fs::path makeDevice() { return makeBarOnDevice(folder.root() / "device"); }

    // What no hostile client may change.
    static json lasting(const json& state) {
        return {state["foreground"], state["processes"], state["clock"], state["battery"]};
    }

    TemporaryDevice folder;
};

TEST_F(DeviceServerTest, TheStreamShowsTheScreenAndTakesTouchesAndTheHomeButton) {
    LiveDeviceProcess live(makeDevice());
    StreamClient stream(live.port(), live.token());
    const auto snapshot = stream.readUntil("snapshot");
    ASSERT_TRUE(snapshot);
    EXPECT_EQ((*snapshot)["state"]["model"]["name"], "small");
    EXPECT_EQ((*snapshot)["state"]["foreground"], "SpringBoard");
    EXPECT_TRUE((*snapshot)["settings"]["settings"].value("enabled", false)) << snapshot->dump();

    // The first update is the whole screen: the orange bar over 57 % of the top row.
    std::vector<json> events;
    auto update = nextUpdate(stream, events);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->width, 640);
    EXPECT_EQ(update->height, 1136);
    EXPECT_GT(update->sequence, 0u);
    auto orange = update->at(20, 1), past = update->at(372, 1);
    ASSERT_TRUE(orange && past);
    EXPECT_EQ(*orange, (std::array<int, 4>{255, 128, 0, 255}));
    EXPECT_EQ(*past, (std::array<int, 4>{0, 0, 0, 255}));

    // The bar's readings come without asking for views: in the snapshot, or
    // as the home screen reports its bar once it drew.
    json bar = (*snapshot)["bars"].empty() ? json() : (*snapshot)["bars"][0];
    for (const json& event : events)
        if (event["type"] == "bar") bar = event["data"];
    if (bar.is_null()) bar = stream.readUntil("bar").value_or(json())["data"];
    EXPECT_EQ(bar["process"], "SpringBoard") << snapshot->dump();
    EXPECT_DOUBLE_EQ(bar["reading"].get<double>(), 0.57);
    EXPECT_EQ(bar["frame"], json::parse("[0.0, 0.0, 320.0, 2.0]"));

    // The Settings icon tapped over the stream opens the Settings app.
    ASSERT_TRUE(stream.send({{"type", "drawn"}, {"sequence", update->sequence}}));
    const json views = live.get("/api/views?process=SpringBoard");
    std::function<std::optional<std::pair<double, double>>(const json&)> centre = [&](const json& view) -> std::optional<std::pair<double, double>> {
        if (view.value("text", "") == "Settings")
            return std::pair{view["frame"][0].get<double>() + view["frame"][2].get<double>() / 2,
                             view["frame"][1].get<double>() + view["frame"][3].get<double>() / 2};
        for (const auto& child : view["subviews"])
            if (auto found = centre(child)) return found;
        return std::nullopt;
    };
    const auto settings = centre(views);
    ASSERT_TRUE(settings);
    stream.send({{"type", "touch"}, {"id", 1}, {"phase", "began"}, {"x", settings->first}, {"y", settings->second}});
    stream.send({{"type", "touch"}, {"id", 2}, {"phase", "ended"}, {"x", settings->first}, {"y", settings->second}});
    const auto foreground = stream.readUntil("foreground");
    ASSERT_TRUE(foreground);
    EXPECT_EQ((*foreground)["data"]["process"], "Preferences");

    ASSERT_TRUE(stream.send({{"type", "home"}, {"id", 3}}));
    std::optional<json> answer;
    while ((answer = stream.readUntil("answer")) && (*answer)["id"] != 3) {
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["result"]["foreground"], "SpringBoard");
    EXPECT_EQ(live.get("/api/state")["foreground"], "SpringBoard");
}

// The picture a touch makes goes out before the touch's answer: the browser
// takes a stream's messages one after another, and the picture is what the
// person at the page waits for.
TEST_F(DeviceServerTest, ATouchsPictureGoesOutBeforeItsAnswer) {
    LiveDeviceProcess live(makeDevice());
    StreamClient stream(live.port(), live.token());
    ASSERT_TRUE(stream.readUntil("snapshot"));
    using Kind = StreamClient::Message::Kind;
    std::uint64_t shown = 0;
    // Reads, drawing every update that comes, until the answer to `id`;
    // nothing when the stream closed, went quiet or brought an unreadable update.
    const auto answerTo = [&](int id) -> std::optional<json> {
        for (;;) {
            auto message = stream.read(20s);
            if (message.kind == Kind::binary) {
                const auto update = Update::read(message.bytes);
                if (!update) return std::nullopt;
                shown = update->sequence;
                if (!stream.send({{"type", "drawn"}, {"sequence", shown}})) return std::nullopt;
            } else if (message.kind != Kind::text) {
                return std::nullopt;
            } else if (json text = message.json(); text.value("type", "") == "answer" && text.value("id", 0) == id) {
                return text;
            }
        }
    };
    // Draws updates until the page shows `sequence`: then no update is on its
    // way, since nothing else changes the screen meanwhile.
    const auto drawUpTo = [&](std::uint64_t sequence) {
        while (shown < sequence) {
            auto message = stream.read(20s);
            if (message.kind == Kind::text) continue;
            const auto update = message.kind == Kind::binary ? Update::read(message.bytes) : std::nullopt;
            if (!update) return false;
            shown = update->sequence;
            if (!stream.send({{"type", "drawn"}, {"sequence", shown}})) return false;
        }
        return true;
    };
    // Once the home screen showed itself, a move with no touch down changes
    // nothing, and its answer tells the screen's sequence.
    std::vector<json> texts;
    const auto first = nextUpdate(stream, texts);
    ASSERT_TRUE(first);
    shown = first->sequence;
    ASSERT_TRUE(stream.send({{"type", "drawn"}, {"sequence", shown}}));
    int id = 0;
    ASSERT_TRUE(stream.send({{"type", "touch"}, {"id", ++id}, {"phase", "moved"}, {"x", 1}, {"y", 1}}));
    auto answer = answerTo(id);
    ASSERT_TRUE(answer && answer->contains("screen"));
    // The Clock icon, second in the first row: pressed it shows highlighted,
    // released it shows plain again and opens nothing.
    for (const char* phase : {"began", "ended"}) {
        ASSERT_TRUE(drawUpTo((*answer)["screen"].get<std::uint64_t>())) << phase;
        const std::uint64_t before = shown;
        ASSERT_TRUE(stream.send({{"type", "touch"}, {"id", ++id}, {"phase", phase}, {"x", 120}, {"y", 70}}));
        answer = answerTo(id);
        ASSERT_TRUE(answer && answer->contains("screen")) << phase;
        EXPECT_GT((*answer)["screen"].get<std::uint64_t>(), before) << phase << ": the touch changed the picture";
        EXPECT_GE(shown, (*answer)["screen"].get<std::uint64_t>())
            << phase << ": the answer came before the picture the touch made";
    }
    EXPECT_EQ(live.get("/api/state")["foreground"], "SpringBoard");
}

// Two screen updates may be on their way to the page, so the next is made and
// sent while the page still draws the last; a page that draws nothing is sent
// no more than two however often the screen changes, and one that says it drew
// them gets the screen's latest.
TEST_F(DeviceServerTest, AtMostTwoScreenUpdatesAreOnTheirWayToAPageThatHasNotDrawnThem) {
    LiveDeviceProcess live(makeDevice());
    StreamClient stream(live.port(), live.token());
    ASSERT_TRUE(stream.readUntil("snapshot"));
    using Kind = StreamClient::Message::Kind;
    std::vector<Update> updates;
    // Reads until the answer to `id`, keeping the updates that come meanwhile;
    // false when the stream closed, went quiet or brought an unreadable update.
    const auto readUntilAnswer = [&](int id) {
        for (;;) {
            auto message = stream.read(20s);
            if (message.kind != Kind::binary && message.kind != Kind::text) return false;
            if (message.kind == Kind::binary) {
                auto update = Update::read(message.bytes);
                if (!update) return false;
                updates.push_back(std::move(*update));
            } else if (message.json().value("type", "") == "answer" && message.json().value("id", 0) == id) {
                return true;
            }
        }
    };
    int id = 0;
    // Gives the device time to send what it would, then reads up to the answer
    // of a move with no touch down, which changes nothing.
    const auto settle = [&] {
        std::this_thread::sleep_for(300ms);
        return stream.send({{"type", "touch"}, {"id", ++id}, {"phase", "moved"}, {"x", 1}, {"y", 1}}) && readUntilAnswer(id);
    };
    // The Clock icon pressed and released again and again: each touch changes
    // the picture, and none is said drawn.
    for (int i = 0; i < 6; ++i)
        for (const char* phase : {"began", "ended"}) {
            ASSERT_TRUE(stream.send({{"type", "touch"}, {"id", ++id}, {"phase", phase}, {"x", 120}, {"y", 70}}));
            ASSERT_TRUE(readUntilAnswer(id)) << phase;
        }
    ASSERT_TRUE(settle());
    ASSERT_EQ(updates.size(), 2u) << "the second update did not wait for the first to be drawn, or never came";
    EXPECT_LT(updates[0].sequence, updates[1].sequence);
    const std::uint64_t latest = live.get("/api/state")["screen"].get<std::uint64_t>();
    EXPECT_LT(updates[1].sequence, latest) << "the touches did not change the picture after the second update";

    // The first drawn: one more comes, from where the second left off.
    ASSERT_TRUE(stream.send({{"type", "drawn"}, {"sequence", updates[0].sequence}}));
    ASSERT_TRUE(settle());
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[2].sequence, latest);
    // A drawn for an update already counted as drawn is refused, and changes nothing.
    ASSERT_TRUE(stream.send({{"type", "drawn"}, {"sequence", updates[0].sequence}}));
    const auto refused = stream.readUntil("error");
    ASSERT_TRUE(refused);
    // The last drawn counts for the one before it: nothing is left on its way,
    // and the next two changes of the screen come at once, each on its own.
    ASSERT_TRUE(stream.send({{"type", "drawn"}, {"sequence", updates[2].sequence}}));
    for (const char* phase : {"began", "ended"}) {
        ASSERT_TRUE(stream.send({{"type", "touch"}, {"id", ++id}, {"phase", phase}, {"x", 120}, {"y", 70}}));
        ASSERT_TRUE(readUntilAnswer(id)) << phase;
    }
    ASSERT_TRUE(settle());
    ASSERT_EQ(updates.size(), 5u);
    EXPECT_LT(updates[3].sequence, updates[4].sequence);
    EXPECT_EQ(updates[4].sequence, live.get("/api/state")["screen"].get<std::uint64_t>());
}

TEST_F(DeviceServerTest, AHundredStreamClientsAllHearOneChange) {
    LiveDeviceProcess live(makeDevice());
    constexpr int clients = 100;
    std::vector<std::unique_ptr<StreamClient>> streams;
    for (int i = 0; i < clients; ++i) {
        streams.push_back(std::make_unique<StreamClient>(live.port(), live.token()));
        ASSERT_TRUE(streams.back()->readUntil("snapshot")) << "client " << i;
    }
    std::vector<double> heardAfter(clients, -1);
    const auto changed = Clock::now();
    std::vector<std::thread> listeners;
    for (int i = 0; i < clients; ++i)
        listeners.emplace_back([&, i] {
            if (auto battery = streams[i]->readUntil("battery", 30s); battery && (*battery)["data"]["current"] == 80)
                heardAfter[i] = milliseconds(Clock::now() - changed);
        });
    ASSERT_EQ(live.post("/api/battery", R"({"current": 80, "max": 100})").first, 200);
    for (auto& listener : listeners) listener.join();
    EXPECT_EQ(std::count(heardAfter.begin(), heardAfter.end(), -1.0), 0) << "clients that did not hear the change";
    std::cout << "[ figures  ] " << clients << " streams heard a battery change " << *std::min_element(heardAfter.begin(), heardAfter.end())
              << " to " << *std::max_element(heardAfter.begin(), heardAfter.end()) << " ms after the request (median "
              << median(heardAfter) << " ms)\n";
}

TEST_F(DeviceServerTest, TheStreamTellsOfEveryChangeToTheSettingsFile) {
    const fs::path root = makeDevice();
    const fs::path file = root / "var/mobile/Library/Preferences/com.veskarin.quorvel.plist";
    LiveDeviceProcess live(root);
    StreamClient stream(live.port(), live.token());
    ASSERT_TRUE(stream.readUntil("snapshot"));
    const auto plist = [](const std::string& body) { return "<plist version=\"1.0\"><dict>" + body + "</dict></plist>"; };

    // Replaced by a rename, as the settings bundle writes it.
    std::ofstream(root / "replacement.plist") << plist("<key>enabled</key><false/><key>height</key><real>3</real>");
    fs::rename(root / "replacement.plist", file);
    auto event = stream.readUntil("settings");
    ASSERT_TRUE(event);
    EXPECT_FALSE((*event)["data"]["settings"]["enabled"].get<bool>()) << event->dump();
    EXPECT_EQ((*event)["data"]["settings"]["height"], 3.0);

    // Written in place with what is no property list.
    std::ofstream(file) << "not a property list";
    event = stream.readUntil("settings");
    ASSERT_TRUE(event);
    EXPECT_TRUE((*event)["data"].contains("error")) << event->dump();

    // Removed.
    fs::remove(file);
    event = stream.readUntil("settings");
    ASSERT_TRUE(event);
    EXPECT_TRUE((*event)["data"]["settings"].is_null()) << event->dump();
}

TEST_F(DeviceServerTest, IdleHalfSentConnectionsDoNotDelayTheState) {
    LiveDeviceProcess live(makeDevice());
    auto timeState = [&] {
        std::vector<double> times;
        for (int i = 0; i < 40; ++i) {
            const auto start = Clock::now();
            auto answer = live.client().get("/api/state");
            times.push_back(milliseconds(Clock::now() - start));
            EXPECT_TRUE(answer && answer->status == 200);
        }
        return median(times);
    };
    const double without = timeState();
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 60; ++i) {
        idle.push_back(std::make_unique<RawConnection>(live.port()));
        ASSERT_TRUE(idle.back()->connected());
        ASSERT_TRUE(idle.back()->send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(live.port()) + "\r\nX-Wait: "));
    }
    const double with = timeState();
    std::cout << "[ figures  ] GET /api/state: median " << without << " ms alone, " << with << " ms beside 60 half-sent requests\n";
    // The server gives up on each within its request deadline, without an answer.
    for (auto& connection : idle) {
        bool closed = false;
        EXPECT_EQ(connection->readAll(15s, &closed), "");
        EXPECT_TRUE(closed);
    }
}

TEST_F(DeviceServerTest, ClosedClientsGiveBackEveryDescriptorAndThread) {
    LiveDeviceProcess live(makeDevice());
    ASSERT_EQ(live.get("/api/state")["foreground"], "SpringBoard");
    // Once that request's connection has closed on the server's side too.
    std::this_thread::sleep_for(500ms);
    const std::size_t descriptors = entries(live.pid(), "fd"), threads = entries(live.pid(), "task");
    {
        std::vector<std::unique_ptr<StreamClient>> streams;
        std::vector<std::unique_ptr<RawConnection>> others;
        for (int i = 0; i < 40; ++i) {
            streams.push_back(std::make_unique<StreamClient>(live.port(), live.token()));
            ASSERT_TRUE(streams.back()->readUntil("snapshot"));
        }
        // Event streams, and keep-alive connections that asked once.
        for (int i = 0; i < 60; ++i) {
            others.push_back(std::make_unique<RawConnection>(live.port()));
            const std::string request = i % 2 ? stateRequest(live, true)
                                              : "GET /api/events HTTP/1.1\r\n" + hostAndToken(live) + "\r\n";
            ASSERT_TRUE(others.back()->send(request));
            EXPECT_NE(others.back()->readUntil(i % 2 ? "\"foreground\"" : "200 OK", 10s).find("200 OK"), std::string::npos);
        }
        // A keep-alive connection that idled past its deadline may have gone already.
        EXPECT_GE(entries(live.pid(), "fd"), descriptors + 90);
        std::cout << "[ figures  ] with 100 clients: " << entries(live.pid(), "fd") << " descriptors, "
                  << entries(live.pid(), "task") << " threads; before: " << descriptors << ", " << threads << "\n";
    }
    std::size_t nowDescriptors = 0, nowThreads = 0;
    EXPECT_TRUE(eventually([&] {
        nowDescriptors = entries(live.pid(), "fd");
        nowThreads = entries(live.pid(), "task");
        return nowDescriptors == descriptors && nowThreads == threads;
    })) << nowDescriptors << " descriptors and " << nowThreads << " threads; before: " << descriptors << ", " << threads;
}

TEST_F(DeviceServerTest, EightHundredParallelStateRequestsAllSucceed) {
    LiveDeviceProcess live(makeDevice());
    constexpr int requests = 800;
    std::vector<std::unique_ptr<RawConnection>> connections;
    for (int i = 0; i < requests; ++i) {
        connections.push_back(std::make_unique<RawConnection>(live.port()));
        ASSERT_TRUE(connections.back()->connected()) << i;
    }
    const auto start = Clock::now();
    for (auto& connection : connections) ASSERT_TRUE(connection->send(stateRequest(live)));
    // Every answer, read as the connections close one after the other.
    std::vector<std::string> answers(requests);
    std::vector<bool> done(requests, false);
    int left = requests;
    const auto deadline = Clock::now() + 60s;
    while (left > 0 && Clock::now() < deadline) {
        std::vector<pollfd> ready;
        std::vector<int> which;
        for (int i = 0; i < requests; ++i)
            if (!done[i]) {
                ready.push_back({connections[i]->fd(), POLLIN, 0});
                which.push_back(i);
            }
        if (poll(ready.data(), ready.size(), 1000) <= 0) continue;
        for (std::size_t k = 0; k < ready.size(); ++k) {
            if (!ready[k].revents) continue;
            char buffer[8192];
            const ssize_t n = recv(ready[k].fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                answers[which[k]].append(buffer, std::size_t(n));
            } else {
                // Closed on this side too, as a client does once its answer is in.
                connections[which[k]]->close();
                done[which[k]] = true;
                --left;
            }
        }
    }
    const double took = milliseconds(Clock::now() - start);
    int succeeded = 0;
    for (const auto& answer : answers) succeeded += answer.starts_with("HTTP/1.1 200") && answer.find("\"foreground\"") != std::string::npos;
    EXPECT_EQ(succeeded, requests);
    std::cout << "[ figures  ] " << succeeded << " of " << requests << " parallel state requests answered in " << took << " ms\n";
}

TEST_F(DeviceServerTest, AConnectionOverTheCapIsRefusedCleanlyAndTheNextOneFindsRoom) {
    LiveDeviceProcess live(makeDevice());
    std::vector<std::unique_ptr<StreamClient>> streams;
    for (int i = 0; i < 256; ++i) {
        streams.push_back(std::make_unique<StreamClient>(live.port(), live.token()));
        ASSERT_TRUE(streams.back()->readUntil("snapshot")) << "client " << i;
    }
    RawConnection extra(live.port());
    ASSERT_TRUE(extra.connected());
    ASSERT_TRUE(extra.send(stateRequest(live)));
    const std::string refusal = extra.readAll(10s);
    EXPECT_TRUE(refusal.starts_with("HTTP/1.1 503")) << refusal;
    EXPECT_NE(refusal.find("\"error\""), std::string::npos) << refusal;

    streams.pop_back();
    EXPECT_TRUE(eventually([&] {
        auto answer = live.client().get("/api/state");
        return answer && answer->status == 200;
    }));
}

TEST_F(DeviceServerTest, HostileStreamInputGetsACloseWithAReasonOrAnErrorAndChangesNothing) {
    LiveDeviceProcess live(makeDevice());
    const json before = lasting(live.get("/api/state"));
    struct Case {
        const char* what;
        std::string text;
        bool binary = false;
        int closeCode = 0;  // 0: an error or an answer with an error comes back, and the stream stays open
    };
    const std::string invalidUtf8 = "{\"type\": \"home\", \"id\": 1, \"x\": \"\xff\xfe\"}";
    const Case cases[] = {
        {"not JSON", "{"},
        {"not an object", "[1, 2]"},
        {"no type", R"({"id": 1})"},
        {"an unknown type", R"({"type": "launch", "id": 1})"},
        {"an unknown phase", R"({"type": "touch", "id": 1, "phase": "pressed", "x": 1, "y": 1})"},
        {"a touch off the screen", R"({"type": "touch", "id": 1, "phase": "began", "x": 9999, "y": 1})"},
        {"a touch not a number", R"({"type": "touch", "id": 1, "phase": "began", "x": "left", "y": 1})"},
        {"an end with no touch down", R"({"type": "touch", "id": 1, "phase": "ended", "x": 1, "y": 1})"},
        {"an unknown field", R"({"type": "home", "id": 1, "force": true})"},
        {"a negative id", R"({"type": "home", "id": -1})"},
        {"a drawn update never sent", R"({"type": "drawn", "sequence": 123456})"},
        {"a binary message", "\x01\x02\x03", true, 1003},
        {"a message over 16 KiB", "{\"type\": \"home\", \"pad\": \"" + std::string(20000, 'x') + "\"}", false, 1009},
        {"text that is not UTF-8", invalidUtf8, false, 1007},
    };
    for (const Case& c : cases) {
        StreamClient stream(live.port(), live.token());
        ASSERT_TRUE(stream.readUntil("snapshot")) << c.what;
        ASSERT_TRUE(c.binary ? stream.sendBinary(c.text) : stream.sendText(c.text)) << c.what;
        StreamClient::Message reply;
        do {
            reply = stream.read(10s);
        } while (reply.kind == StreamClient::Message::Kind::binary ||
                 (reply.kind == StreamClient::Message::Kind::text && !reply.json().contains("error")));
        if (c.closeCode) {
            EXPECT_EQ(reply.kind, StreamClient::Message::Kind::closed) << c.what;
            EXPECT_EQ(reply.closeCode, c.closeCode) << c.what;
            if (c.closeCode != 1007 && c.closeCode != 1009) EXPECT_FALSE(reply.bytes.empty()) << c.what << ": a reason";
        } else {
            ASSERT_EQ(reply.kind, StreamClient::Message::Kind::text) << c.what;
            EXPECT_FALSE(reply.json()["error"].get<std::string>().empty()) << c.what;
            // Still open: the home button still works on it.
            ASSERT_TRUE(stream.send({{"type", "home"}, {"id", 99}})) << c.what;
            std::optional<json> answer;
            while ((answer = stream.readUntil("answer", 10s)) && (*answer)["id"] != 99) {
            }
            EXPECT_TRUE(answer) << c.what << ": the stream closed";
        }
    }
    // A foreign page's stream is refused at the door.
    EXPECT_THROW(StreamClient(live.port(), live.token(), "http://evil.example"), std::runtime_error);
    EXPECT_EQ(lasting(live.get("/api/state")), before);
}

TEST_F(DeviceServerTest, AFloodOfMovesMergesAndAPileOfTouchesClosesTheStream) {
    LiveDeviceProcess live(makeDevice());
    const json before = lasting(live.get("/api/state"));
    // Between the home screen's icons, where a finger changes nothing.
    const double x = 160, y = 400;
    {
        StreamClient stream(live.port(), live.token());
        ASSERT_TRUE(stream.readUntil("snapshot"));
        constexpr int moves = 3000;
        stream.send({{"type", "touch"}, {"id", 1}, {"phase", "began"}, {"x", x}, {"y", y}});
        for (int i = 0; i < moves; ++i)
            ASSERT_TRUE(stream.send({{"type", "touch"}, {"id", 2 + i}, {"phase", "moved"}, {"x", x + i % 7}, {"y", y}}));
        stream.send({{"type", "touch"}, {"id", moves + 2}, {"phase", "ended"}, {"x", x}, {"y", y}});
        int answers = 0;
        std::optional<json> answer;
        while ((answer = stream.readUntil("answer", 30s))) {
            ++answers;
            EXPECT_FALSE(answer->contains("error")) << answer->dump();
            if ((*answer)["id"] == moves + 2) break;
        }
        ASSERT_TRUE(answer) << "the release was never answered";
        EXPECT_LT(answers, moves) << "the moves were not merged";
        std::cout << "[ figures  ] " << moves << " moves sent at once reached the device as " << answers - 2 << "\n";
    }
    {
        // Touches that cannot merge pile up behind the device; past the bound the stream closes.
        StreamClient stream(live.port(), live.token());
        ASSERT_TRUE(stream.readUntil("snapshot"));
        for (int i = 0; i < 400; ++i)
            if (!stream.send({{"type", "touch"}, {"id", i}, {"phase", i % 2 ? "cancelled" : "began"}, {"x", x}, {"y", y}})) break;
        StreamClient::Message message;
        do {
            message = stream.read(20s);
        } while (message.kind == StreamClient::Message::Kind::text || message.kind == StreamClient::Message::Kind::binary);
        EXPECT_EQ(message.kind, StreamClient::Message::Kind::closed);
        EXPECT_EQ(message.closeCode, 1008);
        EXPECT_FALSE(message.bytes.empty());
    }
    EXPECT_EQ(lasting(live.get("/api/state")), before);
}

TEST_F(DeviceServerTest, OversizedHeadersAndBodiesAreRefusedWithTheirStatus) {
    LiveDeviceProcess live(makeDevice());
    RawConnection header(live.port());
    ASSERT_TRUE(header.send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(live.port()) +
                            "\r\nX-Long: " + std::string(10000, 'x') + "\r\n\r\n"));
    const std::string answer = header.readAll(10s);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 431")) << answer.substr(0, 200);
    EXPECT_NE(answer.find("\"error\""), std::string::npos);

    const auto [status, body] = live.post("/api/battery", "{\"current\": 1, \"max\": 2, \"pad\": \"" + std::string(40000, ' ') + "\"}");
    EXPECT_EQ(status, 413);
    EXPECT_TRUE(body.contains("error"));
    EXPECT_EQ(live.get("/api/state")["battery"]["current"], 57);
}

}  // namespace
