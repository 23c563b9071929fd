#pragma once
// SHA-256 through OpenSSL, which uses the processor's SHA instructions where it has them; one
// object hashes many short texts without setting up again for each.
#include <QByteArray>
#include <QByteArrayView>
#include <memory>

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // The digest of `data` as 64 lower-case hex characters, written to `hex`; false when the
    // library cannot hash (then `hex` is left as it was).
    bool HexDigest(QByteArrayView data, char (&hex)[64]);
    // The same as a text; empty when the library cannot hash.
    QByteArray HexDigest(QByteArrayView data);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
