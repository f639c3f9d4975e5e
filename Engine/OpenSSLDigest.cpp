// The OpenSSL digest context shared by the MD5 and SHA-256 classes.
#include "Engine/OpenSSLDigest.h"

#include <openssl/evp.h>

#include <cstring>

namespace Tarnwell3D
{

COpenSSLDigest::COpenSSLDigest(const EVP_MD* algorithm)
    : m_pAlgorithm(algorithm), m_pContext(EVP_MD_CTX_new()), m_bFailed(false)
{
    // Starting a message at once readies the object for AddBytes. A failed context allocation
    // leaves m_bFailed set.
    Init();
}

COpenSSLDigest::~COpenSSLDigest()
{
    EVP_MD_CTX_free(m_pContext);
}

void COpenSSLDigest::Init()
{
    // Re-initialising also clears a failure from the previous message, so m_bFailed reflects only
    // the current message.
    m_bFailed = m_pContext == nullptr || EVP_DigestInit_ex(m_pContext, m_pAlgorithm, nullptr) != 1;
}

void COpenSSLDigest::AddBytes(const uint8_t* data, size_t count)
{
    // After a failure, further bytes are skipped. Zero-length adds make no OpenSSL call.
    if (!m_bFailed && count != 0 && EVP_DigestUpdate(m_pContext, data, count) != 1)
        m_bFailed = true;
}

bool COpenSSLDigest::FinalInto(uint8_t* digest, size_t size)
{
    unsigned int written = 0;
    // A size that differs from the algorithm's fails before finalising, so a 32-byte buffer for
    // MD5's 16 bytes returns false with zeros.
    bool ok = !m_bFailed && static_cast<size_t>(EVP_MD_get_size(m_pAlgorithm)) == size &&
              EVP_DigestFinal_ex(m_pContext, digest, &written) == 1 && written == size;
    if (!ok)
        memset(digest, 0, size);
    // Runs on success and failure alike, so the next message always starts clean.
    Init();
    return ok;
}

} // namespace Tarnwell3D
