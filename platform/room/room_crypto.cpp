/*
 * Seals and opens a room's messages through OpenSSL. A stored message is encrypted first, then its
 * version, iv and ciphertext are signed together with the room's AAD; opening decrypts and then
 * checks the signature. Presence takes the same encryption under another version byte, without the
 * signature. A drawing key, generated or parsed, ends as a shared, unchanging Key that keeps
 * OpenSSL's pair beside its raw bytes. Failures while generating, signing or sealing throw, while
 * a key or message from outside that does not fit gives nothing or false.
 */
#include "platform/room/room_crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <cstring>
#include <stdexcept>

namespace {

// A deleter that takes OpenSSL's free function as a template argument, so that the early returns
// and throws below release what was made up to then.
template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdContext = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, Freer<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using Number = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;
using Signed = std::unique_ptr<ECDSA_SIG, Freer<ECDSA_SIG, ECDSA_SIG_free>>;
using ParamBuild = std::unique_ptr<OSSL_PARAM_BLD, Freer<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Freer<OSSL_PARAM, OSSL_PARAM_free>>;

constexpr std::size_t Coordinate = 32;

[[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(what);
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A number as exactly 32 big-endian bytes.
bool Put32(const BIGNUM* n, std::uint8_t* into) {
    // Pads with leading zeros and returns -1 for a number that needs more than 32 bytes. Without
    // the padding, a number whose top byte is zero would shift what follows it in d||x||y or r||s.
    return BN_bn2binpad(n, into, Coordinate) == 32;
}

// Builds OpenSSL's key from raw bytes: `xy` must hold 64, and `d` 32, or none for a public key.
// Null when the key cannot be built or does not pass the checks at the end.
Pkey KeyFrom(std::span<const std::uint8_t> d, std::span<const std::uint8_t> xy) {
    // 0x04 announces an uncompressed point, with both coordinates in full: 1 + 32 + 32 = 65 bytes.
    std::array<std::uint8_t, 65> point{0x04};
    std::memcpy(point.data() + 1, xy.data(), 64);
    ParamBuild build(OSSL_PARAM_BLD_new());
    // The builder keeps a pointer to the pushed number until OSSL_PARAM_BLD_to_param copies it, so
    // the scalar is declared here and outlives the `if` that fills it.
    Number scalar;
    if (!build) return nullptr;
    OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
    OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                     point.size());
    if (!d.empty()) {
        scalar.reset(BN_bin2bn(d.data(), static_cast<int>(d.size()), nullptr));
        if (!scalar || BN_is_zero(scalar.get())) return nullptr;
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get());
    }
    Params params(OSSL_PARAM_BLD_to_param(build.get()));
    PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* made = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
        EVP_PKEY_fromdata(context.get(), &made, d.empty() ? EVP_PKEY_PUBLIC_KEY : EVP_PKEY_KEYPAIR,
                          params.get()) <= 0)
        return nullptr;
    Pkey key(made);
    // The point must be on the curve, and a private scalar must be the point's.
    PkeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1) return nullptr;
    if (!d.empty() && EVP_PKEY_pairwise_check(check.get()) != 1) return nullptr;
    return key;
}

