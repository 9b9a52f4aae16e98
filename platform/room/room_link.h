// A room link: `<page address>#r1.<role>.<room>.<read key>.<drawing key>.<servers>`. The part
// after `#` is the whole room: which servers, which room, and the keys to read it and (for a
// draw link) to write it. A link comes from outside, so the reader checks every field.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/room/room_crypto.h"

constexpr std::size_t MaxLinkLength = 2048;
constexpr std::size_t MaxLinkServers = 8;
constexpr std::string_view LinkMark = "#r1.";

struct RoomLink {
    bool Draw = false;  // a draw link (role d), else a watch link (w)
    RoomId Room{};
    ReadKey Read{};
    std::optional<DrawingKey> Key;     // its private scalar only in a draw link
    std::vector<std::string> Servers;  // nats://, tls://, ws:// and wss:// URLs
    std::string Page;                  // the page address before `#`, if any
};

// The link of `room` for drawing (`draw`) or watching, after `page` (empty: the bare fragment).
std::string WriteRoomLink(const RoomLink& room, bool draw, std::string_view page);

// The room of a text that contains `#r1.`, or nothing with `problem` saying what is wrong.
std::optional<RoomLink> ReadRoomLink(std::string_view text, std::string& problem);

// True for a URL of one of the four schemes a room may name, with a host and nothing odd in it.
bool RoomServerUrl(std::string_view url);

// The servers a window connects to: the nats:// and tls:// ones.
std::vector<std::string> WindowServers(const std::vector<std::string>& servers);

// `--new-room ADDRESS`: a comma-separated list of server URLs and at most one http:// or
// https:// page address. False with `problem` set when it is not one.
bool ReadRoomAddress(std::string_view address, std::vector<std::string>& servers, std::string& page,
                     std::string& problem);
