/*
 * Turns the command line's room options into a connected room, or into an exit code and a line on
 * `err`. A new room gets random ids and a fresh key, a joined one takes its link as given; both
 * then go the same way, through the connection to the journal header. The sweep shares only the
 * address reading and the exit codes.
 */
#include "shell/room_start.h"

#include <ostream>

#include "platform/journal/sessions.h"
#include "platform/room/room_text.h"
#include "shell/options.h"

namespace {

constexpr int RoomFailed = 1;

}  // namespace

std::optional<RoomStart> StartRoom(const Options& options, RoomConnection::Wake wake,
                                   std::ostream& out, std::ostream& err, int& code) {
    RoomStart start;
    std::string problem;
    // Set ahead of the checks, so that each early return below carries it: a bad address or link
    // is a usage error, and from the connection on a failure is RoomFailed.
    code = UsageErrorExit;
    if (!options.NewRoom.empty()) {
        if (!ReadRoomAddress(options.NewRoom, start.Link.Servers, start.Link.Page, problem)) {
            err << "keypaint: --new-room: " << problem << "\n";
            return std::nullopt;
        }
        RandomBytes(start.Link.Room);
        RandomBytes(start.Link.Read);
        start.Link.Key = DrawingKey::Generate();
        start.Link.Draw = true;
        start.Maker = true;
    } else {
        std::optional<RoomLink> link = ReadRoomLink(options.JoinRoom, problem);
        if (!link) {
            err << "keypaint: --join: " << problem << "\n";
            return std::nullopt;
        }
        start.Link = std::move(*link);
        // A link can be well formed and still list no server the window can use; that is refused
        // here, before connecting.
        if (WindowServers(start.Link.Servers).empty()) {
            err << "keypaint: --join: the room link names no nats:// or tls:// server\n";
            return std::nullopt;
        }
    }
    const std::string room = LowerHex(start.Link.Room);
    code = RoomFailed;
    start.Connection =
        RoomConnection::Connect(WindowServers(start.Link.Servers), room, std::move(wake), problem);
    if (!start.Connection) {
        err << "keypaint: " << problem << "\n";
        return std::nullopt;
    }
    if (start.Maker) {
        // An empty string means the stream was made. The links are printed only after that, so a
        // failed start hands out none.
        if (problem = start.Connection->CreateStream(); !problem.empty()) {
            err << "keypaint: " << problem << "\n";
            return std::nullopt;
        }
        out << "draw: " << WriteRoomLink(start.Link, true, start.Link.Page) << "\n"
            << "watch: " << WriteRoomLink(start.Link, false, start.Link.Page) << "\n"
            << std::flush;
    }
    start.Header = std::string(RoomJournalMark) + room + "\n";
    code = 0;
    return start;
}

int SweepIdleRooms(const Options& options, std::ostream& out, std::ostream& err) {
    std::vector<std::string> servers;
    std::string page;
    std::string problem;
    if (!ReadRoomAddress(options.EndIdleRooms, servers, page, problem)) {
        err << "keypaint: --end-idle-rooms: " << problem << "\n";
        return UsageErrorExit;
    }
    std::string report;
    // The report is printed either way; the result only picks the stream and the exit code.
    const bool ok = EndIdleRooms(WindowServers(servers), options.IdleDays, report);
    (ok ? out : err) << report << std::flush;
    return ok ? 0 : RoomFailed;
}