// Gives the ciphertext with its tag behind it. GCM does not pad, so 100 bytes become 116. An iv
// must not serve twice under one read key: GCM would then give away relations between the
// plaintexts and let tags be forged.
std::vector<std::uint8_t> AeadSeal(const ReadKey& read, const Iv& iv, std::string_view aad,
                                   std::string_view plaintext) {
    CipherContext c(EVP_CIPHER_CTX_new());
    std::vector<std::uint8_t> out(plaintext.size() + TagSize);
    int n = 0;
    int tail = 0;
    // The order matters: the cipher, then the iv's length, then key and iv, which are read by that
    // length. The update with a null output takes in the AAD, and has to come before the text.
    if (!c || EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.get(), nullptr, nullptr, read.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(c.get(), nullptr, &n, Bytes(aad).data(), static_cast<int>(aad.size())) !=
            1 ||
        EVP_EncryptUpdate(c.get(), out.data(), &n, Bytes(plaintext).data(),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(c.get(), out.data() + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, TagSize,
                            out.data() + plaintext.size()) != 1)
        Fail("AES-GCM encryption failed");
    return out;
}

std::optional<std::string> AeadOpen(const ReadKey& read, std::span<const std::uint8_t> iv,
                                    std::string_view aad, std::span<const std::uint8_t> sealed) {
    // A shorter input would make the subtraction below wrap around. Exactly 16 bytes is valid: a
    // tag over an empty plaintext.
    if (sealed.size() < TagSize) return std::nullopt;
    const std::size_t size = sealed.size() - TagSize;
    CipherContext c(EVP_CIPHER_CTX_new());
    std::string out(size, '\0');
    std::array<std::uint8_t, TagSize> tag{};
    std::memcpy(tag.data(), sealed.data() + size, TagSize);
    int n = 0;
    int tail = 0;
    // EVP_DecryptFinal_ex compares the tag, so the tag must be set before it. Until that call
    // succeeds `out` holds unauthenticated text, which is why no failure hands any of it back.
    if (!c || EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_DecryptInit_ex(c.get(), nullptr, nullptr, read.data(), iv.data()) != 1 ||
        EVP_DecryptUpdate(c.get(), nullptr, &n, Bytes(aad).data(), static_cast<int>(aad.size())) !=
            1 ||
        EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char*>(out.data()), &n, sealed.data(),
                          static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(c.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &tail) != 1)
        return std::nullopt;
    return out;
}

// The bytes a stored message's signature covers: the AAD, then everything before the signature.
std::vector<std::uint8_t> SignedBytes(std::string_view aad, std::span<const std::uint8_t> body) {
    // The AAD from RoomAad has 48 characters for every room (16 of prefix, 32 of hex), so two
    // different pairs of AAD and body cannot join into the same bytes.
    std::vector<std::uint8_t> data(aad.begin(), aad.end());
    data.insert(data.end(), body.begin(), body.end());
    return data;
}

}  // namespace

// What the copies of a DrawingKey share. Raw keeps x||y at offset 32 for both kinds of key, so
// PublicBytes need not ask which it has.
struct DrawingKey::Key {
    Pkey Pair;
    bool Private = false;
    std::array<std::uint8_t, 96> Raw{};  // d||x||y, d zero when public only
    // Raw may hold the private scalar. A plain memset could be optimized away here, since the
    // memory is not read again.
    ~Key() { OPENSSL_cleanse(Raw.data(), Raw.size()); }
};

DrawingKey::DrawingKey(std::shared_ptr<const Key> key) : key_(std::move(key)) {}

DrawingKey DrawingKey::Generate() {
    Pkey pair(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    BIGNUM* d = nullptr;
    BIGNUM* x = nullptr;
    BIGNUM* y = nullptr;
    auto key = std::make_shared<Key>();
    const bool ok = pair && EVP_PKEY_get_bn_param(pair.get(), OSSL_PKEY_PARAM_PRIV_KEY, &d) == 1 &&
                    EVP_PKEY_get_bn_param(pair.get(), OSSL_PKEY_PARAM_EC_PUB_X, &x) == 1 &&
                    EVP_PKEY_get_bn_param(pair.get(), OSSL_PKEY_PARAM_EC_PUB_Y, &y) == 1 &&
                    Put32(d, key->Raw.data()) && Put32(x, key->Raw.data() + 32) &&
                    Put32(y, key->Raw.data() + 64);
    // OpenSSL allocated these numbers for the null pointers above, so they are freed on success
    // and failure alike, before Fail can throw. BN_clear_free also wipes the scalar.
    BN_clear_free(d);
    BN_free(x);
    BN_free(y);
    if (!ok) Fail("no drawing key could be made");
    key->Pair = std::move(pair);
    key->Private = true;
    return DrawingKey(std::move(key));
}

// The length alone tells the kind of key, and KeyFrom does the checking of the numbers.
std::optional<DrawingKey> DrawingKey::FromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 96 && bytes.size() != 64) return std::nullopt;
    const bool withPrivate = bytes.size() == 96;
    const std::span<const std::uint8_t> d = withPrivate ? bytes.first(32) : bytes.first(0);
    const std::span<const std::uint8_t> xy = bytes.last(64);
    Pkey pair = KeyFrom(d, xy);
    if (!pair) return std::nullopt;
    auto key = std::make_shared<Key>();
    key->Pair = std::move(pair);
    key->Private = withPrivate;
    // Aligned to the end of Raw: 96 bytes go to offset 0, and 64 go to offset 96 - 64 = 32,
    // leaving d zero.
    std::memcpy(key->Raw.data() + 96 - bytes.size(), bytes.data(), bytes.size());
    return DrawingKey(std::move(key));
}

