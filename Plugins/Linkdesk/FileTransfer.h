// File offers and requests as chat lines, and the receive folder where the
// offered bytes are stored. An offer names the file by its full path on the
// offering station; the receiver keeps only the last component, and only a
// name that stays inside its folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ChatProtocol.h"

// The largest size an offer may carry.
inline constexpr uint64_t FILE_OFFER_MAX_SIZE = 2147483647;

struct TFileOffer {
  std::string Nickname;
  std::string Path;       // as the offering station wrote it
  std::string ShortName;  // what the receiver stores it as
  std::string DateTime;   // the offered modification time, "date time"
  uint64_t Size = 0;
};

// The part of a path after its last "\" or "/".
std::string GetShortFileName(std::string_view path);

// "<SendFile>,nickname,path,yyyy/mm/dd hh:nn:ss,size": the path quoted when
// it holds a blank, comma or quote, so that it arrives as one field; the
// date-time splits into two fields as the system's offers do.
std::string SendFileLine(const std::string& nickname, const std::string& path,
                         std::chrono::system_clock::time_point modified, uint64_t size);
// The offer of a file on this station: its modification time and size
// read now; none when it cannot be read or is too large to offer.
std::optional<std::string> OfferLineFor(const std::string& nickname, const std::string& path);

// Reads the file and hands its bytes to `write` block by block; false when
// it cannot be opened. An error `write` raises passes on.
bool SendFileBytes(const std::filesystem::path& file, const std::function<void(const char* data, size_t size)>& write);

// "<SendFileReq>,nickname,path", the path as the offer gave it.
std::string SendFileReqLine(const std::string& nickname, const std::string& path);

// The offer a "<SendFile>" line makes, or none when it must be refused: a
// missing field, a short name that is empty, ".", "..", holds ":" or a
// character below 0x20, or a size that is no decimal within the limit.
std::optional<TFileOffer> ReadFileOffer(const TChatLine& line);

// The local time a "yyyy/mm/dd hh:nn:ss" text names (years 1900 to 2200);
// none for another text.
std::optional<std::chrono::system_clock::time_point> ReadOfferTime(std::string_view text);

// Reads exactly `offer.Size` bytes through `read` (which fills the whole
// buffer it is given or raises) into a temporary file in `folder`, then
// gives the complete file the offer's short name, replacing a file or link
// of that name (never following one), with the offered modification time.
// When `read` raises, the temporary file is removed and the error passes
// on; a file already standing under the name is left as it was. Answers
// the stored path.
std::filesystem::path StoreReceivedFile(const std::filesystem::path& folder, const TFileOffer& offer,
                                        const std::function<void(char* data, size_t size)>& read);
