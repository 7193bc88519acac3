// Reading a stream to its end, as files are read whole.
#pragma once

#include <istream>
#include <string>

#include "ZqPluginCore/ZqBase.h"

// The bytes from the stream's position to its end; "" for an empty rest.
ZQ_API std::string ZqReadRest(std::istream& aStream);
