// The certificate authorities Windows trusts, for a tls:// room server. OpenSSL on Linux reads
// the system's own (/etc/ssl/certs); on Windows they are in the system's ROOT certificate store,
// which OpenSSL does not read, so the connection hands them to the NATS client as PEM text.
#pragma once

#include <string>

// Every certificate of the ROOT store (the machine's and the user's), as PEM; empty when the
// store cannot be opened.
std::string SystemRootCertificates();
