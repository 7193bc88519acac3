// Reading a stream to its end, as files are read whole; strings in the
// host's stream form.
#pragma once

#include <istream>
#include <string>

#include "ZqPluginCore/ZqBase.h"

class TStream;

// The bytes from the stream's position to its end; "" for an empty rest.
ZQ_API std::string ZqReadRest(std::istream& aStream);

// A string as the host streams it: a 16-bit little-endian count of UTF-16
// units, then the units, little-endian. A text of more than 65535 units
// raises EZqError before anything is written.
ZQ_API void ZqWriteStringToStream(TStream& aStream, const std::string& aText);
// Reads such a string back. A count (or the count itself) running past the
// stream's end raises EZqError and leaves the position where it was.
ZQ_API std::string ZqReadStringFromStream(TStream& aStream);
