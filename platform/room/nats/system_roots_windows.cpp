/*
 * Gathers the X.509 certificates of the Windows ROOT store into one string of PEM blocks, with
 * OpenSSL doing the base64.
 */
#include <openssl/evp.h>

#include "platform/room/nats/system_roots.h"

// wincrypt.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <algorithm>

std::string SystemRootCertificates() {
    std::string pem;
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (store == nullptr) return pem;
    const CERT_CONTEXT* cert = nullptr;
    // Each call frees the context passed in before giving the next, so neither `continue` nor the
    // loop's end leaves one to release.
    while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
        if ((cert->dwCertEncodingType & X509_ASN_ENCODING) == 0) continue;
        // Four characters for every three bytes begun, plus the NUL that EVP_EncodeBlock writes:
        // 1000 bytes need 4 * 334 + 1 = 1337.
        std::string base64(4 * ((cert->cbCertEncoded + 2) / 3) + 1, '\0');
        const int length =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), cert->pbCertEncoded,
                            static_cast<int>(cert->cbCertEncoded));
        pem += "-----BEGIN CERTIFICATE-----\n";
        for (int at = 0; at < length; at += 64)
            pem.append(base64, at, std::min(64, length - at)) += '\n';
        pem += "-----END CERTIFICATE-----\n";
    }
    CertCloseStore(store, 0);
    return pem;
}
