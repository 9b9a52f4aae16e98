/*
 * Turns a room into its link and back, and parses the address list for a new room. Reading cuts
 * the text at the mark, splits the rest at its dots and decodes one field after another, stopping
 * at the first that does not fit with the reason in `problem`. Links and address lists put their
 * servers through the same URL test, while the list must also name a server that a window can use.
 */
#include "platform/room/room_link.h"

#include <algorithm>
#include <cstring>

#include "platform/room/room_text.h"

namespace {

constexpr std::size_t MaxUrlLength = 256;

// Keeps empty pieces: "a..b" gives three, and an empty text gives one. Field counts are therefore
// exact, and a blank server reaches the URL test and is refused. The pieces are views into `text`,
// which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(by);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// After the scheme: a host (a name, an IPv4 address or a bracketed IPv6 one), an optional port
// and, for WebSocket, an optional path; letters, digits and a few punctuation marks only.
bool PlainAddress(std::string_view rest) {
    if (rest.empty() || rest.front() == '/' || rest.front() == ':') return false;
    // Space and comma are not in the set, so a URL cannot break the lists they separate; nor is
    // `@`, so one with a user name is refused.
    return std::all_of(rest.begin(), rest.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr(".-_~:/[]", c) != nullptr;
    });
}

// Half of MaxLinkLength, 1024 characters, leaves the other half of a link for the fragment. `#` is
// barred because the fragment begins with it.
bool PageUrl(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://"})
        if (StartsWith(url, scheme) && url.size() <= MaxLinkLength / 2 &&
            url.find_first_of(" #\"'<>\\") == std::string_view::npos &&
            std::all_of(url.begin(), url.end(), [](char c) { return c > 0x20 && c < 0x7F; }))
            return url.size() > scheme.size();
    return false;
}

}  // namespace

bool RoomServerUrl(std::string_view url) {
    if (url.size() > MaxUrlLength) return false;
    for (std::string_view scheme : {"nats://", "tls://", "ws://", "wss://"})
        if (StartsWith(url, scheme)) return PlainAddress(url.substr(scheme.size()));
    return false;
}

std::vector<std::string> WindowServers(const std::vector<std::string>& servers) {
    std::vector<std::string> window;
    for (const std::string& s : servers)
        if (StartsWith(s, "nats://") || StartsWith(s, "tls://")) window.push_back(s);
    return window;
}

// `room.Key` must be set, and for `draw` it must hold the private scalar: otherwise Bytes gives 64
// bytes, which ReadRoomLink refuses under role d.
std::string WriteRoomLink(const RoomLink& room, bool draw, std::string_view page) {
    std::string servers;
    for (const std::string& s : room.Servers) servers += (servers.empty() ? "" : " ") + s;
    // A watch link gets the public bytes even when the room's key can sign, so making one from a
    // draw link does not pass on the right to draw.
    const std::vector<std::uint8_t> key = draw ? room.Key->Bytes() : room.Key->PublicBytes();
    std::string link(page);
    link += LinkMark;
    link += draw ? "d." : "w.";
    link += LowerHex(room.Room) + ".";
    link += Base64Url(room.Read) + ".";
    link += Base64Url(key) + ".";
    link += Base64Url({reinterpret_cast<const std::uint8_t*>(servers.data()), servers.size()});
    return link;
}

std::optional<RoomLink> ReadRoomLink(std::string_view text, std::string& problem) {
    const auto refuse = [&](const char* why) -> std::optional<RoomLink> {
        problem = why;
        return std::nullopt;
    };
    if (text.size() > MaxLinkLength) return refuse("the room link is too long");
    const std::size_t mark = text.find(LinkMark);
    if (mark == std::string_view::npos) return refuse("not a room link (no #r1.)");
    // Neither hex nor base64url uses a dot, so a whole link gives exactly five pieces.
    const std::vector<std::string_view> fields = Split(text.substr(mark + LinkMark.size()), '.');
    if (fields.size() != 5) return refuse("the room link does not have its five fields");
    RoomLink link;
    if (fields[0] != "d" && fields[0] != "w") return refuse("the room link's role is not d or w");
    link.Draw = fields[0] == "d";
    const auto room = ReadLowerHex(fields[1], link.Room.size());
    if (!room) return refuse("the room link's room is not 32 lowercase hex digits");
    std::copy(room->begin(), room->end(), link.Room.begin());
    const auto read = ReadBase64Url(fields[2], link.Read.size());
    if (!read) return refuse("the room link's read key is not 32 bytes of base64url");
    std::copy(read->begin(), read->end(), link.Read.begin());
    // The role sets the length, d||x||y or x||y, so a watch link that carries a private scalar is
    // refused, as is a draw link without one.
    const auto key = ReadBase64Url(fields[3], link.Draw ? 96 : 64);
    if (!key) return refuse("the room link's drawing key is not the right length of base64url");
    link.Key = DrawingKey::FromBytes(*key);
    if (!link.Key) return refuse("the room link's drawing key is not a P-256 key");
    const auto servers = ReadBase64UrlUpTo(fields[4], MaxLinkLength);
    if (!servers || servers->empty()) return refuse("the room link's servers are not base64url");
    const std::string list(servers->begin(), servers->end());
    // `list` is not empty here and a blank piece fails the URL test, so a link that is accepted
    // names at least one server.
    for (const std::string_view url : Split(list, ' ')) {
        if (!RoomServerUrl(url))
            return refuse("the room link names a server that is not a room URL");
        link.Servers.emplace_back(url);
    }
    if (link.Servers.size() > MaxLinkServers) return refuse("the room link names too many servers");
    link.Page = std::string(text.substr(0, mark));
    return link;
}

// After a false return the outputs may hold the parts read before the problem, so use them only on
// true.
bool ReadRoomAddress(std::string_view address, std::vector<std::string>& servers, std::string& page,
                     std::string& problem) {
    servers.clear();
    page.clear();
    for (const std::string_view part : Split(address, ',')) {
        if (PageUrl(part) && page.empty()) {
            page = part;
        } else if (RoomServerUrl(part)) {
            servers.emplace_back(part);
        } else {
            problem = "not a nats://, tls://, ws:// or wss:// server nor one page address: ";
            problem += part;
            return false;
        }
    }
    if (WindowServers(servers).empty()) {
        problem = "the address names no nats:// or tls:// server for the window";
        return false;
    }
    if (servers.size() > MaxLinkServers) {
        problem = "the address names more than 8 servers";
        return false;
    }
    return true;
}
