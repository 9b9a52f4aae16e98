// The window's way into a room: `--new-room ADDRESS` makes one on that server (its stream, its
// links printed as `draw: LINK` and `watch: LINK`), `--join LINK` enters one; both connect
// first, so a server that cannot be reached is said before any window opens. And
// `--end-idle-rooms ADDRESS --days N`, the sweep of a room server.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "platform/room/nats/room_connection.h"
#include "platform/room/room_link.h"

struct Options;

struct RoomStart {
    RoomLink Link;
    std::unique_ptr<RoomConnection> Connection;
    bool Maker = false;
    std::string Header;  // the journal's line that marks the session as a room's
};

// The room the command line asks for; nothing, with `code` the exit code and the reason on
// `err`, when it cannot be had. `wake` is how the connection wakes the window.
std::optional<RoomStart> StartRoom(const Options& options, RoomConnection::Wake wake,
                                   std::ostream& out, std::ostream& err, int& code);

// keypaint --end-idle-rooms: the exit code.
int SweepIdleRooms(const Options& options, std::ostream& out, std::ostream& err);
