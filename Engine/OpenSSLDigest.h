// COpenSSLDigest: the common body of the OpenSSL-backed digests (CMD5Hash, CSHA256). It owns one
// EVP digest context for its whole life; an object belongs to its caller and is used by one thread
// at a time. Copying is deleted: the context is not a value.
#pragma once

#include "Engine/HashAdders.h"

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>

namespace Tarnwell3D
{

class COpenSSLDigest : public CHashAdders<COpenSSLDigest>
{
public:
    COpenSSLDigest(const COpenSSLDigest&) = delete;
    COpenSSLDigest& operator=(const COpenSSLDigest&) = delete;

    // Starts a new message, dropping whatever was added.
    void Init();
    void AddBytes(const uint8_t* data, size_t count);

protected:
    // `algorithm` is one of OpenSSL's static digest descriptions and outlives the object.
    explicit COpenSSLDigest(const EVP_MD* algorithm);
    ~COpenSSLDigest();

    // Writes the digest of the message (exactly `size` bytes) and starts a new message. Returns false,
    // with `digest` zeroed, when OpenSSL failed at any point of this message.
    bool FinalInto(uint8_t* digest, size_t size);

private:
    const EVP_MD* m_pAlgorithm;
    EVP_MD_CTX* m_pContext; // null when OpenSSL could not allocate it
    bool m_bFailed;         // an OpenSSL call of the current message failed
};

} // namespace Tarnwell3D
