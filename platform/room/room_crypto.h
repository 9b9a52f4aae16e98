// A room's secrets and what they do to its messages: the read key encrypts (AES-256-GCM), the
// drawing key signs (ECDSA P-256 over SHA-256, the signature as 64 bytes r||s). Everything the
// server holds is sealed with them, and everything from it is opened with them before any of it
// is believed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using RoomId = std::array<std::uint8_t, 16>;
using ReadKey = std::array<std::uint8_t, 32>;
using Iv = std::array<std::uint8_t, 12>;
using Signature = std::array<std::uint8_t, 64>;
using Sha256 = std::array<std::uint8_t, 32>;

constexpr std::uint8_t StoredVersion = 0x01;
constexpr std::uint8_t PresenceVersion = 0x02;
constexpr std::size_t TagSize = 16;
constexpr std::size_t SignatureSize = 64;
constexpr std::size_t MaxMessageSize = 65536;
constexpr std::size_t ShortestStored = 1 + 12 + TagSize + SignatureSize;

// The drawing key: its public point (x||y, 64 bytes) always, its private scalar (d, 32 bytes)
// only for a draw link's holder.
class DrawingKey {
  public:
    // A new key pair.
    static DrawingKey Generate();
    // From d||x||y (96 bytes: the pair must match) or x||y (64 bytes: the point must be on the
    // curve); nothing for anything else.
    static std::optional<DrawingKey> FromBytes(std::span<const std::uint8_t> bytes);

    bool CanSign() const;
    // d||x||y when it can sign, else x||y.
    std::vector<std::uint8_t> Bytes() const;
    std::vector<std::uint8_t> PublicBytes() const;
    // A copy that only verifies.
    DrawingKey PublicOnly() const;

    Signature Sign(std::span<const std::uint8_t> data) const;
    bool Verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const;

  private:
    struct Key;
    explicit DrawingKey(std::shared_ptr<const Key> key);
    std::shared_ptr<const Key> key_;  // shared by copies: it never changes
};

// Random bytes from the system's generator.
void RandomBytes(std::span<std::uint8_t> into);

Sha256 Sha256Of(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second = {});

// "keypaint room 1 <room>": what every message's encryption and signature are bound to.
std::string RoomAad(const RoomId& room);

// A stored message: 0x01 | iv | ciphertext with its tag | signature. The iv is given for the
// tests' fixed vectors; otherwise fresh random.
std::vector<std::uint8_t> SealStored(const RoomId& room, const ReadKey& read, const DrawingKey& key,
                                     std::string_view plaintext, const Iv* iv = nullptr);
// Its plaintext, or nothing for a message that is not one of ours: another version, a size out
// of bounds, a failed decryption, or (with `verify`) a signature that is not the drawing key's.
std::optional<std::string> OpenStored(const RoomId& room, const ReadKey& read,
                                      const DrawingKey& key, std::span<const std::uint8_t> payload,
                                      bool verify = true);

// Presence: 0x02 | iv | ciphertext with its tag, not signed.
std::vector<std::uint8_t> SealPresence(const RoomId& room, const ReadKey& read,
                                       std::string_view plaintext);
std::optional<std::string> OpenPresence(const RoomId& room, const ReadKey& read,
                                        std::span<const std::uint8_t> payload);
