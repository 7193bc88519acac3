/*
 * Writes and reads the chat lines that offer and request files, and moves file contents through
 * callbacks, so the connection stays the caller's business. OfferLineFor describes a local file,
 * ReadFileOffer turns the received line into a TFileOffer, and SendFileReqLine asks for the path
 * it named. SendFileBytes then feeds the contents out and StoreReceivedFile takes them in. The
 * bytes carry no length or end mark, so the size in the offer alone tells the receiver when to
 * stop.
 */
#include "FileTransfer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include "LinkdeskClock.h"
#include "ZqCore/ZqCommaText.h"
#include "ZqCore/ZqFiles.h"

namespace {

// Separators are not looked for here; StoreReceivedFile checks them itself. The characters are
// taken as unsigned because UTF-8 bytes from 0x80 up could otherwise be negative and fall below
// 0x20.
bool StaysInItsFolder(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find(':') != std::string::npos) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

std::optional<uint64_t> ReadSize(const std::string& text) {
  // Ten digits are as many as the limit 2147483647 has, and even 9999999999 fits 64 bits, so the
  // sum below cannot overflow.
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t size = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    size = size * 10 + static_cast<uint64_t>(c - '0');
  }
  if (size > FILE_OFFER_MAX_SIZE) return std::nullopt;
  return size;
}

}  // namespace

std::string GetShortFileName(std::string_view path) {
  // Both separators count on every station: "C:\a\b.txt" gives "b.txt". A path ending in a
  // separator gives an empty name, which ReadFileOffer refuses.
  const size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string SendFileLine(const std::string& nickname, const std::string& path,
                         std::chrono::system_clock::time_point modified, uint64_t size) {
  const TLocalDateTime t = ToLocal(modified);
  char date[16];
  std::snprintf(date, sizeof date, "%04d/%02d/%02d", t.Year, t.Month, t.Day);
  // The path is quoted but the blank between date and time is not, so the line splits into the six
  // items ReadFileOffer requires, the size being item 5.
  return std::string(ChatTag::SendFile) + "," + nickname + "," + ZqQuoteDelimitedItem(path) + "," + date + " " +
         LongTimeText(t) + "," + std::to_string(size);
}

std::optional<std::string> OfferLineFor(const std::string& nickname, const std::string& path) {
  // With an error code the file calls report a missing or unreadable file here instead of
  // throwing.
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > FILE_OFFER_MAX_SIZE) return std::nullopt;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  return SendFileLine(nickname, path,
                      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                          std::chrono::file_clock::to_sys(written)),
                      size);
}

bool SendFileBytes(const std::filesystem::path& file, const std::function<void(const char* data, size_t size)>& write) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::vector<char> block(64 * 1024);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    // The last, short read ends the loop but still delivers bytes, so the count decides, not the
    // stream's state: 100000 bytes go out as 65536 and 34464. An empty file calls write not once
    // and still answers true.
    if (const auto n = static_cast<size_t>(in.gcount()); n > 0) write(block.data(), n);
  }
  return true;
}

std::string SendFileReqLine(const std::string& nickname, const std::string& path) {
  return std::string(ChatTag::SendFileReq) + "," + nickname + "," + ZqQuoteDelimitedItem(path);
}

std::optional<TFileOffer> ReadFileOffer(const TChatLine& line) {
  if (line.Tag() != ChatTag::SendFile || !line.Has(6)) return std::nullopt;
  TFileOffer offer;
  offer.Nickname = line.Field(1);
  offer.Path = line.Field(2);
  offer.ShortName = GetShortFileName(offer.Path);
  // Puts back the blank at which the line was split, giving the form ReadOfferTime expects.
  offer.DateTime = line.Field(3) + " " + line.Field(4);
  const std::optional<uint64_t> size = ReadSize(line.Field(5));
  if (!StaysInItsFolder(offer.ShortName) || !size) return std::nullopt;
  offer.Size = *size;
  return offer;
}

std::optional<std::chrono::system_clock::time_point> ReadOfferTime(std::string_view text) {
  std::tm local{};
  char end = 0;
  const std::string s(text);
  // The final %c catches trailing text: "2024/05/06 07:08:09" fills six values, the same with an
  // "x" after it seven, and is refused.
  if (std::sscanf(s.c_str(), "%4d/%2d/%2d %2d:%2d:%2d%c", &local.tm_year, &local.tm_mon, &local.tm_mday,
                  &local.tm_hour, &local.tm_min, &local.tm_sec, &end) != 6)
    return std::nullopt;
  // The clock counts nanoseconds: years far from ours do not fit.
  if (local.tm_year < 1900 || local.tm_year > 2200) return std::nullopt;
  // The tm structure counts years from 1900 and months from 0, so 2024/05 becomes 124 and 4; -1
  // leaves it to mktime whether daylight saving applied.
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds);
}

std::filesystem::path StoreReceivedFile(const std::filesystem::path& folder, const TFileOffer& offer,
                                        const std::function<void(char* data, size_t size)>& read) {
  // Checked again before anything is created, because an offer need not have come through
  // ReadFileOffer.
  if (!StaysInItsFolder(offer.ShortName) || offer.ShortName.find_first_of("\\/") != std::string::npos)
    throw EZqError("Refused the file name \"" + offer.ShortName + "\"");
  std::filesystem::create_directories(folder);
  const std::filesystem::path target = folder / offer.ShortName;
  // A link standing under the name is replaced, never written through or
  // taken as the model of the new file's permissions.
  if (std::filesystem::is_symlink(target)) std::filesystem::remove(target);
  ZqWriteFileAtomically(target, [&](TZqFileWriter& writer) {
    std::vector<char> block(64 * 1024);
    // A size of 150000 is read as 65536, 65536 and 18928 bytes; a size of 0 stores an empty file
    // without calling read.
    for (uint64_t left = offer.Size; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
      read(block.data(), n);
      writer.Append(block.data(), n);
      left -= n;
    }
  });
  // Set last, since writing the contents would change the modification time again. An unreadable
  // time leaves the file with the time it was stored, and the transfer still counts as done.
  if (const auto modified = ReadOfferTime(offer.DateTime)) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(modified->time_since_epoch()).count();
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // The file is ours now: a plain file just renamed into place.
    ::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  return target;
}
