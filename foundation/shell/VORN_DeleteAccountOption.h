#pragma once
// The value of the delete-account confirmation: what the user answered.

#include <string>

#include "foundation/shell/DELETE_ACCOUNT_OPTION.h"

class VORN_DeleteAccountOption {
public:
    DELETE_ACCOUNT_OPTION Option = DELETE_ACCOUNT_OPTION::DELETE_ACCOUNT_CANCEL;

    // The fields as a JSON object: {"Option":0}.
    std::string ToString() const;
};
