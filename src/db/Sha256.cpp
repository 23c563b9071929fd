/*
 * Computes SHA-256 digests with OpenSSL's EVP interface: each object fetches the algorithm and
 * makes one context once, then resets and reuses that context for every digest, which it returns
 * as lower-case hex.
 */
#include "db/Sha256.h"

#include <openssl/evp.h>

struct Sha256::State {
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() {
        EVP_MD_CTX_free(context);
        EVP_MD_free(md);
    }
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

bool Sha256::HexDigest(QByteArrayView data, char (&hex)[64]) {
    static constexpr char kDigits[] = "0123456789abcdef";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_DigestInit_ex resets the context, so the one context serves each call in turn; a null
    // fetch or context, a failing step, or a digest not 32 bytes long all give false.
    const bool hashed = m_state->md && m_state->context &&
                        EVP_DigestInit_ex(m_state->context, m_state->md, nullptr) &&
                        EVP_DigestUpdate(m_state->context, data.data(), size_t(data.size())) &&
                        EVP_DigestFinal_ex(m_state->context, digest, &size) && size == 32;
    if (!hashed) return false;
    for (int i = 0; i < 32; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return true;
}

QByteArray Sha256::HexDigest(QByteArrayView data) {
    char hex[64];
    return HexDigest(data, hex) ? QByteArray(hex, 64) : QByteArray();
}
