// The room's device, in front of the journal: the program reads only the room's counted keys,
// in the stream's order, whoever typed them. The local keys never reach the program directly:
// the pen holder's are published and come back with the stream; anyone else's are dropped.
// F9 copies the watch link, Shift-F9 takes the pen or gives it up, Ctrl-F9 ends the room (its
// maker); the title says who holds the pen and how many are here. The connection's threads wake
// the window's wait, so a room costs nothing while nobody types.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/device/device_filter.h"
#include "platform/room/nats/room_connection.h"
#include "platform/room/room_link.h"
#include "platform/room/room_reader.h"
#include "platform/room/room_rules.h"
#include "platform/script/key_script_writer.h"

// The most words one keys message carries.
constexpr std::size_t MaxKeysWords = 48 * 1024;

class RoomDevice : public DeviceFilter, private StatusSource, private IdleWork {
  public:
    using Clock = std::function<std::int64_t()>;  // milliseconds, only forward

    // In the room of `link` over `connection` (reading from the start). A maker opens the room
    // (it has made the stream) and holds the pen.
    RoomDevice(Device& inner, RoomLink link, std::unique_ptr<RoomConnection> connection, bool maker,
               Clock clock = {});
    ~RoomDevice() override;

    bool KeyWaiting() override;
    KeyUnit ReadUnit() override;
    void SetStatusSource(const StatusSource* source) override;

    // The room's words as they stand: "In a room: 2 here · you hold the pen", ...
    std::string RoomStatus() const;
    const std::string& Sender() const { return sender_; }
    const RoomRules& Rules() const { return reader_.Rules(); }

  private:
    std::string Status() const override;
    CursorPlace Cursor() const override;
    int RunIdle() override;

    // Takes in what the connection brought: the counted keys join those for the program.
    void Drain();
    void TakeEvent(const RoomEvent& event);
    // One local keystroke (read from the window): published, dropped, or a room key of ours.
    void Local(KeyUnit unit);
    // Takes a local keystroke if one is waiting, without waiting; false when none is.
    bool TakeWaitingKey();
    void Send(RoomMessage message);
    void FlushWords();
    void SayHere();
    bool Holding() const;
    bool InRoom() const;

    RoomLink link_;
    std::unique_ptr<RoomConnection> connection_;
    Clock clock_;
    std::string sender_;
    std::uint64_t n_ = 0;
    RoomReader reader_;
    const RoomRules& rules_;  // the reader's
    RoomPresence presence_;
    std::deque<KeyUnit> units_;  // counted keys the program has yet to read
    KeyScriptWriter writer_;
    std::string words_;  // the pen holder's keys still to publish
    const StatusSource* program_ = nullptr;
    std::int64_t nextHereMs_ = 0;
    std::int64_t lastHereMs_ = 0;
    std::string lastStatus_;
    bool maker_ = false;
    bool left_ = false;  // the room ended (or could not be read): the keys are ours alone
};