bool DrawingKey::CanSign() const {
    return key_->Private;
}

std::vector<std::uint8_t> DrawingKey::Bytes() const {
    if (!CanSign()) return PublicBytes();
    return {key_->Raw.begin(), key_->Raw.end()};
}

std::vector<std::uint8_t> DrawingKey::PublicBytes() const {
    return {key_->Raw.begin() + 32, key_->Raw.end()};
}

// Goes back through FromBytes to get a Key of its own, with no scalar in Raw or in OpenSSL's pair.
// Sharing key_ would carry the private half along. The dereference relies on the point of an
// existing key passing KeyFrom's checks again.
DrawingKey DrawingKey::PublicOnly() const {
    const std::vector<std::uint8_t> xy = PublicBytes();
    return *FromBytes(xy);
}

// OpenSSL signs in DER, whose length varies; the result is repacked as r||s, 32 bytes each, so
// that a stored message's signature has a fixed size.
Signature DrawingKey::Sign(std::span<const std::uint8_t> data) const {
    if (!CanSign()) Fail("a watch link's key cannot sign");
    MdContext md(EVP_MD_CTX_new());
    std::size_t size = 0;
    // With no buffer, EVP_DigestSign only reports the most bytes a signature can take. The second
    // call signs and lowers `size` to the bytes written, the length the DER parser needs.
    if (!md ||
        EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, key_->Pair.get()) != 1 ||
        EVP_DigestSign(md.get(), nullptr, &size, data.data(), data.size()) != 1)
        Fail("signing failed");
    std::vector<std::uint8_t> der(size);
    if (EVP_DigestSign(md.get(), der.data(), &size, data.data(), data.size()) != 1)
        Fail("signing failed");
    const unsigned char* read = der.data();
    Signed sig(d2i_ECDSA_SIG(nullptr, &read, static_cast<long>(size)));
    Signature raw{};
    if (!sig || !Put32(ECDSA_SIG_get0_r(sig.get()), raw.data()) ||
        !Put32(ECDSA_SIG_get0_s(sig.get()), raw.data() + 32))
        Fail("signing failed");
    return raw;
}

// Undoes Sign's repacking: r||s becomes DER again, the form EVP_DigestVerify reads. A public key
// is enough.
bool DrawingKey::Verify(std::span<const std::uint8_t> data,
                        std::span<const std::uint8_t> signature) const {
    if (signature.size() != SignatureSize) return false;
    Signed sig(ECDSA_SIG_new());
    BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
    BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes over r and s only when it succeeds. In this branch they are still ours
    // to free (BN_free accepts null); after it they belong to `sig`, and freeing them would be a
    // double free.
    if (!sig || r == nullptr || s == nullptr || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    // A null pointer makes i2d_ECDSA_SIG allocate the buffer, hence the OPENSSL_free below.
    unsigned char* der = nullptr;
    const int size = i2d_ECDSA_SIG(sig.get(), &der);
    if (size <= 0) return false;
    MdContext md(EVP_MD_CTX_new());
    const bool ok =
        md &&
        EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key_->Pair.get()) == 1 &&
        EVP_DigestVerify(md.get(), der, static_cast<std::size_t>(size), data.data(), data.size()) ==
            1;
    OPENSSL_free(der);
    return ok;
}

// Throws rather than return with the buffer unfilled: the sealing functions pass a zeroed iv, and
// going on with it would repeat an iv under the same key.
void RandomBytes(std::span<std::uint8_t> into) {
    if (RAND_bytes(into.data(), static_cast<int>(into.size())) != 1) Fail("no random bytes");
}

// Hashes both spans as one run of bytes, so the place of the split leaves no trace: "ab" with "c"
// gives the same digest as "a" with "bc".
Sha256 Sha256Of(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
    MdContext md(EVP_MD_CTX_new());
    Sha256 out{};
    unsigned size = 0;
    if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(md.get(), first.data(), first.size()) != 1 ||
        EVP_DigestUpdate(md.get(), second.data(), second.size()) != 1 ||
        EVP_DigestFinal_ex(md.get(), out.data(), &size) != 1)
        Fail("SHA-256 failed");
    return out;
}

