// A password kept only as its bcrypt record, so the clear text never stays in memory.
#include "Engine/SecurePassword.h"

#include "Engine/PasswordHash.h"

namespace Tarnwell3D
{

void CSecurePassword::Reset()
{
    m_Length = 0;
    m_szStored[0] = '\0';
}

void CSecurePassword::SetPassword(const char* text)
{
    Reset();
    if (text != nullptr && text[0] != '\0')
        HashPassword(text, m_szStored, sizeof(m_szStored), &m_Length);
}

bool CSecurePassword::Verify(const char* text) const
{
    return HasPassword() && VerifyPassword(text, m_szStored);
}

} // namespace Tarnwell3D
