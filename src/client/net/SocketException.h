#pragma once

#include "base/Exception.h"

namespace zam {

// Raised by every failure of the socket layer and of the proxy connectors.
class TSocketException : public Exception
{
public:
    using Exception::Exception;
};

// A datagram socket could not bind its local port.
class TBindUDPPortFailException : public TSocketException
{
public:
    using TSocketException::TSocketException;
};

} // namespace zam