// Writes the high half of each byte first, so 0xA7 becomes "a7". The text is authenticated byte
// for byte: a change in its prefix or letter case would make existing messages fail to open.
std::string RoomAad(const RoomId& room) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string aad = "keypaint room 1 ";
    for (const std::uint8_t b : room) {
        aad.push_back(digits[b >> 4]);
        aad.push_back(digits[b & 15]);
    }
    return aad;
}

// A plaintext of 100 bytes becomes 1 + 12 + 100 + 16 + 64 = 193. `key` must be able to sign, or
// Sign throws. Keep the plaintext to 65443 bytes, since OpenStored refuses a payload above 65536.
std::vector<std::uint8_t> SealStored(const RoomId& room, const ReadKey& read, const DrawingKey& key,
                                     std::string_view plaintext, const Iv* iv) {
    Iv fresh{};
    if (iv == nullptr) RandomBytes(fresh);
    const Iv& used = iv != nullptr ? *iv : fresh;
    const std::string aad = RoomAad(room);
    std::vector<std::uint8_t> out;
    out.reserve(1 + used.size() + plaintext.size() + TagSize + SignatureSize);
    out.push_back(StoredVersion);
    out.insert(out.end(), used.begin(), used.end());
    const std::vector<std::uint8_t> sealed = AeadSeal(read, used, aad, plaintext);
    out.insert(out.end(), sealed.begin(), sealed.end());
    // `out` holds version, iv, ciphertext and tag at this point, so the signature covers them all
    // but not itself.
    const Signature sig = key.Sign(SignedBytes(aad, out));
    out.insert(out.end(), sig.begin(), sig.end());
    return out;
}

// Without `verify` the tag is still checked, which shows that the sender had the read key but not
// that it had the drawing key. RoomReader uses this for a backlog it then compares with a seal's
// hash.
std::optional<std::string> OpenStored(const RoomId& room, const ReadKey& read,
                                      const DrawingKey& key, std::span<const std::uint8_t> payload,
                                      bool verify) {
    // At least 93 bytes keeps payload[0] and the slices below in range.
    if (payload.size() < ShortestStored || payload.size() > MaxMessageSize ||
        payload[0] != StoredVersion)
        return std::nullopt;
    const std::string aad = RoomAad(room);
    // Of a 193-byte payload the body is the first 129: the version at 0, the iv at 1 to 12,
    // ciphertext and tag from 13 to 128.
    const std::span<const std::uint8_t> body = payload.first(payload.size() - SignatureSize);
    std::optional<std::string> plain =
        AeadOpen(read, payload.subspan(1, 12), aad, body.subspan(13));
    if (!plain) return std::nullopt;
    if (verify && !key.Verify(SignedBytes(aad, body), payload.last(SignatureSize)))
        return std::nullopt;
    return plain;
}

// Needs no drawing key, so someone with a watch link can announce presence too.
std::vector<std::uint8_t> SealPresence(const RoomId& room, const ReadKey& read,
                                       std::string_view plaintext) {
    Iv iv{};
    RandomBytes(iv);
    std::vector<std::uint8_t> out;
    out.reserve(1 + iv.size() + plaintext.size() + TagSize);
    out.push_back(PresenceVersion);
    out.insert(out.end(), iv.begin(), iv.end());
    const std::vector<std::uint8_t> sealed = AeadSeal(read, iv, RoomAad(room), plaintext);
    out.insert(out.end(), sealed.begin(), sealed.end());
    return out;
}

std::optional<std::string> OpenPresence(const RoomId& room, const ReadKey& read,
                                        std::span<const std::uint8_t> payload) {
    // The smallest is 1 + 12 + 16 = 29 bytes, an empty plaintext; the limit of 1024 leaves 995 for
    // the text.
    if (payload.size() < 1 + 12 + TagSize || payload.size() > 1024 || payload[0] != PresenceVersion)
        return std::nullopt;
    return AeadOpen(read, payload.subspan(1, 12), RoomAad(room), payload.subspan(13));
}
