/*
 * Exercises the host link at two levels: a channel that cuts a byte stream into JSON messages, one
 * to a line, and the encoding between JSON and typed messages. The channel tests hold both ends of
 * a socket pair in one thread, writing raw bytes into one end and calling receive on the other.
 * The last test needs no socket and passes JSON straight from encode to the decoders.
 */
#include "MessageChannel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "HostMessages.h"

namespace {

class MessageChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        int sockets[2];
        // A stream socket keeps no message boundaries, and non-blocking ends keep a read with
        // nothing waiting from hanging this single thread.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets), 0);
        channel = std::make_unique<MessageChannel>(FileDescriptor(sockets[0]));
        peer = FileDescriptor(sockets[1]);
    }
    // A failed assertion here leaves only this helper; the calling test runs on.
    void peerWrites(const std::string& bytes) { ASSERT_EQ(write(peer.get(), bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    std::unique_ptr<MessageChannel> channel;
    FileDescriptor peer;
};

TEST_F(MessageChannelTest, MessagesAreWholeLinesHoweverTheBytesArrive) {
    std::vector<nlohmann::json> messages;
    peerWrites(R"({"type": "frame", "seq)");
    ASSERT_TRUE(channel->receive(messages));
    EXPECT_TRUE(messages.empty());
    // The first bytes finish the line begun above, "seq" with "uence", so this write completes
    // four lines: two messages and two malformed ones.
    peerWrites("uence\": 2}\n{\"type\": \"open\", \"application\": \"Preferences\"}\nnot json\n[1]\n");
    ASSERT_TRUE(channel->receive(messages));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(channel->malformedLines(), 2u) << "text and an array are no messages";
    auto frame = HostMessages::decodeToServer(messages[0]);
    ASSERT_TRUE(frame && std::holds_alternative<HostMessages::Frame>(*frame));
    EXPECT_EQ(std::get<HostMessages::Frame>(*frame).sequence, 2u);
    auto open = HostMessages::decodeToServer(messages[1]);
    ASSERT_TRUE(open && std::holds_alternative<HostMessages::Open>(*open));
    EXPECT_EQ(std::get<HostMessages::Open>(*open).application, "Preferences");

    peer.reset();
    EXPECT_FALSE(channel->receive(messages)) << "the peer closed its end";
}

TEST_F(MessageChannelTest, AnEndlessLineEndsTheChannel) {
    std::vector<nlohmann::json> messages;
    const std::string chunk(1 << 16, 'x');
    bool open = true;
    // The bound lets the total pass the maximum by more than a chunk, so a channel without a limit
    // would leave the loop with open still true.
    for (std::size_t sent = 0; open && sent <= MessageChannel::maximumLineLength + chunk.size(); sent += chunk.size()) {
        peerWrites(chunk);
        // Receives until a call adds no message; as the chunks hold no newline, that is the first
        // call.
        while (open) {
            const std::size_t before = messages.size();
            open = channel->receive(messages);
            if (messages.size() == before) break;
        }
    }
    EXPECT_FALSE(open);
}

TEST(HostMessagesTest, EveryMessageSurvivesItsEncodingAndOthersAreRefused) {
    using namespace HostMessages;
    const nlohmann::json encodedTouch = encode(ToHost{Touch{7, TouchPhase::cancelled, 1.5, 2}});
    EXPECT_EQ(encodedTouch["phase"], "cancelled") << "a phase travels as its name";
    const auto touch = decodeToHost(encodedTouch);
    ASSERT_TRUE(touch && std::holds_alternative<Touch>(*touch));
    EXPECT_EQ(std::get<Touch>(*touch).id, 7u);
    EXPECT_EQ(std::get<Touch>(*touch).phase, TouchPhase::cancelled);
    // 1.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(std::get<Touch>(*touch).x, 1.5);
    const auto reply = decodeToServer(encode(ToServer{Reply{3, {{"view", "AppIconView"}}, ""}}));
    ASSERT_TRUE(reply && std::holds_alternative<Reply>(*reply));
    EXPECT_EQ(std::get<Reply>(*reply).result["view"], "AppIconView");

    // Refused in turn for an unknown phase, a coordinate given as text, a type meant for the
    // server, an unknown type and no type.
    for (const char* text : {R"({"type": "touch", "id": 1, "phase": "pressed", "x": 1, "y": 1})",
                             R"({"type": "touch", "id": 1, "phase": "began", "x": "1", "y": 1})",
                             R"({"type": "frame", "sequence": 1})", R"({"type": "unknown"})", R"({"id": 1})"})
        EXPECT_FALSE(decodeToHost(nlohmann::json::parse(text))) << text;
    // Well formed, but a touch travels only to the host.
    EXPECT_FALSE(decodeToServer(nlohmann::json::parse(R"({"type": "touch", "id": 1, "phase": "began", "x": 1, "y": 1})")));
}

}  // namespace
