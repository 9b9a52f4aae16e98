// The Windows build's trusted authorities for a tls:// room server: the system's ROOT store as
// PEM text that OpenSSL and the NATS client read whole.
#include "platform/room/nats/system_roots.h"

#include <gtest/gtest.h>
#include <nats/nats.h>
#include <openssl/pem.h>

#include <memory>

namespace {

// The PEM text is counted three ways that must agree: its BEGIN lines, its END lines and the
// certificates OpenSSL parses from it. The NATS client must then accept the same text. A system
// with an empty store skips the test rather than failing it.
std::size_t Occurrences(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

TEST(SystemRoots, EveryCertificateOfTheRootStoreReadsBackAndTheNatsClientTakesThem) {
    const std::string pem = SystemRootCertificates();
    if (pem.empty()) GTEST_SKIP() << "this system's ROOT store holds no certificate";
    const std::size_t written = Occurrences(pem, "-----BEGIN CERTIFICATE-----\n");
    ASSERT_GT(written, 0u);
    EXPECT_EQ(Occurrences(pem, "-----END CERTIFICATE-----\n"), written);

    // The BIO reads pem's own bytes without copying them, so pem must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    STACK_OF(X509_INFO)* read = PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(read, nullptr);
    std::size_t certificates = 0;
    // An X509_INFO entry may hold a key or a revocation list instead, so only those with a
    // certificate count.
    for (int i = 0; i < sk_X509_INFO_num(read); ++i)
        if (sk_X509_INFO_value(read, i)->x509 != nullptr) ++certificates;
    // Frees the entries along with the stack, so nothing from read may be used afterwards.
    sk_X509_INFO_pop_free(read, X509_INFO_free);
    EXPECT_EQ(certificates, written);

    natsOptions* options = nullptr;
    ASSERT_EQ(natsOptions_Create(&options), NATS_OK);
    EXPECT_EQ(natsOptions_SetCATrustedCertificates(options, pem.c_str()), NATS_OK)
        << nats_GetLastError(nullptr);
    natsOptions_Destroy(options);
}

}  // namespace
