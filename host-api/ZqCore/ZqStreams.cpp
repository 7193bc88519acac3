#include "ZqCore/ZqStreams.h"

#include <sstream>

std::string ZqReadRest(std::istream& aStream) {
  // Through the stream buffer as a whole: GCC 12 takes the character
  // iterators over it for a possible null dereference.
  std::ostringstream bytes;
  if (aStream.peek() != std::istream::traits_type::eof()) bytes << aStream.rdbuf();
  return std::move(bytes).str();
}
