// The text forms of a room's bytes: lowercase hex for its ids and its hash, base64url without
// padding for the keys in its links. The readers take outside text: they refuse anything but the
// one canonical spelling of the bytes they expect.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string LowerHex(std::span<const std::uint8_t> bytes);
// Exactly `size` bytes from 2*size lowercase hex digits, or nothing.
std::optional<std::vector<std::uint8_t>> ReadLowerHex(std::string_view text, std::size_t size);

std::string Base64Url(std::span<const std::uint8_t> bytes);
// Exactly `size` bytes from their unpadded base64url, or nothing (a wrong length, a character
// outside the alphabet, or unused bits that are not zero).
std::optional<std::vector<std::uint8_t>> ReadBase64Url(std::string_view text, std::size_t size);
// Any number of bytes, up to `most`, from unpadded base64url.
std::optional<std::vector<std::uint8_t>> ReadBase64UrlUpTo(std::string_view text, std::size_t most);
