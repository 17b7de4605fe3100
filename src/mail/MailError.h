#pragma once

#include "common/Error.h"

// A failed mail: the server's reply, the system's text of a socket failure, or a text of the program's
// own (a port that is not a number, a character the mail's character set cannot hold, a timeout).
class MailError : public PotkitError {
public:
    using PotkitError::PotkitError;
};
