#pragma once

#include "common/Error.h"

// A failure of the database engine (or of a value read from it), carrying the engine's message text.
class DbError : public PotkitError {
public:
    using PotkitError::PotkitError;
};
