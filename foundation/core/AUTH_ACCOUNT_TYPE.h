#pragma once
// The sign-in kind, carried by the user record and by every sign-in.

#include <cstdint>

enum class AUTH_ACCOUNT_TYPE : int32_t {
    NONE = 0,
    GUEST = 1,
    EMAIL = 2,
    APPLE = 11,
    FACEBOOK = 12,
    GOOGLE = 13,
};
