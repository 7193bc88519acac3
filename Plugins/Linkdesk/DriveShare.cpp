/*
 * Carries car states between stations as "<Drive>" text. A station writes its own state with
 * DriveDatagram; the host files it under the sender's entry with HostTakeDrive and joins the fresh
 * entries in HostDriveAnswer; the receiver spreads that answer over its car table with
 * ApplyDriveAnswer, and DriveStalenessTick retires cars that are no longer updated. Times are day
 * counts passed in by the caller. The tables belong to the caller and nothing here locks them, so
 * threads sharing one must take turns.
 */
#include "DriveShare.h"

#include <algorithm>

#include "ChatProtocol.h"
#include "ZqCore/ZqCommaText.h"
#include "ZqCore/ZqStrings.h"

namespace {

// Fifteen significant digits leave a day count such as 45000.1234567891 ten decimals, far finer
// than the freshness limit of 0.00002.
std::string Number(double value) { return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0); }

void Take(const std::string& item, double& value) {
  double read = 0;
  if (TryStrToFloat(item, read)) value = read;
}

void Take(const std::string& item, float& value) {
  double read = 0;
  if (TryStrToFloat(item, read)) value = static_cast<float>(read);
}

// An age of exactly the limit is still fresh: one second (about 0.0000116 days) passes, two
// seconds (about 0.0000231) do not.
bool Stale(const TPlayerData& player, double now) { return now - player.UpdateTime > DRIVE_FRESHNESS_DAYS; }

}  // namespace

std::string DriveDatagram(const std::string& guid, const std::string& name, const TDriverInfRec* car, double now,
                          int32_t vehicleID) {
  // GUID and name go in unquoted, so neither may hold a comma, which would shift the fields after
  // it.
  std::string text = std::string(ChatTag::Drive) + "," + guid + "," + name;
  if (car) {
    for (double v : {double(car->position.x), double(car->position.y), double(car->position.z),
                     double(car->direction.x), double(car->direction.y), double(car->direction.z), car->yawAngle,
                     car->pitchAngle, car->rollAngle, car->speedInKmPerHour, car->speedInMetresPerSecond})
      text += "," + Number(v);
  } else {
    // Eleven zeros keep the group's length without a car: 3 leading fields + 11 + time and vehicle
    // id = 16.
    for (int i = 0; i < 11; ++i) text += ",0.0";
  }
  return text + "," + Number(now) + "," + IntToStr(vehicleID);
}

std::vector<std::string> DriveGroups(const std::string& text) {
  std::vector<std::string> items = ZqSplitCommaText(text);
  // Integer division drops an incomplete last group: 35 items / 16 gives 2, so 32 stay.
  items.resize(items.size() / DRIVE_FIELDS * DRIVE_FIELDS);
  for (size_t g = 0; g < items.size(); g += DRIVE_FIELDS)
    if (items[g] != ChatTag::Drive) {
      // A group out of step: what follows cannot be read as groups.
      items.resize(g);
      break;
    }
  return items;
}

void ApplyDriveGroup(TDriverInfRec& car, const std::vector<std::string>& items, size_t group, double now) {
  // The group must lie wholly within the items, as DriveGroups ensures; group 1 starts at item 16.
  const std::string* f = items.data() + group * DRIVE_FIELDS;
  car.isUpdated = true;
  car.PlayerGUID = f[1];
  car.PlayerName = f[2];
  Take(f[3], car.position.x);
  Take(f[4], car.position.y);
  Take(f[5], car.position.z);
  Take(f[6], car.direction.x);
  Take(f[7], car.direction.y);
  Take(f[8], car.direction.z);
  Take(f[9], car.yawAngle);
  Take(f[10], car.pitchAngle);
  Take(f[11], car.rollAngle);
  Take(f[12], car.speedInKmPerHour);
  Take(f[13], car.speedInMetresPerSecond);
  // This is the sender's clock; staleness goes by updateTime, set from the caller's now, so the
  // stations' clocks need not agree.
  Take(f[14], car.receiveTime);
  car.updateTime = now;
  int32_t id = 0;
  if (TryStrToInt(f[15], id)) car.ModelID = id;
}

bool HostTakeDrive(std::vector<TPlayerData>& players, const std::string& text, const std::string& peerIP,
                   double now) {
  std::vector<std::string> items = DriveGroups(text);
  // An empty peer address would equal the empty one of the host's own entry, so it is refused
  // before the search.
  if (items.empty() || peerIP.empty()) return false;
  auto it = std::find_if(players.begin(), players.end(), [&](const TPlayerData& p) {
    return p.GUID == items[1] && p.Name == items[2] && p.PeerIP == peerIP;
  });
  if (it == players.end()) return false;
  // Only the first group is kept, since only its GUID and name were matched.
  items.resize(DRIVE_FIELDS);
  it->Data = ZqJoinDelimitedText(items);
  it->Fresh = true;
  it->UpdateTime = now;
  return true;
}

std::string HostDriveAnswer(std::vector<TPlayerData>& players, double now) {
  std::string answer;
  for (TPlayerData& player : players) {
    if (!player.Fresh || player.Data.empty()) continue;
    if (!answer.empty()) answer += ",";
    answer += player.Data;
    if (Stale(player, now)) player.Fresh = false;
  }
  return answer;
}

void MarkStaleDrives(std::vector<TPlayerData>& players, double now) {
  for (TPlayerData& player : players)
    if (Stale(player, now)) player.Fresh = false;
}

int ApplyDriveAnswer(std::vector<TDriverInfRec>& cars, const std::vector<std::string>& members,
                     const std::string& text, double now) {
  std::vector<std::string> items = DriveGroups(text);
  int updated = 0;
  const size_t count = std::min(cars.size(), members.size());
  // Matching is by name alone and does not stop at the first hit: two entries of one name are both
  // updated and counted, and a later group for a name overwrites an earlier one.
  for (size_t g = 0; g < items.size() / DRIVE_FIELDS; ++g)
    for (size_t j = 0; j < count; ++j)
      if (members[j] == items[g * DRIVE_FIELDS + 2]) {
        ApplyDriveGroup(cars[j], items, g, now);
        ++updated;
      }
  return updated;
}

void DriveStalenessTick(std::vector<TDriverInfRec>& cars, std::vector<bool>& labels, double now) {
  const size_t count = std::min({cars.size(), labels.size(), size_t(REMOTE_CAR_PLACES)});
  for (size_t i = 0; i < count; ++i) {
    TDriverInfRec& car = cars[i];
    if (now - car.updateTime <= DRIVE_FRESHNESS_DAYS) {
      labels[i] = true;
    } else if (car.ModelIndex == -1) {
      // With no vehicle there is nothing to reset, and the label keeps its state.
      continue;
    } else if (car.position.x == 0 && car.position.z == 0) {
      labels[i] = false;
    } else {
      // Flagged as updated so that the move to the origin counts as a new state. The label goes
      // off at the next tick, when x and z are found to be 0.
      car.isUpdated = true;
      car.position = {0, 0, 0, car.position.w};
      car.yawAngle = 0;
    }
  }
}
