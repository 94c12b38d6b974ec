#pragma once
// The answer of the delete-account confirmation.

#include <cstdint>

enum class DELETE_ACCOUNT_OPTION : int32_t {
    DELETE_ACCOUNT_CANCEL = 0,
    DELETE_ACCOUNT_OK = 1,
};
