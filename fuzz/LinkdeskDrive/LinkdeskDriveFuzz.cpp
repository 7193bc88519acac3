/*
 * Uses the input as drive data on both sides: first as what a member sends to the host, then as
 * the host's answer applied to a table of cars.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DriveShare.h"
#include "ZqCore/ZqCommaText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double now = 46000.5;
  std::vector<TPlayerData> players(3);
  players[0] = {"", "", "*Base", "{H}", false, 0};
  players[1] = {"", "127.0.0.2", "Alpha", "{A}", false, 0};
  players[2] = {"", "127.0.0.3", "Beta", "{B}", false, 0};
  // The address passed is Alpha's, so only players[1] may take the text.
  const bool taken = HostTakeDrive(players, text, "127.0.0.2", now);
  // Only Alpha's own entry may change, and the table never grows.
  if (players.size() != 3 || !players[0].Data.empty() || !players[2].Data.empty()) __builtin_trap();
  // The return value must agree with whether Alpha's data was filled.
  if (taken != !players[1].Data.empty()) __builtin_trap();
  const std::string answer = HostDriveAnswer(players, now);
  if (taken && ZqSplitCommaText(answer).size() != DRIVE_FIELDS) __builtin_trap();

  std::vector<std::string> groups = DriveGroups(text);
  // Groups come back flattened into one list, so its length must be a multiple of DRIVE_FIELDS.
  if (groups.size() % DRIVE_FIELDS != 0) __builtin_trap();
  std::vector<TDriverInfRec> cars = {NewDriverInf("*Base"), NewDriverInf("Alpha"), NewDriverInf("Beta")};
  const int updated = ApplyDriveAnswer(cars, {"*Base", "Alpha", "Beta"}, text, now);
  // Each group may update one car at most.
  if (updated > static_cast<int>(groups.size() / DRIVE_FIELDS)) __builtin_trap();
  std::vector<bool> labels(REMOTE_CAR_PLACES, false);
  DriveStalenessTick(cars, labels, now + 1);
  return 0;
}
